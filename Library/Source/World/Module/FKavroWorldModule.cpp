/*
 * Turns calls about accounts, avatars, the store, languages, friends and milestones into
 * operations queued on one WorldConnection, and passes their answers to the callers' callbacks.
 * Simple calls go through run(), which can turn a caller without a session away at once; a
 * completion given to it updates the module's state first and then calls finish() to answer.
 * Login, account updates and avatar saves share a single pending slot instead, because a profile
 * load follows them before the caller is answered. The own and the viewed profile are kept in
 * separate slots that login points at the same profile.
 */
#include "World/Module/FKavroWorldModule.h"

#include "Network/FUpdateCheckModule.h"
#include "Utilities/FUtilPlatformServices.h"
#include "World/Operations/WorldLanguageOperations.h"

#include <string>
#include <utility>

namespace {

// The cast is unchecked: a completion must name the very class that was queued with it, since a
// wrong one compiles and then reads foreign memory. Keep the type here in step with the one built
// in the matching queue() or run() call.
template <class Operation>
Operation& operationAs(const FSharedPtr<WorldOperation>& operation) {
    return static_cast<Operation&>(*operation);
}

}  // namespace

// The connection is built from the settings before they are moved into m_settings. Members are
// initialised in the order of their declaration, not of this list, so m_connection has to stay
// declared ahead of m_settings or it would read settings already moved from.
FKavroWorldModule::FKavroWorldModule(FSharedPtr<FString> version, WorldSettings settings)
    : m_connection(std::make_unique<WorldConnection>(settings)),
      m_settings(std::move(settings)),
      m_version(version ? *version : FString()),
      m_browser(&openUrl) {
    m_connection->addTemplateDatabase(u"config.db");
    // Publishing comes last, when the connection and its template database are in place, so nobody
    // can find a half-built module.
    publish();
}

FKavroWorldModule::~FKavroWorldModule() {
    // Withdrawn first, so no new caller finds the module while its parts are being taken down.
    withdraw();
    // Queued operations go without calling back: their completions reach into this module.
    m_connection.reset();
    // The steps hold lambdas that capture this module, as in onAccountUpdated, so none may outlive
    // it.
    m_loadSteps.clear();
}

// The flag keeps queue() from replacing a folder chosen here with the executable's folder.
void FKavroWorldModule::setDataFolder(const FString& folder) {
    m_connection->setDataFolder(folder);
    m_dataFolderSet = true;
}

// Null when no file system service is published; queue() relies on that to try again later.
FSharedPtr<FFileArchive> FKavroWorldModule::getDataFolder() const {
    const FServiceUse<FFileSystemService> files(FEngineServices::k_slotFileSystem);
    return files ? files->directory(FDirectoryArchive::k_executableFolder) : FSharedPtr<FFileArchive>();
}

// Needs both halves: onLogin sets the session id and the profile, and onLogout clears both. Code
// behind this check may therefore use loggedInProfile() without a null test.
bool FKavroWorldModule::isLoggedIn() const { return loggedInProfile() && !m_sessionId.empty(); }

// The slot can be const because the new cell is swapped into the holder behind it. The profile
// starts out fresh, so the caller has to fill in the user id before anything is loaded into it.
void FKavroWorldModule::installProfile(const FKWProfileSlot& slot) {
    const auto cell = FKWProfileSlot::wrap(new FKWProfileCell{FKWUserProfile::create()});
    FSharedPtrHolder::swapObjects(slot.holder(), cell.holder());  // the previous cell goes with `cell`
}

// Dispatch

void FKavroWorldModule::queue(const FSharedPtr<WorldOperation>& operation, Completion completion) {
    // The folder is settled as late as the first operation. If the file system service is not
    // there yet, the flag stays false, the operation is queued all the same and the next call
    // looks again.
    if (!m_dataFolderSet) {
        if (const FSharedPtr<FFileArchive> folder = getDataFolder()) setDataFolder(folder->rootPath());
    }
    // The completion is set before the operation is handed to the connection, which needs it to
    // report the end. Callers that give none get finishOperation.
    operation->m_completion = completion ? std::move(completion) : Completion(&finishOperation);
    m_connection->queueOperation(operation);
}

