// What every screen family (start-up, menus, show) shares: the screen ids, moving on to the next
// screen (at once, or through the loading screen with the next-screen id stored), end handlers of
// effects posted as jobs to the application thread, and the step from a layout's object handle to
// its asset. The namespace keeps the name of the family that had them first.
//
// Threads: the application thread, unless stated.
#pragma once

#include "Graph/FEffect2D.h"
#include "Images/FAsset.h"
#include "Modules/Application/FApplicationModule.h"
#include "Agnostic/Screens/Interactive/ScreenIds.h"
#include "Agnostic/Screens/Layouts/ScreenFolderService.h"
#include "Utilities/FDelegate.h"
#include "Utilities/FKeysMatch.h"
#include "Utilities/FSharedPtr.h"

#include <cstdint>
#include <string>

namespace startup {

// The logical screen the full-screen pictures cover.
constexpr std::int32_t k_screenWidth = 800;
constexpr std::int32_t k_screenHeight = 600;

// Makes the screen with this id current through the application interface (built and cached on
// first use); nothing without an application.
void requestScreen(std::int32_t id);

// The id the loading screen asks for on its first update (the application's next-screen id;
// -1 without an application).
std::int32_t nextScreenId();
void setNextScreenId(std::int32_t id);

// Stores `nextId` and asks for the loading screen, which hands over to it.
void handOverThroughLoading(std::int32_t nextId);

// The log line a start-up screen writes when it is activated ("start-up screen <id> up"); the
// screenshot script waits for it.
void logScreenUp(std::int32_t id);

// The money text: "$" and the digits grouped by three with ",".
std::string formatMoney(std::int64_t amount);

using EndHandler = FSharedPtr<FDelegate<void()>>;

// An end handler that posts a job calling `member` on `screen` to the application thread; the
// job is dropped when the screen dies first.
template <class Screen>
EndHandler postedEndHandler(Screen* screen, void (Screen::*member)()) {
    FDelegate<void()>* posted =
        makePostedDelegate(static_cast<FCallDispatcher*>(FApplicationModule::instance()), screen, member);
    EndHandler shared = makeSharedDelegate(posted);
    freeDelegate(posted);
    return shared;
}

// An end handler that calls `member` on `object` where the effect ends (the draining thread).
template <class Object>
EndHandler memberEndHandler(Object* object, void (Object::*member)()) {
    FDelegate<void()>* plain = makeMemberDelegate(object, member);
    EndHandler shared = makeSharedDelegate(plain);
    freeDelegate(plain);
    return shared;
}

// The effect's end listeners become this one handler. Any thread. Each start-up effect only
// ever has its screen's one handler, so dropping that one empties the set.
void setEndHandler(FEffect2D& effect, const EndHandler& handler);

// The asset behind a layout's object handle, as T; empty when the handle holds none or another
// kind. The handle's holder is shared (T starts at the asset's address).
template <class T>
FSharedPtr<T> assetOf(const layouts::ObjectHandle& handle) {
    FSharedPtrHolder* holder = handle.holder();
    if (!holder || !holder->object()) return {};
    if (!dynamic_cast<T*>(static_cast<FAsset*>(holder->object()))) return {};
    holder->addRef();
    return FSharedPtr<T>::fromHolder(holder);
}

}  // namespace startup
