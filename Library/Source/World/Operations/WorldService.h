// WorldService: the online world's interface in the engine's world slot. Its accessors answer at
// once; every other call takes a result callback (copied), and either answers at once or queues
// a world operation on the world connection and returns, the callback running when the
// operation has finished. Calls marked "gated" need a logged-in user: without one they hand
// status 1 and the operation's initial results to the callback at once, and send nothing.
//
// Threads: the service has no lock. Every call, and the network events that complete its
// operations, run on one thread, the application thread (in the program nothing calls it yet).
#pragma once

#include "Modules/Files/FFileModule.h"
#include "Utilities/FEngineServices.h"
#include "Utilities/FSharedPtr.h"
#include "Utilities/FString.h"
#include "World/Operations/WorldAccountOperations.h"
#include "World/Operations/WorldCatalogueOperations.h"
#include "World/Operations/WorldRelationOperations.h"
#include "World/Records/FKavroWorldGlobals.h"

#include <cstdint>
#include <functional>
#include <list>
#include <vector>

// The statuses the service itself answers with (the others are those of the operations).
enum WorldServiceStatus : std::int32_t {
    k_worldNeedsLogin = 1,  // the call needs a logged-in user, or login while logged in
    k_worldNoAvatar = 12,  // updateAvatar for a user without an avatar
    // createAvatar for a user who already has one: a caller's mistake, answered like the others
    // rather than ending the program.
    k_worldHasAvatar = 13,
    k_worldBusy = 14,  // a login, account update, avatar save or profile view is still loading
};

// A profile slot: a shared cell that holds the profile, or no cell (no profile). Copies share
// the cell's handle, so they see a profile later installed into the same slot.
struct FKWProfileCell {
    FSharedPtr<FKWUserProfile> profile;
};
using FKWProfileSlot = FSharedPtr<FKWProfileCell>;

// The profile a slot holds, or none.
inline FSharedPtr<FKWUserProfile> profileIn(const FKWProfileSlot& slot) {
    return slot ? slot->profile : FSharedPtr<FKWUserProfile>();
}

class WorldService : public FEngineInterface {
public:
    using StatusCallback = std::function<void(std::int32_t& status)>;
    using CountCallback = std::function<void(std::int32_t& status, std::int32_t count)>;

    WorldService() : FEngineInterface(FEngineServices::k_slotWorld, k_publishLater) {}

    // Session and profiles
    virtual void setGameId(const std::int32_t& idGame) = 0;
    virtual std::int32_t getGameId() const = 0;
    // The file service's first directory mount; none without a file service.
    virtual FSharedPtr<FFileArchive> getDataFolder() const = 0;
    virtual FString getSessionId() const = 0;
    virtual FString getSessionField2() const = 0;
    virtual FString getSessionField3() const = 0;
    // A logged-in profile exists and the session id is not empty.
    virtual bool isLoggedIn() const = 0;
    virtual FKWProfileSlot getLoggedInProfile() const = 0;
    virtual FKWProfileSlot getViewedProfile() const = 0;
    // Both slots are the same handle.
    virtual bool isViewingOwnProfile() const = 0;
    // Another user's account and avatar (the short load), or at once the own profile.
    virtual void viewUser(const StatusCallback& callback, const std::int32_t& idUser) = 0;
    virtual void viewOwnProfile(const StatusCallback& callback) = 0;
    // The viewed user's full profile; at once when it is the own one.
    virtual void loadViewedProfile(const StatusCallback& callback) = 0;
    // Answers after the full load of the own profile when the login succeeded.
    virtual void login(const StatusCallback& callback, const FString& login, const FString& password) = 0;
    // Gated; the session is cleared whatever the answer.
    virtual void logout(const StatusCallback& callback) = 0;
    virtual void createAccount(const StatusCallback& callback, const FKWAccount& account) = 0;
    // Answers after the own account has been read again.
    virtual void updateAccount(const StatusCallback& callback, const FKWAccount& account,
                               const FString& oldPassword) = 0;
    // Gated.
    virtual void getInfosForUser(const GetAccountInfosOperation::Result& callback, const std::int32_t& idUser) = 0;
    // Gated; the amount is kept in the logged-in account.
    virtual void getCreditsLeft(const CountCallback& callback) = 0;
    // Opens the store page of the logged-in user in the browser: 0, or 1 without a login.
    virtual std::int32_t openStorePage() = 0;