// Takes ownership of a freshly allocated operation and stores the caller's callback in it. A
// completion passed here replaces the default one, so it has to call finish() itself, or the
// caller never hears the answer.
template <class Operation>
void FKavroWorldModule::run(Operation* operation, const typename Operation::Result& callback, bool gated,
                            Completion completion) {
    // Wrapped before anything else, so the early return below also frees the operation.
    const auto handle = FSharedPtr<WorldOperation>::wrap(operation);
    operation->m_result = callback;
    // A gated call without a session is finished on the spot: it is not queued, its completion
    // does not run, and finish() is called before run() returns. Callers must be ready for an
    // answer inside their own call.
    if (gated && !isLoggedIn()) {
        operation->finish();
        return;
    }
    queue(handle, std::move(completion));
}

// Admits one profile-changing call at a time. A second caller gets k_worldBusy at once and false
// comes back, while the first call's callback and status stay untouched. After true, some later
// path has to reach answerPending(), or the slot stays busy and every further call is refused.
bool FKavroWorldModule::takePending(const StatusCallback& callback) {
    if (m_profileBusy) {
        // Status callbacks take a non-const reference, so the constant needs a local variable to
        // stand in.
        std::int32_t busy = k_worldBusy;
        if (callback) callback(busy);
        return false;
    }
    m_profileBusy = true;
    m_pendingProfile = callback;
    m_pendingStatus = 0;
    return true;
}

void FKavroWorldModule::answerPending() {
    // Taken out first: the callback may start the next call.
    StatusCallback callback = std::move(m_pendingProfile);
    std::int32_t status = m_pendingStatus;
    // A moved-from callback need not be empty, so it is cleared explicitly; the busy flag then
    // drops before the call below, which lets the callback log in again or save an avatar straight
    // away.
    m_pendingProfile = nullptr;
    m_pendingStatus = 0;
    m_profileBusy = false;
    if (callback) callback(status);
}

// The shared way out for a failed operation in the pending group: the status is stored first
// because answerPending() reads it from the member.
void FKavroWorldModule::failPending(std::int32_t status) {
    m_pendingStatus = status;
    answerPending();
}

// Session

void FKavroWorldModule::login(const StatusCallback& callback, const FString& login, const FString& password) {
    if (loggedInProfile()) {
        std::int32_t status = k_worldNeedsLogin;
        if (callback) callback(status);
        return;
    }
    // The callback moves into the pending slot rather than into the operation, because a
    // successful login is followed by a profile load. That is why this uses queue() and not run().
    // On false the caller has already been answered.
    if (!takePending(callback)) return;
    queue(FSharedPtr<WorldOperation>::wrap(new LoginOperation(login, password, m_version, m_gameId)),
          [this](const FSharedPtr<WorldOperation>& operation) { onLogin(operation); });
}

void FKavroWorldModule::onLogin(const FSharedPtr<WorldOperation>& operation) {
    auto& login = operationAs<LoginOperation>(operation);
    if (!login.succeeded()) return failPending(login.m_status);
    // From here the order matters: the session id reaches the connection and the new profile gets
    // its user id before startProfileLoad() begins the load that depends on them.
    m_sessionId = login.m_sessionId;
    m_sessionField2 = login.m_firstExtra;
    m_sessionField3 = login.m_secondExtra;
    m_connection->setSessionId(m_sessionId);
    installProfile(m_loggedIn);
    loggedInProfile()->account.id_user = login.m_idUser;
    // Viewing starts with the own profile, so both slots show the same data until another profile
    // is viewed.
    m_viewed = m_loggedIn;
    // Success does not answer the caller yet: the callback stays in the pending slot while the
    // profile loads.
    startProfileLoad(k_fullLoad);
}

// Without a session the gate finishes the call at once and onLogout does not run; there is nothing
// to clear then.
void FKavroWorldModule::logout(const StatusCallback& callback) {
    run(RunRequestOperation::logout(), callback, true,
        [this](const FSharedPtr<WorldOperation>& operation) { onLogout(operation); });
}

void FKavroWorldModule::onLogout(const FSharedPtr<WorldOperation>& operation) {
    // Whatever the answer: the session is over here.
    m_sessionId.clear();
    // Passes the id just emptied, so the connection drops the old session too.
    m_connection->setSessionId(m_sessionId);
    m_loggedIn = FKWProfileSlot::empty();
    m_viewed = FKWProfileSlot::empty();
    // Finished last, so a callback that asks isLoggedIn() already gets false, and one that logs in
    // again does not have its new profile wiped by the lines above.
    operation->finish();
}

