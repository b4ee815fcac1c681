// FKavroWorldModule: the engine module of the online world. It publishes WorldService, keeps the
// session (session id, the logged-in and the viewed profile, game id, language and its strings),
// owns the world connection that runs the operations one after the other, and turns each service
// call into an answer at once or an operation queued on that connection. Logins, account
// updates, avatar saves and profile views end with a profile load (FKavroWorldProfileLoad.cpp)
// that reports its progress to the application's world listener.
//
// Settings: those of the world (WorldSettings.h) and "WorldStoreHost", the store's host name.
// No secret and no store address is ever logged.
//
// Threads: built and destroyed on the main thread; every service call and every network event
// of its operations on the application thread. No lock: one profile load, login, account update
// or avatar save runs at a time, and a second one is refused with k_worldBusy.
#pragma once

#include "Modules/Core/FModule.h"
#include "World/Connection/WorldConnection.h"
#include "World/Operations/WorldService.h"
#include "World/Records/WorldSettings.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class FKavroWorldModule : public FModule, public WorldService {
public:
    using Browser = std::function<void(const FString& address)>;

    // `version`: the game's version text, sent at login.
    explicit FKavroWorldModule(FSharedPtr<FString> version = {}, WorldSettings settings = readWorldSettings());
    ~FKavroWorldModule() override;

    WorldConnection& connection() { return *m_connection; }
    // Where store pages open (the user's browser unless replaced).
    void setBrowser(Browser browser) { m_browser = std::move(browser); }
    // The data folder of the local database and the downloads (a full path ending with a
    // separator). Unless set, it is the folder of getDataFolder, taken at the first operation.
    void setDataFolder(const FString& folder);

    void setGameId(const std::int32_t& idGame) override { m_gameId = idGame; }
    std::int32_t getGameId() const override { return m_gameId; }
    FSharedPtr<FFileArchive> getDataFolder() const override;
    FString getSessionId() const override { return m_sessionId; }
    FString getSessionField2() const override { return m_sessionField2; }
    FString getSessionField3() const override { return m_sessionField3; }
    bool isLoggedIn() const override;
    FKWProfileSlot getLoggedInProfile() const override { return m_loggedIn; }
    FKWProfileSlot getViewedProfile() const override { return m_viewed; }
    bool isViewingOwnProfile() const override { return m_loggedIn == m_viewed; }
    void viewUser(const StatusCallback& callback, const std::int32_t& idUser) override;
    void viewOwnProfile(const StatusCallback& callback) override;
    void loadViewedProfile(const StatusCallback& callback) override;
    void login(const StatusCallback& callback, const FString& login, const FString& password) override;
    void logout(const StatusCallback& callback) override;
    void createAccount(const StatusCallback& callback, const FKWAccount& account) override;
    void updateAccount(const StatusCallback& callback, const FKWAccount& account, const FString& oldPassword) override;
    void getInfosForUser(const GetAccountInfosOperation::Result& callback, const std::int32_t& idUser) override;
    void getCreditsLeft(const CountCallback& callback) override;
    std::int32_t openStorePage() override;

    void createAvatar(const StatusCallback& callback, const FKWAvatar& avatar) override;
    void getAvatar(const GetAvatarOperation::Result& callback, const std::int32_t& idAvatar) override;
    void updateAvatar(const StatusCallback& callback, const FKWAvatar& avatar) override;
    void getRandomItemsForAvatar(const GetRandomItemsForAvatarOperation::Result& callback,
                                 const std::int32_t& qty) override;
    void getItemInventory(const GetAvatarItemsOperation::Result& callback, const std::int32_t& idAvatar) override;
    void addToWishList(const StatusCallback& callback, const std::int32_t& idAvatar,
                       const std::int32_t& idItem) override;
    void removeFromWishList(const StatusCallback& callback, const std::int32_t& idAvatar,
                            const std::int32_t& idItem) override;
    void getWishList(const GetAvatarItemsOperation::Result& callback, const std::int32_t& idAvatar) override;
    void getSilhouettes(const GetSilhouettesOperation::Result& callback) override;
    void getItem(const GetItemOperation::Result& callback, const std::int32_t& idItem,
                 const bool& withResources) override;
    void getDefaultItems(const GetDefaultItemOperation::Result& callback, const std::int32_t& idSex,
                         const std::int32_t& idGame, const std::int32_t& idTypeDefault, const bool& inventory) override;
    void buyItem(const BuyItemOperation::Result& callback, const std::int32_t& idAvatar, const FKWItem& item,
                 const std::list<std::int32_t>& paletteIds, const std::int32_t& qty,
                 const std::int32_t& idMessageTemplate) override;
    void getStocksForItems(const GetStocksForItemsOperation::Result& callback,
                           const std::list<FKWItem>& items) override;
    void convertItemSilhouette(const ConvertSilhouetteOperation::Result& callback, const std::int32_t& idItem,
                               const std::int32_t& idSilhouetteTarget) override;
    void convertHair(const ConvertHairOperation::Result& callback, const std::int32_t& idItem) override;
    void getAttribute(const GetAttributeOperation::Result& callback, const std::int32_t& idAttribute,
                      const bool& withResources) override;
    void getDefaultAttributes(const GetDefaultAttributeOperation::Result& callback, const std::int32_t& idSex,
                              const std::int32_t& idGame, const std::int32_t& idTypeDefault) override;
    void getAttributesForCategory(const GetAttributesForCategoryOperation::Result& callback,
                                  const std::int32_t& idTypeAttribute) override;
    void getPalette(const GetPaletteOperation::Result& callback, const std::int32_t& idPalette) override;
    void getPalettesForItem(const GetItemPalettesOperation::Result& callback, const std::int32_t& idItem) override;
    void getPalettesForAttribute(const GetAttributePalettesOperation::Result& callback,
                                 const std::int32_t& idAttribute) override;
    void convertSkinPalette(const ConvertSkinPaletteOperation::Result& callback,
                            const std::int32_t& idPalette) override;
    void getStoreItems(const GetStoreItemsOperation::Result& callback, const StoreItemsFilter& query) override;
    void getRandomFeaturedItem(const GetRandomFeaturedItemOperation::Result& callback) override;
    void getAttitudeResources(const GetAttitudeResourcesOperation::Result& callback, const std::int32_t& idAttitude,
                              const std::int32_t& idContext, const std::int32_t& idSex) override;
    void getAttributeResources(const GetAttributeResourcesOperation::Result& callback,
                               const std::int32_t& idAttribute) override;
    void getItemResources(const GetItemResourcesOperation::Result& callback, const std::int32_t& idItem) override;
    void getResource(const GetResourceOperation::Result& callback, const std::int32_t& idResource) override;
    void getDefaultResources(const GetDefaultResourceOperation::Result& callback, const std::int32_t& idGame,
                             const std::int32_t& idTypeDefault) override;

    void setLanguage(const StatusCallback& callback, const std::int32_t& idLanguage) override;
    std::int32_t getLanguageId() const override { return m_languageId; }
    FString getLocalizedString(const std::int32_t& idString) const override;
    FString computeRequestChecksum(const std::vector<FString>& values) const override;
    FString computeChecksum(const FString& text) const override;
    void getLocation(const GetLocationOperation::Result& callback, const std::int32_t& idLocation) override;
    void getLocations(const GetLocationsOperation::Result& callback) override;

    void searchAccounts(const SearchAccountsOperation::Result& callback, const FString& text,
                        const std::int32_t& method, const std::int32_t& index, const std::int32_t& perPage) override;
    void searchPeopleYouMayKnow(const SearchAccountsOperation::Result& callback, const std::int32_t& index,
                                const std::int32_t& perPage) override;
    void countFriends(const CountCallback& callback, const std::int32_t& idUserTarget) override;
    void getFriendList(const GetFriendListOperation::Result& callback, const std::int32_t& idUserTarget,
                       const std::int32_t& index, const std::int32_t& perPage) override;
    void requestFriendship(const StatusCallback& callback, const std::int32_t& idUserTarget) override;
    void confirmFriendship(const StatusCallback& callback, const std::int32_t& idUserFrom) override;
    void cancelFriendship(const StatusCallback& callback, const std::int32_t& idUserFrom) override;
    void countInbox(const CountCallback& callback) override;
    void getInboxList(const GetInboxListOperation::Result& callback, const bool& unread, const std::int32_t& index,
                      const std::int32_t& perPage, const std::int32_t& unused) override;
    void getInboxMessage(const GetInboxMessageOperation::Result& callback, const std::int32_t& idMessage) override;
    void getInboxTemplate(const GetInboxTemplateOperation::Result& callback,
                          const std::int32_t& idMessageType) override;
    void setInboxRead(const StatusCallback& callback, const std::int32_t& idMessage) override;

    void claimMilestoneCredits(const CountCallback& callback, const std::int32_t& idMilestone) override;
    void getInterGamesSummary(const GetInterGamesSummaryOperation::Result& callback,
                              const std::int32_t& idUserTarget) override;
    void getGameInfos(const GetGameInfoOperation::Result& callback, const std::int32_t& idGame) override;
    void getMilestoneCategorySummary(const GetMilestoneCategorySummaryOperation::Result& callback,
                                     const std::int32_t& idUser, const std::int32_t& idGame) override;
    void getAllMilestonesDynamicInfo(const GetMilestoneDynamicInfoOperation::Result& callback,
                                     const std::int32_t& idMilestone, const std::int32_t& idUserTarget) override;
    void getMilestoneGroupString(const GetMilestoneGroupOperation::Result& callback, const std::int32_t& idGame,
                                 const std::int32_t& idUserTarget) override;
    void getMilestoneStatus(const GetUserMilestonesOperation::Result& callback, const std::int32_t& idGame,
                            const std::int32_t& idCategory, const std::int32_t& idUser, const std::int32_t& limit,
                            const std::int32_t& offset) override;
    void getAllMilestonesStaticInfo(const GetMilestoneStaticInfoOperation::Result& callback,
                                    const std::int32_t& idMilestone) override;
    void getMilestoneSummaryDynamicInfo(const GetMilestoneSummaryDynamicInfoOperation::Result& callback,
                                        const std::int32_t& idGame, const std::int32_t& idCategory,
                                        const std::int32_t& idUserTarget) override;
    void getMilestoneSummaryStaticInfo(const GetMilestoneSummaryStaticInfoOperation::Result& callback,
                                       const std::int32_t& idGame, const std::int32_t& idCategory) override;
    void getMilestonePointsTotal(const GetMilestonePointsOperation::Result& callback, const std::int32_t& idGame,
                                 const std::int32_t& idUserTarget) override;
    void getMilestoneCount(const CountCallback& callback, const std::int32_t& idUserTarget,
                           const std::int32_t& idGame) override;

    // The store page's address for a nick name and a session id, both percent-encoded.
    static FString storePageAddress(const FString& host, const FString& nickName, const FString& sessionId);