    // Avatar, inventory and store (all gated)
    // Answers after the profile has been loaded again.
    virtual void createAvatar(const StatusCallback& callback, const FKWAvatar& avatar) = 0;
    virtual void getAvatar(const GetAvatarOperation::Result& callback, const std::int32_t& idAvatar) = 0;
    virtual void updateAvatar(const StatusCallback& callback, const FKWAvatar& avatar) = 0;
    virtual void getRandomItemsForAvatar(const GetRandomItemsForAvatarOperation::Result& callback,
                                         const std::int32_t& qty) = 0;
    virtual void getItemInventory(const GetAvatarItemsOperation::Result& callback, const std::int32_t& idAvatar) = 0;
    virtual void addToWishList(const StatusCallback& callback, const std::int32_t& idAvatar,
                               const std::int32_t& idItem) = 0;
    virtual void removeFromWishList(const StatusCallback& callback, const std::int32_t& idAvatar,
                                    const std::int32_t& idItem) = 0;
    virtual void getWishList(const GetAvatarItemsOperation::Result& callback, const std::int32_t& idAvatar) = 0;
    virtual void getSilhouettes(const GetSilhouettesOperation::Result& callback) = 0;
    virtual void getItem(const GetItemOperation::Result& callback, const std::int32_t& idItem,
                         const bool& withResources) = 0;
    virtual void getDefaultItems(const GetDefaultItemOperation::Result& callback, const std::int32_t& idSex,
                                 const std::int32_t& idGame, const std::int32_t& idTypeDefault,
                                 const bool& inventory) = 0;
    virtual void buyItem(const BuyItemOperation::Result& callback, const std::int32_t& idAvatar, const FKWItem& item,
                         const std::list<std::int32_t>& paletteIds, const std::int32_t& qty,
                         const std::int32_t& idMessageTemplate) = 0;
    virtual void getStocksForItems(const GetStocksForItemsOperation::Result& callback,
                                   const std::list<FKWItem>& items) = 0;
    virtual void convertItemSilhouette(const ConvertSilhouetteOperation::Result& callback, const std::int32_t& idItem,
                                       const std::int32_t& idSilhouetteTarget) = 0;
    virtual void convertHair(const ConvertHairOperation::Result& callback, const std::int32_t& idItem) = 0;
    virtual void getAttribute(const GetAttributeOperation::Result& callback, const std::int32_t& idAttribute,
                              const bool& withResources) = 0;
    virtual void getDefaultAttributes(const GetDefaultAttributeOperation::Result& callback, const std::int32_t& idSex,
                                      const std::int32_t& idGame, const std::int32_t& idTypeDefault) = 0;
    virtual void getAttributesForCategory(const GetAttributesForCategoryOperation::Result& callback,
                                          const std::int32_t& idTypeAttribute) = 0;
    virtual void getPalette(const GetPaletteOperation::Result& callback, const std::int32_t& idPalette) = 0;
    virtual void getPalettesForItem(const GetItemPalettesOperation::Result& callback, const std::int32_t& idItem) = 0;
    virtual void getPalettesForAttribute(const GetAttributePalettesOperation::Result& callback,
                                         const std::int32_t& idAttribute) = 0;
    virtual void convertSkinPalette(const ConvertSkinPaletteOperation::Result& callback,
                                    const std::int32_t& idPalette) = 0;
    virtual void getStoreItems(const GetStoreItemsOperation::Result& callback, const StoreItemsFilter& query) = 0;
    virtual void getRandomFeaturedItem(const GetRandomFeaturedItemOperation::Result& callback) = 0;
    virtual void getAttitudeResources(const GetAttitudeResourcesOperation::Result& callback,
                                      const std::int32_t& idAttitude, const std::int32_t& idContext,
                                      const std::int32_t& idSex) = 0;
    virtual void getAttributeResources(const GetAttributeResourcesOperation::Result& callback,
                                       const std::int32_t& idAttribute) = 0;
    virtual void getItemResources(const GetItemResourcesOperation::Result& callback, const std::int32_t& idItem) = 0;
    virtual void getResource(const GetResourceOperation::Result& callback, const std::int32_t& idResource) = 0;
    virtual void getDefaultResources(const GetDefaultResourceOperation::Result& callback, const std::int32_t& idGame,
                                     const std::int32_t& idTypeDefault) = 0;

