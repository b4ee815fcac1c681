/*
 * Builds the operations for the session, accounts, avatars, the store, friends, the inbox and
 * milestones. An operation queues its first request in its constructor, or in a static factory
 * where one class serves several calls. When a request ends, an onRequestDone here casts it to the
 * type it expects, takes over the answer if it succeeded, and then passes the request to
 * WorldOperation::onRequestDone. Other operations give the request a member to fill, or take the
 * answer in copy. The store page and the milestone categories need a second round, queued before
 * the base class gets its turn.
 */
#include "World/Operations/WorldAccountOperations.h"

#include "World/Requests/AccountRequests.h"
#include "World/Requests/AvatarRequests.h"
#include "World/Requests/FriendshipRequests.h"
#include "World/Requests/InboxRequests.h"
#include "World/Requests/ItemRequests.h"
#include "World/Requests/LoginRequests.h"
#include "World/Requests/MilestoneQueries.h"
#include "World/Requests/MilestoneRequests.h"
#include "World/Requests/StoreRequests.h"
#include "World/Requests/WishListRequests.h"

#include <algorithm>

// Generic operations

RunRequestOperation* RunRequestOperation::logout() {
    // The request needs the operation's address, so the object is made first and its request
    // queued afterwards. The caller takes over the bare pointer. No answer data is read here,
    // which lets quite different requests share this class.
    auto* operation = new RunRequestOperation;
    operation->queue(new DimLoginLogoutRequest(operation));
    return operation;
}

RunRequestOperation* RunRequestOperation::setInboxRead(std::int32_t idMessage) {
    auto* operation = new RunRequestOperation;
    operation->queue(new DimInboxSetReadRequest(operation, idMessage));
    return operation;
}

RunRequestOperation* RunRequestOperation::requestFriendship(std::int32_t idUserTarget) {
    auto* operation = new RunRequestOperation;
    operation->queue(new DimFriendshipRequestRequest(operation, idUserTarget));
    return operation;
}

GetCountOperation* GetCountOperation::creditsLeft() {
    // The factories of this class differ only in their request. Each answer is a single integer,
    // which onRequestDone reads without knowing the request's own type.
    auto* operation = new GetCountOperation;
    operation->queue(new DimAccountsGetCreditsLeftRequest(operation));
    return operation;
}

GetCountOperation* GetCountOperation::inboxCount() {
    auto* operation = new GetCountOperation;
    operation->queue(new DimInboxCountRequest(operation));
    return operation;
}

GetCountOperation* GetCountOperation::milestoneCount(std::int32_t idUserTarget, std::int32_t idGame) {
    // User first, then game, while GetMilestonePointsOperation and
    // GetMilestoneCategorySummaryOperation take the game first. Both are plain integers, so
    // swapped arguments would compile.
    auto* operation = new GetCountOperation;
    operation->queue(new DimMilestonesGetCountRequest(operation, idUserTarget, idGame));
    return operation;
}

// The cast goes to the common base of requests with an integer answer, not to one particular
// request. A new factory needs no change here as long as its request derives from
// WorldAnswerRequest<std::int32_t>; with another type the cast gives null and the count keeps its
// value.
void GetCountOperation::onRequestDone(WorldRequest& request) {
    // A failed answer may have been read halfway: the count stays 0.
    if (request.succeeded()) {
        if (auto* answer = dynamic_cast<WorldAnswerRequest<std::int32_t>*>(&request)) m_count = answer->m_answer;
    }
    WorldOperation::onRequestDone(request);
}

GetIntegerOperation* GetIntegerOperation::countFriends(std::int32_t idUserTarget) {
    auto* operation = new GetIntegerOperation;
    operation->queue(new DimFriendshipCountRequest(operation, idUserTarget));
    return operation;
}

GetIntegerOperation* GetIntegerOperation::claimMilestoneCredits(std::int32_t idMilestone) {
    auto* operation = new GetIntegerOperation;
    operation->queue(new DimMilestonesClaimCreditsRequest(operation, idMilestone));
    return operation;
}

// Works as in GetCountOperation, with m_value in place of the count: a failed friend count or
// credit claim leaves the value it started with.
void GetIntegerOperation::onRequestDone(WorldRequest& request) {
    if (request.succeeded()) {
        if (auto* answer = dynamic_cast<WorldAnswerRequest<std::int32_t>*>(&request)) m_value = answer->m_answer;
    }
    WorldOperation::onRequestDone(request);
}

// Account and session

LoginOperation::LoginOperation(const FString& login, const FString& password, const FString& version,
                               std::int32_t idGame) {
    queue(new DimLoginLoginRequest(this, login, password, version, idGame));
}

