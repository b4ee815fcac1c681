// The world operations of the player's side: the session and the account, the avatar, its
// inventory, wish list and purchases, store pages, friends and searches, the inbox, milestones
// and game descriptions. Each runs one web request (store pages and the milestone summary also
// read the local cache) and hands its status and results to its result callback; for some
// calls the world service reads the results itself and `finish` is its business. Results stay
// as constructed when the request fails. Threads: as every operation (WorldOperation.h).
#pragma once

#include "World/Records/FKavroWorldGlobals.h"
#include "World/Requests/InboxRequests.h"
#include "World/Requests/MilestoneQueries.h"
#include "World/Requests/MilestoneRequests.h"
#include "World/Requests/StoreRequests.h"
#include "World/Requests/WorldOperation.h"

#include <functional>
#include <list>
#include <vector>

// One web request whose result is copied into the operation when it succeeded.
template <class Request, class Value>
class CopyResultOperation : public WorldOperation {
public:
    using Result = std::function<void(std::int32_t status, Value& value)>;

    void onRequestDone(WorldRequest& request) override {
        if (auto* answered = dynamic_cast<Request*>(&request); answered && request.succeeded()) copy(*answered);
        WorldOperation::onRequestDone(request);
    }
    void finish() override {
        if (m_result) m_result(m_status, m_value);
    }

    Value m_value{};
    Result m_result;

protected:
    virtual void copy(Request& request) = 0;
};

// Generic operations shared by several calls

class RunRequestOperation : public WorldOperation {
public:
    using Result = std::function<void(std::int32_t& status)>;
    static RunRequestOperation* logout();
    static RunRequestOperation* setInboxRead(std::int32_t idMessage);
    static RunRequestOperation* requestFriendship(std::int32_t idUserTarget);
    void finish() override {
        if (m_result) m_result(m_status);
    }
    Result m_result;
};

// Credits left, inbox count, milestone count; the count is taken only from a successful answer.
class GetCountOperation : public WorldOperation {
public:
    using Result = std::function<void(std::int32_t& status, std::int32_t count)>;
    static GetCountOperation* creditsLeft();
    static GetCountOperation* inboxCount();
    static GetCountOperation* milestoneCount(std::int32_t idUserTarget, std::int32_t idGame);
    void onRequestDone(WorldRequest& request) override;
    void finish() override {
        if (m_result) m_result(m_status, m_count);
    }
    std::int32_t m_count = 0;
    Result m_result;
};

// Friend count and claimed milestone credits.
class GetIntegerOperation : public WorldOperation {
public:
    using Result = std::function<void(std::int32_t& status, std::int32_t value)>;
    static GetIntegerOperation* countFriends(std::int32_t idUserTarget);
    static GetIntegerOperation* claimMilestoneCredits(std::int32_t idMilestone);
    void onRequestDone(WorldRequest& request) override;
    void finish() override {
        if (m_result) m_result(m_status, m_value);
    }
    std::int32_t m_value = 0;
    Result m_result;
};

// Account and session

// Completed by the world service, which reads the user id and the session id.
class LoginOperation : public WorldOperation {
public:
    LoginOperation(const FString& login, const FString& password, const FString& version, std::int32_t idGame);
    void onRequestDone(WorldRequest& request) override;

    std::int32_t m_idUser = -1;
    FString m_sessionId;
    FString m_firstExtra, m_secondExtra;
};

class CreateAccountOperation : public WorldOperation {
public:
    using Result = std::function<void(std::int32_t& status)>;
    explicit CreateAccountOperation(const FKWAccount& account);
    void onRequestDone(WorldRequest& request) override;
    void finish() override {
        if (m_result) m_result(m_status);
    }
    FKWAccount m_account;
    Result m_result;
};

// Completed by the world service.
class UpdateAccountOperation : public WorldOperation {
public:
    UpdateAccountOperation(const FKWAccount& account, const FString& currentPassword);
    FKWAccount m_account;
};

