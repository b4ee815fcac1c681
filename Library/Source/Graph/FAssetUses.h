// How a widget holds the asset it shows: it owns the asset while it holds it, and uses it (which
// keeps it loaded) only while the widget is visible.
//
// Threads: the widget's draining thread (or its builder).
#pragma once

#include "Images/FAsset.h"

// The widget turns from `from` to `to` (either may be null): the new asset gains it as owner and,
// when `visible`, as user; then the old one loses both.
inline void changeShownAsset(FAsset* from, FAsset* to, bool visible) {
    if (to) {
        to->addOwner();
        if (visible) to->beginUse();
    }
    if (from) {
        if (visible) from->endUse();
        from->removeOwner();
    }
}

// The widget's visibility changed from `was` to `now`: the shown asset (may be null) gains or
// loses its use.
inline void followVisibility(FAsset* shown, bool was, bool now) {
    if (!shown || was == now) return;
    if (now) shown->beginUse();
    else shown->endUse();
}