void LoginOperation::onRequestDone(WorldRequest& request) {
    // The user id, the session id and the two extras are taken together and only on success, so a
    // refused login leaves all four as they were.
    if (auto* login = dynamic_cast<DimLoginLoginRequest*>(&request); login && request.succeeded()) {
        m_idUser = login->m_idUser;
        m_sessionId = login->m_sessionId;
        m_firstExtra = login->m_firstExtra;
        m_secondExtra = login->m_secondExtra;
    }
    WorldOperation::onRequestDone(request);
}

CreateAccountOperation::CreateAccountOperation(const FKWAccount& account) : m_account(account) {
    // The request is given m_account, not the parameter: the member lives as long as the
    // operation, while the caller's object need not.
    queue(new DimAccountsCreateRequest(this, m_account));
}

void CreateAccountOperation::onRequestDone(WorldRequest& request) {
    // On success the request's account replaces the one passed in, so that whatever the answer
    // changed in it becomes part of the result.
    if (auto* create = dynamic_cast<DimAccountsCreateRequest*>(&request); create && request.succeeded())
        m_account = create->m_account;
    WorldOperation::onRequestDone(request);
}

UpdateAccountOperation::UpdateAccountOperation(const FKWAccount& account, const FString& currentPassword)
    : m_account(account) {
    // The password goes on to the request and is not stored in the operation here.
    queue(new DimAccountsUpdateRequest(this, m_account, currentPassword));
}

GetAccountInfosOperation::GetAccountInfosOperation(std::int32_t idUser) {
    // The request receives m_account as the place for its answer, so no copying step follows in
    // this file.
    queue(new DimAccountsGetInfosForUserRequest(this, m_account, idUser));
}

// Takes no id because it asks for the account of the session itself. The profile load uses this
// form for the player's own profile and the other one for anybody else.
GetAccountInfosOperation::GetAccountInfosOperation() { queue(new DimAccountsGetMyInfosRequest(this, m_account)); }

SearchAccountsOperation::SearchAccountsOperation(const FString& text, std::int32_t method, std::int32_t index,
                                                 std::int32_t perPage) {
    queue(new DimAccountsSearchRequest(this, text, method, index, perPage));
}

SearchAccountsOperation::SearchAccountsOperation(std::int32_t index, std::int32_t perPage) {
    // Uses the same request class as the text search, only with fewer arguments, so one
    // onRequestDone serves both kinds of search.
    queue(new DimAccountsSearchRequest(this, index, perPage));
}

void SearchAccountsOperation::onRequestDone(WorldRequest& request) {
    if (auto* search = dynamic_cast<DimAccountsSearchRequest*>(&request); search && request.succeeded()) {
        m_users = search->m_users;
        // The total is kept beside the users because perPage limits how many of them one answer
        // brings.
        m_totalCount = search->m_totalCount;
    }
    WorldOperation::onRequestDone(request);
}

// Avatar, inventory and store

namespace {
// Sent as id_type_provenance; which one applies depends on whose profile is on view at the
// purchase.
constexpr std::int32_t k_boughtFromOwnProfile = 1;
constexpr std::int32_t k_boughtFromAnotherProfile = 3;
}  // namespace

BuyItemOperation::BuyItemOperation(const FKWItem& item, std::int32_t idAvatar,
                                   const std::list<std::int32_t>& paletteIds, std::int32_t qty,
                                   std::int32_t idMessageTemplate, bool viewingOwnProfile)
    : m_item(item), m_idAvatar(idAvatar) {
    // The origin is written into the operation's own copy before the request is built from it, so
    // the caller's item stays untouched. A purchase made while viewing one's own profile carries
    // 1, one made from another profile 3.
    m_item.provenance.id_provenance_relatif = idAvatar;
    m_item.provenance.id_type_provenance = viewingOwnProfile ? k_boughtFromOwnProfile : k_boughtFromAnotherProfile;
    queue(new DimItemsBuyItemRequest(this, m_item, idAvatar, qty, idMessageTemplate, paletteIds));
}

GetAvatarOperation::GetAvatarOperation(std::int32_t idAvatar) {
    queue(new DimAvatarsGetAvatarRequest(this, idAvatar, m_avatar));
}

// The avatar goes straight to the request by non-const reference. Unlike the account operations,
// neither factory keeps a copy of it in the operation.
SaveAvatarOperation* SaveAvatarOperation::create(FKWAvatar& avatar, std::int32_t idGame) {
    auto* operation = new SaveAvatarOperation;
    operation->queue(new DimAvatarsCreateRequest(operation, avatar, idGame));
    return operation;
}

