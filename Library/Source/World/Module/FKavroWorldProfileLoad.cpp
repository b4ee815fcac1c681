// The profile load of the world module: the account (step 1), the avatar with everything it wears
// (step 2), then for the full load the wish list (step 3) and the inventory (step 4), each with
// its items. A step completes when all the answers it waits for have arrived, failed ones too,
// so a load always runs to its end and always calls back; every completion is reported to the
// application's world listener.
#include "Modules/Core/FApplicationService.h"
#include "World/Module/FKavroWorldModule.h"

#include <algorithm>

// Views

void FKavroWorldModule::viewUser(const StatusCallback& callback, const std::int32_t& idUser) {
    // A logged-in player who asks for their own id gets no second copy of the profile:
    // viewOwnProfile points the viewed slot back at the logged-in one, with no load.
    if (isLoggedIn() && FKWUserProfile::accountIdOf(loggedInProfile()) == idUser) return viewOwnProfile(callback);
    // Claimed before m_viewed changes: a load under way writes its answers to viewedProfile(), so
    // replacing the slot first would send them into the wrong profile.
    if (!takePending(callback)) return;
    // A fresh slot comes first because m_viewed may still be the logged-in slot, and installing a
    // profile there would replace the player's own. The id goes in before the load starts, since
    // loadAccount reads it from the profile.
    m_viewed = FKWProfileSlot::empty();
    installProfile(m_viewed);
    viewedProfile()->account.id_account = idUser;
    startProfileLoad(k_shortLoad);
}

void FKavroWorldModule::viewOwnProfile(const StatusCallback& callback) {
    // A load under way fills the viewed profile: switching it now would fill the player's own.
    if (m_profileBusy) {
        std::int32_t busy = k_worldBusy;
        if (callback) callback(busy);
        return;
    }
    m_viewed = m_loggedIn;
    std::int32_t status = 0;
    if (callback) callback(status);
}

// Adds the wish list and the inventory to a profile opened by viewUser, whose short load stops
// after the avatar. The full load starts again from the account. The player's own profile is
// answered with 0 and no request.
void FKavroWorldModule::loadViewedProfile(const StatusCallback& callback) {
    if (isViewingOwnProfile()) {
        std::int32_t status = 0;
        if (callback) callback(status);
        return;
    }
    if (!takePending(callback)) return;
    startProfileLoad(k_fullLoad);
}

// Steps

void FKavroWorldModule::appendLoadStep(std::int32_t id, std::function<void()> continuation) {
    // A step starts out needing one completion. One that turns out to need more sets stepCount and
    // remaining itself, as onAvatar, onWishList and onInventory do.
    m_loadSteps.push_back(FDelegateEntry{id, 1, 1, std::move(continuation)});
}

// A continuation runs when its step is complete, so it starts the following one: entry 1 waits for
// the account, then starts the avatar. loadAccount comes last because its answer may arrive inside
// the call and needs the steps in place.
void FKavroWorldModule::startProfileLoad(LoadKind kind) {
    m_loadSteps.clear();
    appendLoadStep(1, [this] { startAvatar(); });
    if (kind == k_shortLoad) {
        appendLoadStep(2, [this] { finishProfileLoad(); });
    } else {
        appendLoadStep(2, [this] { startWishList(); });
        appendLoadStep(3, [this] { startInventory(); });
        appendLoadStep(4, [this] { finishProfileLoad(); });
    }
    m_currentStep = 0;
    loadAccount(viewedProfile());
}