class GetAccountInfosOperation : public WorldOperation {
public:
    using Result = std::function<void(std::int32_t& status, FKWAccount& account)>;
    // Another user's public fields.
    explicit GetAccountInfosOperation(std::int32_t idUser);
    // The own account.
    GetAccountInfosOperation();
    void finish() override {
        if (m_result) m_result(m_status, m_account);
    }
    FKWAccount m_account;
    Result m_result;
};

class SearchAccountsOperation : public WorldOperation {
public:
    using Result = std::function<void(std::int32_t status, std::vector<FKWFriend>& users, std::int32_t total)>;
    SearchAccountsOperation(const FString& text, std::int32_t method, std::int32_t index, std::int32_t perPage);
    // People the user may know.
    SearchAccountsOperation(std::int32_t index, std::int32_t perPage);
    void onRequestDone(WorldRequest& request) override;
    void finish() override {
        if (m_result) m_result(m_status, m_users, m_totalCount);
    }
    Result m_result;
    std::vector<FKWFriend> m_users;
    std::int32_t m_totalCount = 0;
};

// Avatar, inventory and store

// The purchase of an item for an avatar; the copy handed back records where it came from: its
// provenance is the receiving avatar, of type 1 from the own profile and 3 from another's.
class BuyItemOperation : public WorldOperation {
public:
    using Result = std::function<void(std::int32_t& status, FKWItem& item)>;
    BuyItemOperation(const FKWItem& item, std::int32_t idAvatar, const std::list<std::int32_t>& paletteIds,
                     std::int32_t qty, std::int32_t idMessageTemplate, bool viewingOwnProfile);
    void finish() override {
        if (m_result) m_result(m_status, m_item);
    }
    Result m_result;
    FKWItem m_item;
    std::int32_t m_idAvatar;
};

class GetAvatarOperation : public WorldOperation {
public:
    using Result = std::function<void(std::int32_t& status, FKWAvatar& avatar)>;
    explicit GetAvatarOperation(std::int32_t idAvatar);
    void finish() override {
        if (m_result) m_result(m_status, m_avatar);
    }
    FKWAvatar m_avatar;
    Result m_result;
};

// Creates or updates an avatar; completed by the world service.
class SaveAvatarOperation : public WorldOperation {
public:
    static SaveAvatarOperation* create(FKWAvatar& avatar, std::int32_t idGame);
    static SaveAvatarOperation* update(FKWAvatar& avatar);
    void onRequestDone(WorldRequest& request) override;

    // The new avatar's id after a successful creation.
    std::int32_t m_createdAvatarId = -1;

private:
    SaveAvatarOperation() = default;
};

class GetRandomItemsForAvatarOperation : public WorldOperation {
public:
    using Result = std::function<void(std::int32_t& status, std::list<FKWAvatar>& avatars)>;
    GetRandomItemsForAvatarOperation(std::int32_t idSex, std::int32_t qty);
    void onRequestDone(WorldRequest& request) override;
    void finish() override {
        if (m_result) m_result(m_status, m_avatars);
    }
    Result m_result;
    std::list<FKWAvatar> m_avatars;
};

// An avatar's inventory or wish list.
class GetAvatarItemsOperation : public WorldOperation {
public:
    using Result = std::function<void(std::int32_t& status, std::int32_t idAvatar, std::list<FKWItem>& items)>;
    enum Kind { k_inventory, k_wishList };
    GetAvatarItemsOperation(Kind kind, std::int32_t idAvatar);
    void finish() override {
        if (m_result) m_result(m_status, m_idAvatar, m_items);
    }
    Result m_result;
    std::list<FKWItem> m_items;
    std::int32_t m_idAvatar;
};

// Adds an item to or removes it from an avatar's wish list; completed by the world service.
class EditWishListOperation : public WorldOperation {
public:
    using Result = std::function<void(std::int32_t& status)>;
    EditWishListOperation(bool add, std::int32_t idAvatar, std::int32_t idItem);
    void finish() override {
        if (m_result) m_result(m_status);
    }
    Result m_result;
    std::int32_t m_idItem;
    bool m_add;
};