SaveAvatarOperation* SaveAvatarOperation::update(FKWAvatar& avatar) {
    auto* operation = new SaveAvatarOperation;
    operation->queue(new DimAvatarsUpdateRequest(operation, avatar));
    return operation;
}

// An update ends here too, but its request fails the cast, so m_createdAvatarId changes only after
// a successful creation.
void SaveAvatarOperation::onRequestDone(WorldRequest& request) {
    if (auto* create = dynamic_cast<DimAvatarsCreateRequest*>(&request); create && request.succeeded())
        m_createdAvatarId = create->m_answer;
    WorldOperation::onRequestDone(request);
}

GetRandomItemsForAvatarOperation::GetRandomItemsForAvatarOperation(std::int32_t idSex, std::int32_t qty) {
    queue(new DimItemsGetRandomItemsForAvatarRequest(this, idSex, qty));
}

void GetRandomItemsForAvatarOperation::onRequestDone(WorldRequest& request) {
    if (auto* random = dynamic_cast<DimItemsGetRandomItemsForAvatarRequest*>(&request); random && request.succeeded())
        m_avatars = random->m_avatars;
    WorldOperation::onRequestDone(request);
}

// Both kinds fill the same m_items, so the rest of the class need not tell them apart. Any kind
// other than k_inventory is treated as the wish list.
GetAvatarItemsOperation::GetAvatarItemsOperation(Kind kind, std::int32_t idAvatar) : m_idAvatar(idAvatar) {
    if (kind == k_inventory) queue(new DimAvatarsGetItemInventoryRequest(this, idAvatar, m_items));
    else queue(new RelAvatarItemGetWishListRequest(this, idAvatar, m_items));
}

// The flag picks the request here, once. It is kept with the item id so that the operation can
// still tell afterwards which edit it made.
EditWishListOperation::EditWishListOperation(bool add, std::int32_t idAvatar, std::int32_t idItem)
    : m_idItem(idItem), m_add(add) {
    if (add) queue(new RelAvatarItemAddToWishListRequest(this, idAvatar, idItem));
    else queue(new RelAvatarItemRemoveFromWishListRequest(this, idAvatar, idItem));
}

// The list is copied because onRequestDone writes the quantities back into it.
GetStocksForItemsOperation::GetStocksForItemsOperation(const std::list<FKWItem>& items) : m_items(items) {
    queue(new DimInventoryGetStocksForItemsRequest(this, m_items));
}

void GetStocksForItemsOperation::onRequestDone(WorldRequest& request) {
    // The request holds the asked items in order, each with the quantity the answer gave it.
    if (auto* stocks = dynamic_cast<DimInventoryGetStocksForItemsRequest*>(&request); stocks && request.succeeded()) {
        // Paired by position, not by id, so an item asked for twice gets the quantity of its own
        // place: items 7, 9, 7 answered with 2, 0, 5 end up with exactly those. The loop stops at
        // the end of the shorter list, and items beyond it keep the quantity they came with.
        auto answered = stocks->m_items.begin();
        for (auto item = m_items.begin(); item != m_items.end() && answered != stocks->m_items.end();
             ++item, ++answered)
            item->qty = answered->qty;
    }
    WorldOperation::onRequestDone(request);
}

GetStoreItemsOperation::GetStoreItemsOperation(const StoreItemsFilter& filter) {
    queue(new DimStoresGetItemsListRequest(this, filter, m_items));
}

// Works in two rounds. At m_step 0 it waits for the page, whose success queues one ItemQuery per
// item; after that, each failed lookup is followed by a DimItemsGetItemRequest. A page of 20 items
// with 3 failed lookups takes 1 + 20 + 3 = 24 requests. A failed page queues nothing.
void GetStoreItemsOperation::onRequestDone(WorldRequest& request) {
    if (m_step == 0) {
        if (auto* page = dynamic_cast<DimStoresGetItemsListRequest*>(&request); page && request.succeeded()) {
            m_totalResults = page->m_totalResults;
            // Set before the lookups are queued, so that their answers take the other branch.
            m_step = 1;
            // A lookup writes into the list entry it is given, as nothing here copies an item
            // back. The entries must therefore stay where they are until the operation ends:
            // m_items may not be refilled or reordered meanwhile.
            for (FKWItem& item : m_items) queue(new ItemQuery(this, item, item.id_item));
        }
    } else if (auto* lookup = dynamic_cast<ItemQuery*>(&request); lookup && !request.succeeded()) {
        // Fills the same entry the lookup was meant for. This request is not an ItemQuery, so if
        // it fails as well the cast gives null and no further attempt follows.
        queue(new DimItemsGetItemRequest(this, lookup->target(), lookup->target().id_item));
    }
    WorldOperation::onRequestDone(request);
}