// Takes one completion off the current step, reports progress and moves on at zero. A completion
// that arrives when no step is left is ignored.
void FKavroWorldModule::completeLoadStep() {
    if (m_currentStep >= m_loadSteps.size()) return;
    FDelegateEntry& step = m_loadSteps[m_currentStep];
    --step.remaining;
    // Finished entries stay in the list with remaining 0 until the load ends, so they can be
    // counted. After the account, a full load is at 1 of 4, which gives 25, and a short one at 1
    // of 2, which gives 50.
    const auto done = std::count_if(m_loadSteps.begin(), m_loadSteps.end(),
                                    [](const FDelegateEntry& entry) { return entry.remaining == 0; });
    std::int32_t overall = static_cast<std::int32_t>(static_cast<double>(done) / m_loadSteps.size() * 100.0);
    if (const FServiceUse<WorldListener> listener(FEngineServices::k_slotWorldListener); listener) {
        // The cast drops the fraction: a step of 3 with 1 still to come reports 66.
        std::int32_t percent =
            static_cast<std::int32_t>(static_cast<double>(step.stepCount - step.remaining) / step.stepCount * 100.0);
        listener->reportProgress(step.stepId, percent, overall);
    }
    if (step.remaining != 0) return;
    // Advanced before the continuation runs, because the next step may complete inside it:
    // startAvatar does so at once for an account with no avatar, and that completion must count
    // for the avatar's entry.
    ++m_currentStep;
    // The continuation may end the load, which empties the steps: run a copy.
    const std::function<void()> continuation = step.continuation;
    continuation();
}

void FKavroWorldModule::finishProfileLoad() {
    // Emptied before the callback is called, so that nothing here touches the steps after the
    // caller's code has run.
    m_loadSteps.clear();
    m_currentStep = 0;
    answerPending();
}

void FKavroWorldModule::keepFirstFailure(std::int32_t status) {
    // If the avatar fails with 5 and the wish list with 7, the caller gets 5. Failed answers for
    // single items, attributes, palettes and attitudes do not come through here, so they leave the
    // load's status alone.
    if (m_pendingStatus == 0) m_pendingStatus = status;
}

// Step 1: the account

void FKavroWorldModule::loadAccount(const FSharedPtr<FKWUserProfile>& target) {
    // The handler holds the profile that was asked for, so the answer goes there even if the
    // viewed slot has changed meanwhile.
    const auto handler = [this, target](std::int32_t& status, FKWAccount& account) {
        onAccount(target, status, account);
    };
    if (isViewingOwnProfile() || target == loggedInProfile()) {
        run(new GetAccountInfosOperation, GetAccountInfosOperation::Result(handler), true);
    } else {
        getInfosForUser(handler, target ? target->account.id_account : -1);
    }
}

void FKavroWorldModule::onAccount(const FSharedPtr<FKWUserProfile>& target, std::int32_t status,
                                  const FKWAccount& account) {
    // Set outright, not through keepFirstFailure: this is the first answer of the load and starts
    // its status afresh.
    m_pendingStatus = status;
    if (target) target->account = account;
    completeLoadStep();
}

// Step 2: the avatar and what it wears

void FKavroWorldModule::startAvatar() {
    const FSharedPtr<FKWUserProfile> viewed = viewedProfile();
    // An id of -1 means no avatar. The step completes without a request, and the wish list and
    // inventory steps, which test the same id, do likewise.
    if (!viewed || viewed->account.id_avatar == -1) return completeLoadStep();
    getAvatar([this](std::int32_t& status, FKWAvatar& avatar) { onAvatar(status, avatar); }, viewed->account.id_avatar);
}