class GetStocksForItemsOperation : public WorldOperation {
public:
    using Result = std::function<void(std::int32_t& status, std::list<FKWItem>& items)>;
    explicit GetStocksForItemsOperation(const std::list<FKWItem>& items);
    void onRequestDone(WorldRequest& request) override;
    void finish() override {
        if (m_result) m_result(m_status, m_items);
    }
    std::list<FKWItem> m_items;
    Result m_result;
};

// A store page: the web list, then each item completed from the cache or, on a miss, the web.
class GetStoreItemsOperation : public WorldOperation {
public:
    using Result = std::function<void(std::int32_t& status, std::list<FKWItem>& items, std::int32_t total)>;
    explicit GetStoreItemsOperation(const StoreItemsFilter& filter);
    void onRequestDone(WorldRequest& request) override;
    void finish() override {
        if (m_result) m_result(m_status, m_items, m_totalResults);
    }
    Result m_result;
    std::list<FKWItem> m_items;
    std::int32_t m_totalResults = 0;

private:
    std::int32_t m_step = 0;
};

class GetRandomFeaturedItemOperation : public WorldOperation {
public:
    using Result = std::function<void(std::int32_t& status, FKWItem& item)>;
    GetRandomFeaturedItemOperation(std::int32_t idGame, std::int32_t idSex, std::int32_t idSilhouette,
                                   std::int32_t lastIdItem);
    void onRequestDone(WorldRequest& request) override;
    void finish() override {
        if (m_result) m_result(m_status, m_item);
    }
    Result m_result;
    FKWItem m_item;
};

// Friends and inbox

class GetFriendListOperation : public WorldOperation {
public:
    using Result = std::function<void(std::int32_t status, std::vector<FKWFriend>& users, std::int32_t total)>;
    GetFriendListOperation(std::int32_t idUserTarget, std::int32_t index, std::int32_t perPage);
    void onRequestDone(WorldRequest& request) override;
    void finish() override {
        if (m_result) m_result(m_status, m_users, m_totalCount);
    }
    std::vector<FKWFriend> m_users;
    std::int32_t m_totalCount = 0;
    Result m_result;
};

// The answer to an invitation; the caller learns the status only.
class ConfirmFriendshipOperation : public WorldOperation {
public:
    using Result = std::function<void(std::int32_t& status)>;
    explicit ConfirmFriendshipOperation(std::int32_t idUserFrom);
    void finish() override {
        if (m_result) m_result(m_status);
    }
    Result m_result;
};

class CancelFriendshipOperation : public WorldOperation {
public:
    using Result = std::function<void(std::int32_t& status)>;
    explicit CancelFriendshipOperation(std::int32_t idUserFrom);
    void finish() override {
        if (m_result) m_result(m_status);
    }
    Result m_result;
};

struct FKWInboxPage {
    bool unreadOnly = false;
    std::int32_t totalCount = 0;
};

class GetInboxListOperation : public WorldOperation {
public:
    using Result = std::function<void(std::int32_t status, FKWInboxPage& page, std::list<FKWInboxEntry>& entries)>;
    GetInboxListOperation(bool unreadOnly, std::int32_t index, std::int32_t perPage);
    void onRequestDone(WorldRequest& request) override;
    void finish() override {
        if (m_result) m_result(m_status, m_page, m_entries);
    }
    FKWInboxPage m_page;
    std::list<FKWInboxEntry> m_entries;
    Result m_result;
};

class GetInboxMessageOperation : public CopyResultOperation<DimInboxGetStaticInfosRequest, FKWInboxMessage> {
public:
    explicit GetInboxMessageOperation(std::int32_t idMessage);

private:
    void copy(DimInboxGetStaticInfosRequest& request) override;
};

class GetInboxTemplateOperation : public CopyResultOperation<DimInboxGetTemplateRequest, FKWInboxTemplate> {
public:
    explicit GetInboxTemplateOperation(std::int32_t idMessageType);
    std::int32_t m_idMessageType;

private:
    void copy(DimInboxGetTemplateRequest& request) override;
};

// Milestones and games