// Not gated, since a new user has no session yet. It does not log in either: no session or profile
// is set here.
void FKavroWorldModule::createAccount(const StatusCallback& callback, const FKWAccount& account) {
    run(new CreateAccountOperation(account), callback, false);
}

void FKavroWorldModule::updateAccount(const StatusCallback& callback, const FKWAccount& account,
                                      const FString& oldPassword) {
    if (!takePending(callback)) return;
    queue(FSharedPtr<WorldOperation>::wrap(new UpdateAccountOperation(account, oldPassword)),
          [this](const FSharedPtr<WorldOperation>& operation) { onAccountUpdated(operation); });
}

void FKavroWorldModule::onAccountUpdated(const FSharedPtr<WorldOperation>& operation) {
    // A refused update leaves the loaded profile as it was; only a successful one leads to a new
    // read of the account.
    if (!operation->succeeded()) return failPending(operation->m_status);
    // Replaces whatever steps an earlier load left behind with a single one, finishProfileLoad.
    // The list and the position in it are both set before loadAccount starts, so its answer finds
    // the right step.
    m_loadSteps.clear();
    appendLoadStep(1, [this] { finishProfileLoad(); });
    m_currentStep = 0;
    // The own account is read again into the own profile, whichever profile is viewed.
    loadAccount(loggedInProfile());
}

void FKavroWorldModule::getInfosForUser(const GetAccountInfosOperation::Result& callback, const std::int32_t& idUser) {
    run(new GetAccountInfosOperation(idUser), callback, true);
}

void FKavroWorldModule::getCreditsLeft(const CountCallback& callback) {
    // The count is also written into the own profile, before finish(), so the callback sees both
    // values agree. After a failure the old credits stay, and the caller is still answered.
    run(GetCountOperation::creditsLeft(), callback, true, [this](const FSharedPtr<WorldOperation>& operation) {
        auto& credits = operationAs<GetCountOperation>(operation);
        if (credits.succeeded()) {
            // Looked up when the answer arrives instead of captured at the call: a logout in
            // between leaves no profile, and this test then skips the write.
            if (const FSharedPtr<FKWUserProfile> profile = loggedInProfile())
                profile->account.credits = credits.m_count;
        }
        credits.finish();
    });
}

// The nick name is the user's own text: written as it is, an "&", "#" or blank in it would change
// the page's query, so both values are encoded.
FString FKavroWorldModule::storePageAddress(const FString& host, const FString& nickName, const FString& sessionId) {
    // The host goes in unencoded, so it must be a bare host name without scheme or path. With the
    // nick name "A&B" the query begins screenName=A%26B, and the "&" before sessionID remains the
    // only separator.
    return u"https://" + host + u"/transactions/index.php?screenName=" + percentEncode(nickName) + u"&sessionID=" +
           percentEncode(sessionId);
}

std::int32_t FKavroWorldModule::openStorePage() {
    const FSharedPtr<FKWUserProfile> profile = loggedInProfile();
    // Answers through its return value, not a callback, because nothing is queued.
    if (!profile || !isLoggedIn()) return k_worldNeedsLogin;
    // The address carries the session id: it goes to the browser and nowhere else.
    if (m_browser) m_browser(storePageAddress(m_settings.storeHost, profile->account.nick_name, m_sessionId));
    // Zero says that there was a session; whether the browser really showed the page is not known
    // here.
    return 0;
}

// Avatar, inventory and store

void FKavroWorldModule::createAvatar(const StatusCallback& callback, const FKWAvatar& avatar) {
    std::int32_t status = 0;
    // The session is tested first because the next test reads through loggedInProfile(). An
    // id_avatar of -1 means that the account has none: with -1 creation goes on, with 57 it ends
    // in k_worldHasAvatar.
    if (!isLoggedIn()) status = k_worldNeedsLogin;
    else if (loggedInProfile()->account.id_avatar != -1) status = k_worldHasAvatar;
    if (status != 0) {
        if (callback) callback(status);
        return;
    }
    // Taken only after the checks, so a call refused above never occupies the pending slot.
    if (!takePending(callback)) return;
    FKWAvatar copy = avatar;
    queue(FSharedPtr<WorldOperation>::wrap(SaveAvatarOperation::create(copy, m_gameId)),
          [this](const FSharedPtr<WorldOperation>& operation) { onAvatarSaved(operation); });
}