// The avatar's own answer is not counted: the step's single expected completion is replaced by the
// number of detail requests that follow. The avatar is stored first because their answers look up
// their places in it.
void FKavroWorldModule::onAvatar(std::int32_t status, const FKWAvatar& avatar) {
    keepFirstFailure(status);
    if (const FSharedPtr<FKWUserProfile> viewed = viewedProfile()) viewed->avatar = avatar;
    // The ids are collected before anything is asked for, so that the total is known first. A
    // palette listed by two items is counted and requested twice.
    std::vector<std::int32_t> items, itemPalettes, attributes, attributePalettes;
    for (const FKWItem& item : avatar.items) {
        if (item.id_item == -1) continue;
        items.push_back(item.id_item);
        for (const FKWPalette& palette : item.list_id_palettes)
            if (palette.id_palette != -1) itemPalettes.push_back(palette.id_palette);
    }
    for (const FKWAttribute& attribute : avatar.attributes) {
        if (attribute.id_attribute == -1) continue;
        attributes.push_back(attribute.id_attribute);
        for (const FKWPalette& palette : attribute.list_id_palettes)
            if (palette.id_palette != -1) attributePalettes.push_back(palette.id_palette);
    }
    FDelegateEntry& step = m_loadSteps[m_currentStep];
    // The 2 stands for the two attitude requests. Three items with one palette each and two
    // attributes with none give 2 + 3 + 3 + 2 + 0 = 10. The sum must match the calls below: one
    // too many and the load never ends, one too few and the next step starts early.
    step.stepCount = step.remaining = static_cast<std::int32_t>(2 + items.size() + itemPalettes.size() +
                                                                attributes.size() + attributePalettes.size());
    const auto onResources = [this](std::int32_t& status, std::int32_t, std::int32_t context,
                                    std::list<FKWResource>& resources) {
        onAttitudeResources(status, context, resources);
    };
    const auto onPalette = [this](std::int32_t& status, FKWPalette& palette) { onAvatarPalette(status, palette); };
    // The answers may arrive inside these calls (a refused call answers at once): nothing of the
    // step is touched after the last one.
    getAttitudeResources(onResources, avatar.id_attitude, 1, avatar.id_sex);
    getAttitudeResources(onResources, avatar.id_attitude, 2, avatar.id_sex);
    for (const std::int32_t id : items)
        getItem([this](std::int32_t& status, FKWItem& item) { onAvatarItem(status, item); }, id, true);
    for (const std::int32_t id : itemPalettes) getPalette(onPalette, id);
    for (const std::int32_t id : attributes)
        getAttribute([this](std::int32_t& status, FKWAttribute& attribute) { onAvatarAttribute(status, attribute); },
                     id, true);
    for (const std::int32_t id : attributePalettes) getPalette(onPalette, id);
}

// The context is the key the resources are stored under, so the two answers may arrive in either
// order.
void FKavroWorldModule::onAttitudeResources(std::int32_t status, std::int32_t context,
                                            const std::list<FKWResource>& resources) {
    if (const FSharedPtr<FKWUserProfile> viewed = viewedProfile(); viewed && status == 0)
        viewed->avatar.attitudeResources[context] = resources;
    completeLoadStep();
}

// The place is found by category, not by id. An answer without a matching place is dropped but
// still completes, as its request was counted.
void FKavroWorldModule::onAvatarItem(std::int32_t status, const FKWItem& item) {
    if (const FSharedPtr<FKWUserProfile> viewed = viewedProfile(); viewed && status == 0) {
        if (FKWItem* slot = viewed->avatar.findItem(item.id_item_category)) slot->assignCatalogueFields(item);
    }
    completeLoadStep();
}

// Copied field by field, so that the worn attribute keeps the list_id_palettes that came with the
// avatar.
void FKavroWorldModule::onAvatarAttribute(std::int32_t status, const FKWAttribute& attribute) {
    if (const FSharedPtr<FKWUserProfile> viewed = viewedProfile(); viewed && status == 0) {
        if (FKWAttribute* slot = viewed->avatar.findAttribute(attribute.id_type_attribute)) {
            slot->id_attribute = attribute.id_attribute;
            slot->id_type_attribute = attribute.id_type_attribute;
            slot->id_sex = attribute.id_sex;
            slot->description = attribute.description;
            slot->list_resources = attribute.list_resources;
        }
    }
    completeLoadStep();
}