private:
    using Completion = WorldOperation::Completion;

    // One step of a profile load: how many completions it needs and what runs once it has them.
    struct FDelegateEntry {
        std::int32_t stepId;
        std::int32_t stepCount = 1;
        std::int32_t remaining = 1;
        std::function<void()> continuation;
    };
    enum LoadKind { k_fullLoad, k_shortLoad };

    // Runs an operation the standard way: gated and logged out, `finish` at once; otherwise
    // queued with `completion` (its own `finish` when none).
    template <class Operation>
    void run(Operation* operation, const typename Operation::Result& callback, bool gated, Completion completion = {});
    void queue(const FSharedPtr<WorldOperation>& operation, Completion completion);
    static void finishOperation(const FSharedPtr<WorldOperation>& operation) { operation->finish(); }

    // The pending profile callback: taken when none is pending (false: the caller was told busy).
    bool takePending(const StatusCallback& callback);
    // Hands the pending status to the pending callback and forgets both.
    void answerPending();
    void failPending(std::int32_t status);

    // Installs a new profile in a slot's own cell handle.
    static void installProfile(const FKWProfileSlot& slot);
    FSharedPtr<FKWUserProfile> loggedInProfile() const { return profileIn(m_loggedIn); }
    FSharedPtr<FKWUserProfile> viewedProfile() const { return profileIn(m_viewed); }

    // Completions of the calls that change the module.
    void onLogin(const FSharedPtr<WorldOperation>& operation);
    void onLogout(const FSharedPtr<WorldOperation>& operation);
    void onAccountUpdated(const FSharedPtr<WorldOperation>& operation);
    void onAvatarSaved(const FSharedPtr<WorldOperation>& operation);
    void onLocalizationsLoaded(const FSharedPtr<WorldOperation>& operation);
    void loadStrings(const StatusCallback& callback);

    // The profile load (FKavroWorldProfileLoad.cpp).
    void startProfileLoad(LoadKind kind);
    void appendLoadStep(std::int32_t id, std::function<void()> continuation);
    void loadAccount(const FSharedPtr<FKWUserProfile>& target);
    void onAccount(const FSharedPtr<FKWUserProfile>& target, std::int32_t status, const FKWAccount& account);
    void startAvatar();
    void onAvatar(std::int32_t status, const FKWAvatar& avatar);
    void onAttitudeResources(std::int32_t status, std::int32_t context, const std::list<FKWResource>& resources);
    void onAvatarItem(std::int32_t status, const FKWItem& item);
    void onAvatarAttribute(std::int32_t status, const FKWAttribute& attribute);
    void onAvatarPalette(std::int32_t status, const FKWPalette& palette);
    void startWishList();
    void onWishList(std::int32_t status, const std::list<FKWItem>& items);
    void startInventory();
    void onInventory(std::int32_t status, const std::list<FKWItem>& items);
    void onListItem(std::int32_t status, const FKWItem& item);
    void keepFirstFailure(std::int32_t status);
    void completeLoadStep();
    void finishProfileLoad();

    FString m_sessionId, m_sessionField2, m_sessionField3;
    std::unique_ptr<WorldConnection> m_connection;
    std::int32_t m_gameId = -1;
    std::int32_t m_languageId = -1;
    bool m_stringsLoaded = false;
    FKWProfileSlot m_loggedIn = FKWProfileSlot::empty();
    FKWProfileSlot m_viewed = FKWProfileSlot::empty();
    std::vector<FDelegateEntry> m_loadSteps;
    std::size_t m_currentStep = 0;
    std::int32_t m_lastFeaturedItem = -1;
    std::map<std::int32_t, FString> m_strings;
    // The callers of setLanguage waiting for the first sync, answered together once it ends.
    std::vector<StatusCallback> m_pendingLanguages;
    bool m_languageSyncing = false;
    StatusCallback m_pendingProfile;
    bool m_profileBusy = false;
    std::int32_t m_pendingStatus = 0;

    WorldSettings m_settings;
    FString m_version;
    Browser m_browser;
    bool m_dataFolderSet = false;
};