// The mirror of createAvatar: here an id_avatar of -1 is refused with k_worldNoAvatar. Both end in
// onAvatarSaved, so a change there affects creation and update alike.
void FKavroWorldModule::updateAvatar(const StatusCallback& callback, const FKWAvatar& avatar) {
    std::int32_t status = 0;
    if (!isLoggedIn()) status = k_worldNeedsLogin;
    else if (loggedInProfile()->account.id_avatar == -1) status = k_worldNoAvatar;
    if (status != 0) {
        if (callback) callback(status);
        return;
    }
    if (!takePending(callback)) return;
    FKWAvatar copy = avatar;
    queue(FSharedPtr<WorldOperation>::wrap(SaveAvatarOperation::update(copy)),
          [this](const FSharedPtr<WorldOperation>& operation) { onAvatarSaved(operation); });
}

void FKavroWorldModule::onAvatarSaved(const FSharedPtr<WorldOperation>& operation) {
    if (!operation->succeeded()) return failPending(operation->m_status);
    // The saved avatar is not copied into the profile; the profile is loaded again instead, in
    // full when the own one is viewed and in short form otherwise. The pending callback waits for
    // that load.
    startProfileLoad(isViewingOwnProfile() ? k_fullLoad : k_shortLoad);
}

void FKavroWorldModule::getAvatar(const GetAvatarOperation::Result& callback, const std::int32_t& idAvatar) {
    run(new GetAvatarOperation(idAvatar), callback, true);
}

void FKavroWorldModule::getRandomItemsForAvatar(const GetRandomItemsForAvatarOperation::Result& callback,
                                                const std::int32_t& qty) {
    const FSharedPtr<FKWUserProfile> profile = loggedInProfile();
    // The default sex only lets the operation be built: without a profile isLoggedIn() is false,
    // so run() turns the call away before it is queued.
    const std::int32_t idSex = profile ? profile->account.id_sex : FKWAccount{}.id_sex;
    run(new GetRandomItemsForAvatarOperation(idSex, qty), callback, true);
}

void FKavroWorldModule::getItemInventory(const GetAvatarItemsOperation::Result& callback,
                                         const std::int32_t& idAvatar) {
    // The inventory and the wish list share one operation and one result type; the constant alone
    // tells them apart.
    run(new GetAvatarItemsOperation(GetAvatarItemsOperation::k_inventory, idAvatar), callback, true);
}

void FKavroWorldModule::getWishList(const GetAvatarItemsOperation::Result& callback, const std::int32_t& idAvatar) {
    run(new GetAvatarItemsOperation(GetAvatarItemsOperation::k_wishList, idAvatar), callback, true);
}

void FKavroWorldModule::addToWishList(const StatusCallback& callback, const std::int32_t& idAvatar,
                                      const std::int32_t& idItem) {
    run(new EditWishListOperation(true, idAvatar, idItem), callback, true,
        [this](const FSharedPtr<WorldOperation>& operation) {
            // The loaded profile follows only after the operation succeeded, and before finish(),
            // so the callback already finds the item in the list. The profile is looked up again
            // here because a logout may have come first.
            auto& edit = operationAs<EditWishListOperation>(operation);
            if (const FSharedPtr<FKWUserProfile> profile = loggedInProfile(); profile && edit.succeeded())
                profile->addToWishList(edit.m_idItem);
            edit.finish();
        });
}

void FKavroWorldModule::removeFromWishList(const StatusCallback& callback, const std::int32_t& idAvatar,
                                           const std::int32_t& idItem) {
    // The same operation as for adding, with false as its first argument; the completion has to
    // make the opposite change to the profile.
    run(new EditWishListOperation(false, idAvatar, idItem), callback, true,
        [this](const FSharedPtr<WorldOperation>& operation) {
            auto& edit = operationAs<EditWishListOperation>(operation);
            if (const FSharedPtr<FKWUserProfile> profile = loggedInProfile(); profile && edit.succeeded())
                profile->removeFromWishList(edit.m_idItem);
            edit.finish();
        });
}

void FKavroWorldModule::getSilhouettes(const GetSilhouettesOperation::Result& callback) {
    run(new GetSilhouettesOperation, callback, true);
}

void FKavroWorldModule::getItem(const GetItemOperation::Result& callback, const std::int32_t& idItem,
                                const bool& withResources) {
    run(new GetItemOperation(idItem, withResources), callback, true);
}

void FKavroWorldModule::getDefaultItems(const GetDefaultItemOperation::Result& callback, const std::int32_t& idSex,
                                        const std::int32_t& idGame, const std::int32_t& idTypeDefault,
                                        const bool& inventory) {
    run(new GetDefaultItemOperation(idSex, idGame, idTypeDefault, inventory), callback, true);
}