void FKavroWorldModule::onAvatarPalette(std::int32_t status, const FKWPalette& palette) {
    if (const FSharedPtr<FKWUserProfile> viewed = viewedProfile(); viewed && status == 0) {
        for (FKWItem& item : viewed->avatar.items) {
            for (FKWPalette& entry : item.list_id_palettes)
                if (entry.id_palette == palette.id_palette) entry = palette;
        }
    }
    completeLoadStep();
}

// Steps 3 and 4: the wish list and the inventory

void FKavroWorldModule::startWishList() {
    const FSharedPtr<FKWUserProfile> viewed = viewedProfile();
    if (!viewed || viewed->account.id_avatar == -1) return completeLoadStep();
    getWishList([this](std::int32_t& status, std::int32_t, std::list<FKWItem>& items) { onWishList(status, items); },
                viewed->account.id_avatar);
}

void FKavroWorldModule::onWishList(std::int32_t status, const std::list<FKWItem>& items) {
    keepFirstFailure(status);
    const FSharedPtr<FKWUserProfile> viewed = viewedProfile();
    // Cleared whatever the status, so that entries of an earlier load do not stay beside the new
    // ones.
    if (viewed) viewed->wishList.clear();
    // An empty list uses up the step's single completion. Otherwise one completion per item
    // replaces it, and the list's own answer is not counted.
    if (items.empty()) return completeLoadStep();
    FDelegateEntry& step = m_loadSteps[m_currentStep];
    step.stepCount = step.remaining = static_cast<std::int32_t>(items.size());
    for (const FKWItem& item : items) {
        // Added before its details are requested: onListItem looks the entry up by id, and the
        // answer may arrive inside getItem.
        if (viewed) viewed->wishList.push_back(item);
        getItem([this](std::int32_t& s, FKWItem& answer) { onListItem(s, answer); }, item.id_item, true);
    }
}

void FKavroWorldModule::startInventory() {
    const FSharedPtr<FKWUserProfile> viewed = viewedProfile();
    if (!viewed || viewed->account.id_avatar == -1) return completeLoadStep();
    getItemInventory(
        [this](std::int32_t& status, std::int32_t, std::list<FKWItem>& items) { onInventory(status, items); },
        viewed->account.id_avatar);
}

// The inventory starts with the worn items, whose details step 2 has already asked for. Only the
// items of this answer are requested here.
void FKavroWorldModule::onInventory(std::int32_t status, const std::list<FKWItem>& items) {
    keepFirstFailure(status);
    const FSharedPtr<FKWUserProfile> viewed = viewedProfile();
    if (viewed) {
        viewed->inventory.clear();
        for (const FKWItem& worn : viewed->avatar.items)
            if (worn.id_item > 0) viewed->addToInventory(worn);
    }
    if (items.empty()) return completeLoadStep();
    FDelegateEntry& step = m_loadSteps[m_currentStep];
    step.stepCount = step.remaining = static_cast<std::int32_t>(items.size());
    for (const FKWItem& item : items) {
        if (viewed) viewed->inventory.push_back(item);
        getItem([this](std::int32_t& s, FKWItem& answer) { onListItem(s, answer); }, item.id_item, true);
    }
}

// Serves the items of both lists. A failed answer leaves the entry as the list request gave it,
// but completes the step all the same.
void FKavroWorldModule::onListItem(std::int32_t status, const FKWItem& item) {
    const FSharedPtr<FKWUserProfile> viewed = viewedProfile();
    if (viewed && status == 0) {
        const auto same = [&](const FKWItem& entry) { return entry.id_item == item.id_item; };
        if (const auto wished = std::find_if(viewed->wishList.begin(), viewed->wishList.end(), same);
            wished != viewed->wishList.end()) {
            wished->assign(item);
        } else if (const auto owned = std::find_if(viewed->inventory.begin(), viewed->inventory.end(), same);
                   owned != viewed->inventory.end()) {
            owned->assignCatalogueFields(item);
        }
    }
    completeLoadStep();
}