// Per milestone category of the game (at most 10): its description, its milestone count and
// how many of them the user completed (from the local tables).
class GetMilestoneCategorySummaryOperation : public WorldOperation {
public:
    using Result = std::function<void(std::int32_t status, std::vector<FKWMilestoneCategorySummary>& summaries)>;
    GetMilestoneCategorySummaryOperation(std::int32_t idGame, std::int32_t idUser);
    void onRequestDone(WorldRequest& request) override;
    void finish() override {
        if (m_result) m_result(m_status, m_summaries);
    }
    std::int32_t m_idUser, m_idGame;
    Result m_result;
    std::vector<FKWMilestoneCategorySummary> m_summaries;

private:
    std::int32_t m_step = 0;
};

class GetUserMilestonesOperation : public WorldOperation {
public:
    using Result = std::function<void(std::int32_t status, std::list<MilestoneStateEntry>& milestones)>;
    GetUserMilestonesOperation(std::int32_t idGame, std::int32_t idCategory, std::int32_t idUser, std::int32_t limit,
                               std::int32_t offset);
    void finish() override {
        if (m_result) m_result(m_status, m_milestones);
    }
    std::list<MilestoneStateEntry> m_milestones;
    Result m_result;
};

class GetMilestonePointsOperation : public CopyResultOperation<DimMilestoneGetPointsTotalRequest, FKWScore> {
public:
    GetMilestonePointsOperation(std::int32_t idGame, std::int32_t idUserTarget);

private:
    void copy(DimMilestoneGetPointsTotalRequest& request) override { m_value.points = request.m_answer.points; }
};

class GetMilestoneGroupOperation : public CopyResultOperation<DimMilestoneGetGroupStringRequest, FKWMilestoneGroup> {
public:
    GetMilestoneGroupOperation(std::int32_t idGame, std::int32_t idUserTarget);

private:
    void copy(DimMilestoneGetGroupStringRequest& request) override;
    std::int32_t m_idGame, m_idUserTarget;
};

class GetMilestoneSummaryStaticInfoOperation
    : public CopyResultOperation<DimMilestoneGetSummaryStaticInfoRequest, FKWMilestoneCategory> {
public:
    GetMilestoneSummaryStaticInfoOperation(std::int32_t idGame, std::int32_t idCategory);

private:
    void copy(DimMilestoneGetSummaryStaticInfoRequest& request) override { m_value = request.m_answer; }
};

class GetMilestoneSummaryDynamicInfoOperation
    : public CopyResultOperation<DimMilestoneGetSummaryDynamicInfoRequest, FKWMilestoneCount> {
public:
    GetMilestoneSummaryDynamicInfoOperation(std::int32_t idGame, std::int32_t idCategory, std::int32_t idUserTarget);

private:
    void copy(DimMilestoneGetSummaryDynamicInfoRequest& request) override { m_value = request.m_answer; }
};

class GetMilestoneStaticInfoOperation : public CopyResultOperation<DimMilestonesGetAllStaticInfoRequest, FKWMilestone> {
public:
    explicit GetMilestoneStaticInfoOperation(std::int32_t idMilestone);

private:
    void copy(DimMilestonesGetAllStaticInfoRequest& request) override { m_value = request.m_answer; }
};

class GetMilestoneDynamicInfoOperation
    : public CopyResultOperation<DimMilestonesGetAllDynamicInfoRequest, FKWMilestoneStatus> {
public:
    GetMilestoneDynamicInfoOperation(std::int32_t idMilestone, std::int32_t idUserTarget);

private:
    void copy(DimMilestonesGetAllDynamicInfoRequest& request) override { m_value = request.m_answer; }
};

class GetInterGamesSummaryOperation
    : public CopyResultOperation<DimMilestoneGetInterGamesSummaryIDRequest, std::vector<FKWGame>> {
public:
    explicit GetInterGamesSummaryOperation(std::int32_t idUserTarget);

private:
    void copy(DimMilestoneGetInterGamesSummaryIDRequest& request) override { m_value = request.m_games; }
};

class GetGameInfoOperation : public CopyResultOperation<DimGamesGetStaticInfosRequest, FKWGameInfo> {
public:
    explicit GetGameInfoOperation(std::int32_t idGame);

private:
    void copy(DimGamesGetStaticInfosRequest& request) override { m_value = request.m_answer; }
};