void FKavroWorldModule::buyItem(const BuyItemOperation::Result& callback, const std::int32_t& idAvatar,
                                const FKWItem& item, const std::list<std::int32_t>& paletteIds, const std::int32_t& qty,
                                const std::int32_t& idMessageTemplate) {
    // Whether the own profile is viewed is settled now, at the time of the purchase, while the
    // completion below looks at the profile viewed when the answer arrives.
    run(new BuyItemOperation(item, idAvatar, paletteIds, qty, idMessageTemplate, isViewingOwnProfile()), callback, true,
        [this](const FSharedPtr<WorldOperation>& operation) {
            auto& buy = operationAs<BuyItemOperation>(operation);
            const FSharedPtr<FKWUserProfile> viewed = viewedProfile();
            // The view may have moved on while the purchase was under way. If avatar 12 was bought
            // for and avatar 30 is now viewed, the ids differ and the lists of 30 stay as they
            // are.
            if (viewed && buy.succeeded() && buy.m_idAvatar == viewed->avatar.id_avatar) {
                // A bought item stops being a wish and becomes a possession; the item is taken
                // from the operation, so the profile gets what the finished purchase holds.
                viewed->removeFromWishList(buy.m_item.id_item);
                viewed->addToInventory(buy.m_item);
            }
            buy.finish();
        });
}

void FKavroWorldModule::getStocksForItems(const GetStocksForItemsOperation::Result& callback,
                                          const std::list<FKWItem>& items) {
    run(new GetStocksForItemsOperation(items), callback, true);
}

void FKavroWorldModule::convertItemSilhouette(const ConvertSilhouetteOperation::Result& callback,
                                              const std::int32_t& idItem, const std::int32_t& idSilhouetteTarget) {
    // No completion is passed, so the converted item reaches the caller alone and the loaded
    // profiles stay unchanged. The hair and skin palette conversions work the same way.
    run(new ConvertSilhouetteOperation(idItem, idSilhouetteTarget), callback, true);
}

void FKavroWorldModule::convertHair(const ConvertHairOperation::Result& callback, const std::int32_t& idItem) {
    run(new ConvertHairOperation(idItem), callback, true);
}

void FKavroWorldModule::getAttribute(const GetAttributeOperation::Result& callback, const std::int32_t& idAttribute,
                                     const bool& withResources) {
    run(new GetAttributeOperation(idAttribute, withResources), callback, true);
}

void FKavroWorldModule::getDefaultAttributes(const GetDefaultAttributeOperation::Result& callback,
                                             const std::int32_t& idSex, const std::int32_t& idGame,
                                             const std::int32_t& idTypeDefault) {
    run(new GetDefaultAttributeOperation(idSex, idGame, idTypeDefault), callback, true);
}

void FKavroWorldModule::getAttributesForCategory(const GetAttributesForCategoryOperation::Result& callback,
                                                 const std::int32_t& idTypeAttribute) {
    const FSharedPtr<FKWUserProfile> viewed = viewedProfile();
    // Takes the sex of the viewed profile, whereas getRandomItemsForAvatar takes that of the own
    // one; the results can differ while another user's profile is open.
    const std::int32_t idSex = viewed ? viewed->account.id_sex : FKWAccount{}.id_sex;
    run(new GetAttributesForCategoryOperation(idTypeAttribute, idSex), callback, true);
}

void FKavroWorldModule::getPalette(const GetPaletteOperation::Result& callback, const std::int32_t& idPalette) {
    run(new GetPaletteOperation(idPalette), callback, true);
}

void FKavroWorldModule::getPalettesForItem(const GetItemPalettesOperation::Result& callback,
                                           const std::int32_t& idItem) {
    run(new GetItemPalettesOperation(idItem), callback, true);
}

void FKavroWorldModule::getPalettesForAttribute(const GetAttributePalettesOperation::Result& callback,
                                                const std::int32_t& idAttribute) {
    run(new GetAttributePalettesOperation(idAttribute), callback, true);
}

void FKavroWorldModule::convertSkinPalette(const ConvertSkinPaletteOperation::Result& callback,
                                           const std::int32_t& idPalette) {
    run(new ConvertSkinPaletteOperation(idPalette), callback, true);
}

void FKavroWorldModule::getStoreItems(const GetStoreItemsOperation::Result& callback, const StoreItemsFilter& query) {
    run(new GetStoreItemsOperation(query), callback, true);
}