    // Languages and digests (not gated)
    // The first call brings the localization files up to date; the callback gets the status of
    // the strings' load, or 8 when the new strings could not be written to the cache (the old
    // ones are loaded then). A second call with the same language does nothing.
    virtual void setLanguage(const StatusCallback& callback, const std::int32_t& idLanguage) = 0;
    virtual std::int32_t getLanguageId() const = 0;
    // The string, or "Id desc " and the id in decimal.
    virtual FString getLocalizedString(const std::int32_t& idString) const = 0;
    virtual FString computeRequestChecksum(const std::vector<FString>& values) const = 0;
    virtual FString computeChecksum(const FString& text) const = 0;
    virtual void getLocation(const GetLocationOperation::Result& callback, const std::int32_t& idLocation) = 0;
    virtual void getLocations(const GetLocationsOperation::Result& callback) = 0;

    // Friends and inbox (gated)
    virtual void searchAccounts(const SearchAccountsOperation::Result& callback, const FString& text,
                                const std::int32_t& method, const std::int32_t& index, const std::int32_t& perPage) = 0;
    virtual void searchPeopleYouMayKnow(const SearchAccountsOperation::Result& callback, const std::int32_t& index,
                                        const std::int32_t& perPage) = 0;
    virtual void countFriends(const CountCallback& callback, const std::int32_t& idUserTarget) = 0;
    virtual void getFriendList(const GetFriendListOperation::Result& callback, const std::int32_t& idUserTarget,
                               const std::int32_t& index, const std::int32_t& perPage) = 0;
    virtual void requestFriendship(const StatusCallback& callback, const std::int32_t& idUserTarget) = 0;
    virtual void confirmFriendship(const StatusCallback& callback, const std::int32_t& idUserFrom) = 0;
    virtual void cancelFriendship(const StatusCallback& callback, const std::int32_t& idUserFrom) = 0;
    virtual void countInbox(const CountCallback& callback) = 0;
    // The fourth integer is not used.
    virtual void getInboxList(const GetInboxListOperation::Result& callback, const bool& unread,
                              const std::int32_t& index, const std::int32_t& perPage, const std::int32_t& unused) = 0;
    virtual void getInboxMessage(const GetInboxMessageOperation::Result& callback, const std::int32_t& idMessage) = 0;
    virtual void getInboxTemplate(const GetInboxTemplateOperation::Result& callback,
                                  const std::int32_t& idMessageType) = 0;
    virtual void setInboxRead(const StatusCallback& callback, const std::int32_t& idMessage) = 0;

    // Milestones and games (not gated)
    virtual void claimMilestoneCredits(const CountCallback& callback, const std::int32_t& idMilestone) = 0;
    virtual void getInterGamesSummary(const GetInterGamesSummaryOperation::Result& callback,
                                      const std::int32_t& idUserTarget) = 0;
    virtual void getGameInfos(const GetGameInfoOperation::Result& callback, const std::int32_t& idGame) = 0;
    virtual void getMilestoneCategorySummary(const GetMilestoneCategorySummaryOperation::Result& callback,
                                             const std::int32_t& idUser, const std::int32_t& idGame) = 0;
    virtual void getAllMilestonesDynamicInfo(const GetMilestoneDynamicInfoOperation::Result& callback,
                                             const std::int32_t& idMilestone, const std::int32_t& idUserTarget) = 0;
    virtual void getMilestoneGroupString(const GetMilestoneGroupOperation::Result& callback, const std::int32_t& idGame,
                                         const std::int32_t& idUserTarget) = 0;
    virtual void getMilestoneStatus(const GetUserMilestonesOperation::Result& callback, const std::int32_t& idGame,
                                    const std::int32_t& idCategory, const std::int32_t& idUser,
                                    const std::int32_t& limit, const std::int32_t& offset) = 0;
    virtual void getAllMilestonesStaticInfo(const GetMilestoneStaticInfoOperation::Result& callback,
                                            const std::int32_t& idMilestone) = 0;
    virtual void getMilestoneSummaryDynamicInfo(const GetMilestoneSummaryDynamicInfoOperation::Result& callback,
                                                const std::int32_t& idGame, const std::int32_t& idCategory,
                                                const std::int32_t& idUserTarget) = 0;
    virtual void getMilestoneSummaryStaticInfo(const GetMilestoneSummaryStaticInfoOperation::Result& callback,
                                               const std::int32_t& idGame, const std::int32_t& idCategory) = 0;
    virtual void getMilestonePointsTotal(const GetMilestonePointsOperation::Result& callback,
                                         const std::int32_t& idGame, const std::int32_t& idUserTarget) = 0;
    virtual void getMilestoneCount(const CountCallback& callback, const std::int32_t& idUserTarget,
                                   const std::int32_t& idGame) = 0;
};