GetRandomFeaturedItemOperation::GetRandomFeaturedItemOperation(std::int32_t idGame, std::int32_t idSex,
                                                               std::int32_t idSilhouette, std::int32_t lastIdItem) {
    queue(new DimItemsGetRandomFeaturedItemRequest(this, idGame, idSex, idSilhouette, lastIdItem));
}

void GetRandomFeaturedItemOperation::onRequestDone(WorldRequest& request) {
    if (auto* featured = dynamic_cast<DimItemsGetRandomFeaturedItemRequest*>(&request);
        featured && request.succeeded()) {
        // Only these four fields are taken over; the rest of m_item stays as it was constructed.
        m_item.id_item_category = featured->m_item.id_item_category;
        m_item.id_item = featured->m_item.id_item;
        m_item.list_id_palettes = featured->m_item.list_id_palettes;
        m_item.list_resources = featured->m_item.list_resources;
    }
    WorldOperation::onRequestDone(request);
}

// Friends and inbox

GetFriendListOperation::GetFriendListOperation(std::int32_t idUserTarget, std::int32_t index, std::int32_t perPage) {
    queue(new DimFriendshipGetListRequest(this, idUserTarget, index, perPage));
}

void GetFriendListOperation::onRequestDone(WorldRequest& request) {
    if (auto* list = dynamic_cast<DimFriendshipGetListRequest*>(&request); list && request.succeeded()) {
        m_users = list->m_users;
        m_totalCount = list->m_totalCount;
    }
    WorldOperation::onRequestDone(request);
}

ConfirmFriendshipOperation::ConfirmFriendshipOperation(std::int32_t idUserFrom) {
    queue(new DimFriendshipConfirmRequest(this, idUserFrom));
}

CancelFriendshipOperation::CancelFriendshipOperation(std::int32_t idUserFrom) {
    queue(new DimFriendshipCancelRequest(this, idUserFrom));
}

GetInboxListOperation::GetInboxListOperation(bool unreadOnly, std::int32_t index, std::int32_t perPage) {
    // Taken from the argument, since the answer handled below supplies only the entries and the
    // total.
    m_page.unreadOnly = unreadOnly;
    queue(new DimInboxGetListIDRequest(this, unreadOnly, index, perPage));
}

void GetInboxListOperation::onRequestDone(WorldRequest& request) {
    if (auto* list = dynamic_cast<DimInboxGetListIDRequest*>(&request); list && request.succeeded()) {
        m_entries = list->m_entries;
        m_page.totalCount = list->m_totalCount;
    }
    WorldOperation::onRequestDone(request);
}

GetInboxMessageOperation::GetInboxMessageOperation(std::int32_t idMessage) {
    // Set in advance, so that the value names its message before any answer has arrived.
    m_value.id_inbox_message = idMessage;
    queue(new DimInboxGetStaticInfosRequest(this, idMessage));
}

// Replaces the whole value, including the id set by the constructor.
void GetInboxMessageOperation::copy(DimInboxGetStaticInfosRequest& request) { m_value = request.m_answer; }

GetInboxTemplateOperation::GetInboxTemplateOperation(std::int32_t idMessageType) : m_idMessageType(idMessageType) {
    m_value.id = idMessageType;
    queue(new DimInboxGetTemplateRequest(this, idMessageType));
}

void GetInboxTemplateOperation::copy(DimInboxGetTemplateRequest& request) {
    // Only the text is taken over: assigning the whole answer would also overwrite the id set by
    // the constructor.
    m_value.default_message = request.m_answer.default_message;
}

// Milestones and games

GetMilestoneCategorySummaryOperation::GetMilestoneCategorySummaryOperation(std::int32_t idGame, std::int32_t idUser)
    : m_idUser(idUser), m_idGame(idGame) {
    // This first query asks by game alone. The user is kept in m_idUser for the counts of the
    // second round.
    queue(new MilestoneCategorySummaryQuery(this, idGame));
}