void FKavroWorldModule::getRandomFeaturedItem(const GetRandomFeaturedItemOperation::Result& callback) {
    const FSharedPtr<FKWUserProfile> viewed = viewedProfile();
    const std::int32_t idSex = viewed ? viewed->account.id_sex : FKWAccount{}.id_sex;
    // -1 stands for no silhouette when no profile is viewed.
    const std::int32_t idSilhouette = viewed ? viewed->avatar.silhouette.id_silhouette : -1;
    run(new GetRandomFeaturedItemOperation(m_gameId, idSex, idSilhouette, m_lastFeaturedItem), callback, true,
        [this](const FSharedPtr<WorldOperation>& operation) {
            auto& featured = operationAs<GetRandomFeaturedItemOperation>(operation);
            // The item of this answer goes along with the next request as m_lastFeaturedItem. It
            // is stored before finish(), so a callback that asks for another item at once already
            // sends the new id.
            m_lastFeaturedItem = featured.m_item.id_item;
            featured.finish();
        });
}

void FKavroWorldModule::getAttitudeResources(const GetAttitudeResourcesOperation::Result& callback,
                                             const std::int32_t& idAttitude, const std::int32_t& idContext,
                                             const std::int32_t& idSex) {
    run(new GetAttitudeResourcesOperation(idAttitude, idContext, idSex), callback, true);
}

void FKavroWorldModule::getAttributeResources(const GetAttributeResourcesOperation::Result& callback,
                                              const std::int32_t& idAttribute) {
    run(new GetAttributeResourcesOperation(idAttribute), callback, true);
}

void FKavroWorldModule::getItemResources(const GetItemResourcesOperation::Result& callback,
                                         const std::int32_t& idItem) {
    run(new GetItemResourcesOperation(idItem), callback, true);
}

void FKavroWorldModule::getResource(const GetResourceOperation::Result& callback, const std::int32_t& idResource) {
    run(new GetResourceOperation(idResource), callback, true);
}

void FKavroWorldModule::getDefaultResources(const GetDefaultResourceOperation::Result& callback,
                                            const std::int32_t& idGame, const std::int32_t& idTypeDefault) {
    // Gated like the other resource calls, although it names no user or avatar.
    run(new GetDefaultResourceOperation(idGame, idTypeDefault), callback, true);
}

// Languages and digests

void FKavroWorldModule::setLanguage(const StatusCallback& callback, const std::int32_t& idLanguage) {
    if (!m_stringsLoaded) {
        // One sync for every caller until it ends; the strings then load for the last language asked.
        m_languageId = idLanguage;
        // If one caller asks for language 1 and another for 2 before the sync ends, both wait
        // here, a single sync runs, and both are answered once the strings of language 2 have been
        // loaded.
        m_pendingLanguages.push_back(callback);
        if (m_languageSyncing) return;
        m_languageSyncing = true;
        queue(FSharedPtr<WorldOperation>::wrap(new LoadLocalizationsOperation(m_gameId)),
              [this](const FSharedPtr<WorldOperation>& operation) { onLocalizationsLoaded(operation); });
        return;
    }
    if (idLanguage == m_languageId) return;
    m_languageId = idLanguage;
    loadStrings(callback);
}

void FKavroWorldModule::onLocalizationsLoaded(const FSharedPtr<WorldOperation>& operation) {
    // Set before the strings themselves are in: a setLanguage call for another language from now
    // on skips the sync and goes straight to loadStrings().
    m_stringsLoaded = true;  // whatever the sync's outcome: the cache holds what it holds
    m_languageSyncing = false;
    // A sync that could not write the new strings leaves the old ones in the cache: they load,
    // and the callers hear of the failed write (the files are fetched again at the next sync).
    const bool writeFailed = operationAs<LoadLocalizationsOperation>(operation).writeFailed();
    // The exchange empties the member and gives the waiting callbacks to the lambda, which keeps
    // them alive until the strings are loaded.
    loadStrings([waiting = std::exchange(m_pendingLanguages, {}), writeFailed](std::int32_t& status) {
        for (const StatusCallback& callback : waiting) {
            // Each callback gets a variable of its own, so one that changes its status does not
            // alter what the next one sees. A failed write only replaces k_worldOk; a failure of
            // the load itself is passed on as it is.
            std::int32_t each = writeFailed && status == k_worldOk ? std::int32_t{k_worldSqlFailed} : status;
            if (callback) callback(each);
        }
    });
}

// Not gated, so texts are available before anyone logs in. The operation takes m_languageId as it
// stands now, so the member has to be set before this is called.
void FKavroWorldModule::loadStrings(const StatusCallback& callback) {
    run(new LoadStringsOperation(m_languageId), callback, false, [this](const FSharedPtr<WorldOperation>& operation) {
        auto& strings = operationAs<LoadStringsOperation>(operation);
        // The whole map is replaced, not merged, so no text of the previous language lingers. This
        // comes before finish(), so the callback can already read the new strings.
        m_strings = strings.m_texts;
        strings.finish();
    });
}

FString FKavroWorldModule::getLocalizedString(const std::int32_t& idString) const {
    if (const auto found = m_strings.find(idString); found != m_strings.end()) return found->second;
    return u"Id desc " + FString::fromAscii(std::to_string(idString));
}

FString FKavroWorldModule::computeRequestChecksum(const std::vector<FString>& values) const {
    // The leading :: picks the free function; without it the name would find this member itself.
    // The settings are added here so that callers need not hold them.
    return ::computeRequestChecksum(m_settings, values);
}

FString FKavroWorldModule::computeChecksum(const FString& text) const { return ::computeChecksum(m_settings, text); }

void FKavroWorldModule::getLocation(const GetLocationOperation::Result& callback, const std::int32_t& idLocation) {
    // Locations can be read without a session, unlike the friend and inbox calls that follow.
    run(new GetLocationOperation(idLocation), callback, false);
}

void FKavroWorldModule::getLocations(const GetLocationsOperation::Result& callback) {
    run(new GetLocationsOperation, callback, false);
}

// Friends and inbox

void FKavroWorldModule::searchAccounts(const SearchAccountsOperation::Result& callback, const FString& text,
                                       const std::int32_t& method, const std::int32_t& index,
                                       const std::int32_t& perPage) {
    run(new SearchAccountsOperation(text, method, index, perPage), callback, true);
}

void FKavroWorldModule::searchPeopleYouMayKnow(const SearchAccountsOperation::Result& callback,
                                               const std::int32_t& index, const std::int32_t& perPage) {
    // Shares the operation and result type of searchAccounts; the constructor without text and
    // method is what selects the suggestions.
    run(new SearchAccountsOperation(index, perPage), callback, true);
}

void FKavroWorldModule::countFriends(const CountCallback& callback, const std::int32_t& idUserTarget) {
    run(GetIntegerOperation::countFriends(idUserTarget), callback, true);
}

void FKavroWorldModule::getFriendList(const GetFriendListOperation::Result& callback, const std::int32_t& idUserTarget,
                                      const std::int32_t& index, const std::int32_t& perPage) {
    run(new GetFriendListOperation(idUserTarget, index, perPage), callback, true);
}

void FKavroWorldModule::requestFriendship(const StatusCallback& callback, const std::int32_t& idUserTarget) {
    // Friendship calls change nothing in the loaded profile; a caller that shows a friend list or
    // count has to ask for it again.
    run(RunRequestOperation::requestFriendship(idUserTarget), callback, true);
}

void FKavroWorldModule::confirmFriendship(const StatusCallback& callback, const std::int32_t& idUserFrom) {
    run(new ConfirmFriendshipOperation(idUserFrom), callback, true);
}

void FKavroWorldModule::cancelFriendship(const StatusCallback& callback, const std::int32_t& idUserFrom) {
    run(new CancelFriendshipOperation(idUserFrom), callback, true);
}

void FKavroWorldModule::countInbox(const CountCallback& callback) {
    run(GetCountOperation::inboxCount(), callback, true);
}

void FKavroWorldModule::getInboxList(const GetInboxListOperation::Result& callback, const bool& unread,
                                     const std::int32_t& index, const std::int32_t& perPage, const std::int32_t&) {
    run(new GetInboxListOperation(unread, index, perPage), callback, true);
}

void FKavroWorldModule::getInboxMessage(const GetInboxMessageOperation::Result& callback,
                                        const std::int32_t& idMessage) {
    run(new GetInboxMessageOperation(idMessage), callback, true);
}

void FKavroWorldModule::getInboxTemplate(const GetInboxTemplateOperation::Result& callback,
                                         const std::int32_t& idMessageType) {
    run(new GetInboxTemplateOperation(idMessageType), callback, true);
}