// The first answer creates one summary per category, and the second round fills in the completed
// counts. Four categories make 1 + 4 = 5 queries. If the first query fails, no count is queued and
// no summary is made.
void GetMilestoneCategorySummaryOperation::onRequestDone(WorldRequest& request) {
    if (m_step == 0) {
        if (auto* categories = dynamic_cast<MilestoneCategorySummaryQuery*>(&request);
            categories && request.succeeded()) {
            m_step = 1;
            for (const MilestoneCategorySummaryQuery::Row& row : categories->m_rows) {
                // The reference is used only within this pass, as adding the next summary may move
                // the earlier ones. The count query is given ids instead of the summary itself, so
                // it does not depend on where the summary lies.
                FKWMilestoneCategorySummary& summary = m_summaries.emplace_back();
                summary.category = row.category;
                summary.description = row.description;
                summary.milestoneCount = row.milestoneCount;
                summary.id_game = row.id_game;
                summary.id_user = m_idUser;
                queue(new MilestoneCountQuery(this, row.id_game, row.category.id_milestone_category, m_idUser));
            }
        }
    } else if (auto* count = dynamic_cast<MilestoneCountQuery*>(&request); count && request.succeeded()) {
        // A failed count leaves the category's completed count at 0.
        const auto summary =
            std::find_if(m_summaries.begin(), m_summaries.end(), [&](const FKWMilestoneCategorySummary& s) {
                // Matched by ids, so the counts may arrive in any order. The game is compared as
                // well, which keeps equal category ids of two games apart.
                return s.category.id_milestone_category == count->m_idCategory && s.id_game == count->m_idGame;
            });
        if (summary != m_summaries.end()) summary->completedCount = count->m_count;
    }
    WorldOperation::onRequestDone(request);
}

GetUserMilestonesOperation::GetUserMilestonesOperation(std::int32_t idGame, std::int32_t idCategory,
                                                       std::int32_t idUser, std::int32_t limit, std::int32_t offset) {
    // The query takes the offset before the limit, the reverse of this constructor. Both are
    // integers, so a mix-up would compile and ask for the wrong rows.
    queue(new MilestoneStatusQuery(this, idGame, idCategory, offset, limit, idUser, m_milestones));
}

GetMilestonePointsOperation::GetMilestonePointsOperation(std::int32_t idGame, std::int32_t idUserTarget) {
    // The pair holds the game first and the user second, and is set before any answer arrives.
    m_value.first = idGame;
    m_value.second = idUserTarget;
    queue(new DimMilestoneGetPointsTotalRequest(this, idGame, idUserTarget));
}

GetMilestoneGroupOperation::GetMilestoneGroupOperation(std::int32_t idGame, std::int32_t idUserTarget)
    : m_idGame(idGame), m_idUserTarget(idUserTarget) {
    queue(new DimMilestoneGetGroupStringRequest(this, idGame, idUserTarget));
}

void GetMilestoneGroupOperation::copy(DimMilestoneGetGroupStringRequest& request) {
    // The assignment overwrites the whole value, so the ids have to be written after it. They are
    // the ones that were asked for, kept since construction.
    m_value = request.m_answer;
    m_value.id_game = m_idGame;
    m_value.id_user = m_idUserTarget;
}

GetMilestoneSummaryStaticInfoOperation::GetMilestoneSummaryStaticInfoOperation(std::int32_t idGame,
                                                                               std::int32_t idCategory) {
    queue(new DimMilestoneGetSummaryStaticInfoRequest(this, idGame, idCategory));
}

GetMilestoneSummaryDynamicInfoOperation::GetMilestoneSummaryDynamicInfoOperation(std::int32_t idGame,
                                                                                 std::int32_t idCategory,
                                                                                 std::int32_t idUserTarget) {
    // Three integers in a row, in the order game, category, user; the static counterpart above
    // takes no user.
    queue(new DimMilestoneGetSummaryDynamicInfoRequest(this, idGame, idCategory, idUserTarget));
}

GetMilestoneStaticInfoOperation::GetMilestoneStaticInfoOperation(std::int32_t idMilestone) {
    queue(new DimMilestonesGetAllStaticInfoRequest(this, idMilestone));
}

GetMilestoneDynamicInfoOperation::GetMilestoneDynamicInfoOperation(std::int32_t idMilestone,
                                                                   std::int32_t idUserTarget) {
    // The milestone comes before the user here. The static request above is given the milestone
    // alone, so it cannot be asked on behalf of a particular user.
    queue(new DimMilestonesGetAllDynamicInfoRequest(this, idMilestone, idUserTarget));
}

GetInterGamesSummaryOperation::GetInterGamesSummaryOperation(std::int32_t idUserTarget) {
    queue(new DimMilestoneGetInterGamesSummaryIDRequest(this, idUserTarget));
}

GetGameInfoOperation::GetGameInfoOperation(std::int32_t idGame) {
    queue(new DimGamesGetStaticInfosRequest(this, idGame));
}