void FKavroWorldModule::setInboxRead(const StatusCallback& callback, const std::int32_t& idMessage) {
    run(RunRequestOperation::setInboxRead(idMessage), callback, true);
}

// Milestones and games

void FKavroWorldModule::claimMilestoneCredits(const CountCallback& callback, const std::int32_t& idMilestone) {
    // This call and the milestone and game calls after it pass false for the gate, so they are
    // queued even without a session. The credits in the own profile are not touched here;
    // getCreditsLeft() is what refreshes them.
    run(GetIntegerOperation::claimMilestoneCredits(idMilestone), callback, false);
}

void FKavroWorldModule::getInterGamesSummary(const GetInterGamesSummaryOperation::Result& callback,
                                             const std::int32_t& idUserTarget) {
    run(new GetInterGamesSummaryOperation(idUserTarget), callback, false);
}

void FKavroWorldModule::getGameInfos(const GetGameInfoOperation::Result& callback, const std::int32_t& idGame) {
    run(new GetGameInfoOperation(idGame), callback, false);
}

void FKavroWorldModule::getMilestoneCategorySummary(const GetMilestoneCategorySummaryOperation::Result& callback,
                                                    const std::int32_t& idUser, const std::int32_t& idGame) {
    // The operation takes the game first and the user second, the reverse of this method. Both are
    // plain integers, so the compiler would not notice a swap.
    run(new GetMilestoneCategorySummaryOperation(idGame, idUser), callback, false);
}

void FKavroWorldModule::getAllMilestonesDynamicInfo(const GetMilestoneDynamicInfoOperation::Result& callback,
                                                    const std::int32_t& idMilestone, const std::int32_t& idUserTarget) {
    run(new GetMilestoneDynamicInfoOperation(idMilestone, idUserTarget), callback, false);
}

void FKavroWorldModule::getMilestoneGroupString(const GetMilestoneGroupOperation::Result& callback,
                                                const std::int32_t& idGame, const std::int32_t& idUserTarget) {
    run(new GetMilestoneGroupOperation(idGame, idUserTarget), callback, false);
}

void FKavroWorldModule::getMilestoneStatus(const GetUserMilestonesOperation::Result& callback,
                                           const std::int32_t& idGame, const std::int32_t& idCategory,
                                           const std::int32_t& idUser, const std::int32_t& limit,
                                           const std::int32_t& offset) {
    // The page size comes before the start here, while the friend and inbox lists take index first
    // and perPage last; mind the order when copying a call.
    run(new GetUserMilestonesOperation(idGame, idCategory, idUser, limit, offset), callback, false);
}

void FKavroWorldModule::getAllMilestonesStaticInfo(const GetMilestoneStaticInfoOperation::Result& callback,
                                                   const std::int32_t& idMilestone) {
    // Static information takes no user id, in contrast to the dynamic call above, which asks about
    // one user's milestone. The two summary calls below are split in the same way.
    run(new GetMilestoneStaticInfoOperation(idMilestone), callback, false);
}

void FKavroWorldModule::getMilestoneSummaryDynamicInfo(const GetMilestoneSummaryDynamicInfoOperation::Result& callback,
                                                       const std::int32_t& idGame, const std::int32_t& idCategory,
                                                       const std::int32_t& idUserTarget) {
    run(new GetMilestoneSummaryDynamicInfoOperation(idGame, idCategory, idUserTarget), callback, false);
}

void FKavroWorldModule::getMilestoneSummaryStaticInfo(const GetMilestoneSummaryStaticInfoOperation::Result& callback,
                                                      const std::int32_t& idGame, const std::int32_t& idCategory) {
    run(new GetMilestoneSummaryStaticInfoOperation(idGame, idCategory), callback, false);
}

void FKavroWorldModule::getMilestonePointsTotal(const GetMilestonePointsOperation::Result& callback,
                                                const std::int32_t& idGame, const std::int32_t& idUserTarget) {
    // Game first, then user; getMilestoneCount below takes the user first, and mixing them up
    // would compile.
    run(new GetMilestonePointsOperation(idGame, idUserTarget), callback, false);
}

void FKavroWorldModule::getMilestoneCount(const CountCallback& callback, const std::int32_t& idUserTarget,
                                          const std::int32_t& idGame) {
    // Shares GetCountOperation with the credits and inbox counts, but has no completion of its
    // own, so the number goes only to the callback.
    run(GetCountOperation::milestoneCount(idUserTarget, idGame), callback, false);
}
