/*
 * Builds the web calls about milestones and games. Each constructor names the remote method and
 * adds its id parameters; the answer is then read by the base class or, for the list of games, by
 * parseAnswer. An answer request also gives its base the key of the answer, such as "score". The
 * method, parameter and key strings are shared with the service and must match it letter for
 * letter. The operation's queue holds the request, so an operation reads the answer in
 * onRequestDone before the base pops the request.
 */
#include "World/Requests/MilestoneRequests.h"

#include "Utilities/FSerializer.h"
#include "World/Database/WorldResultSet.h"

DimMilestoneGetPointsTotalRequest::DimMilestoneGetPointsTotalRequest(WorldOperation* owner, std::int32_t idGame,
                                                                     std::int32_t idUserTarget)
    : WorldAnswerRequest(u"dim_milestone_getPointsTotal", owner, "score") {
    addParameter(u"id_game", idGame);
    addParameter(u"id_user_target", idUserTarget);
}

// The answer key is "groupe", with a final e, although the class and the method say group.
// Changing it to match them would make the request look for a different key.
DimMilestoneGetGroupStringRequest::DimMilestoneGetGroupStringRequest(WorldOperation* owner, std::int32_t idGame,
                                                                     std::int32_t idUserTarget)
    : WorldAnswerRequest(u"dim_milestone_getGroupString", owner, "groupe") {
    addParameter(u"id_game", idGame);
    addParameter(u"id_user_target", idUserTarget);
}

// Takes the user before the game, the reverse of the two requests above. Both are std::int32_t, so
// a call with them swapped still compiles and asks about the wrong user and game.
DimMilestonesGetCountRequest::DimMilestonesGetCountRequest(WorldOperation* owner, std::int32_t idUserTarget,
                                                           std::int32_t idGame)
    : WorldAnswerRequest(u"dim_milestones_getCount", owner, "countUnCached") {
    addParameter(u"id_user_target", idUserTarget);
    addParameter(u"id_game", idGame);
}

DimMilestoneGetSummaryStaticInfoRequest::DimMilestoneGetSummaryStaticInfoRequest(WorldOperation* owner,
                                                                                 std::int32_t idGame,
                                                                                 std::int32_t idCategory)
    : WorldAnswerRequest(u"dim_milestone_getSummary_StaticInfo", owner, "category") {
    addParameter(u"id_game", idGame);
    addParameter(u"id_milestone_category", idCategory);
}

// Uses the same answer key, "category", as the static request; only the method name and the
// template argument of the base tell the two answers apart.
DimMilestoneGetSummaryDynamicInfoRequest::DimMilestoneGetSummaryDynamicInfoRequest(WorldOperation* owner,
                                                                                   std::int32_t idGame,
                                                                                   std::int32_t idCategory,
                                                                                   std::int32_t idUserTarget)
    : WorldAnswerRequest(u"dim_milestone_getSummary_DynamicInfo", owner, "category") {
    addParameter(u"id_game", idGame);
    addParameter(u"id_milestone_category", idCategory);
    addParameter(u"id_user_target", idUserTarget);
}

DimMilestonesGetAllStaticInfoRequest::DimMilestonesGetAllStaticInfoRequest(WorldOperation* owner,
                                                                           std::int32_t idMilestone)
    : WorldAnswerRequest(u"dim_milestones_getAll_StaticInfo", owner, "milestone") {
    addParameter(u"id_milestone", idMilestone);
}

DimMilestonesGetAllDynamicInfoRequest::DimMilestonesGetAllDynamicInfoRequest(WorldOperation* owner,
                                                                             std::int32_t idMilestone,
                                                                             std::int32_t idUserTarget)
    : WorldAnswerRequest(u"dim_milestones_getAll_DynamicInfo", owner, "milestone") {
    addParameter(u"id_milestone", idMilestone);
    addParameter(u"id_user_target", idUserTarget);
}

// Sends no user id, unlike the state request above. The extra -1 for the base is the value the
// records of this library give an id that is not set.
DimMilestonesClaimCreditsRequest::DimMilestonesClaimCreditsRequest(WorldOperation* owner, std::int32_t idMilestone)
    : WorldAnswerRequest(u"dim_milestones_claimCredits", owner, "id_milestone", -1) {
    addParameter(u"id_milestone", idMilestone);
}

DimMilestoneGetInterGamesSummaryIDRequest::DimMilestoneGetInterGamesSummaryIDRequest(WorldOperation* owner,
                                                                                     std::int32_t idUserTarget)
    : WorldWebRequest(u"dim_milestone_getInterGamesSummary_ID", owner, k_get, true) {
    addParameter(u"id_user_target", idUserTarget);
}

// The answer is a list rather than one keyed value, so this request reads it itself into m_games.
void DimMilestoneGetInterGamesSummaryIDRequest::parseAnswer(FSerializer& reader) { serializeGameList(reader, m_games); }

DimGamesGetStaticInfosRequest::DimGamesGetStaticInfosRequest(WorldOperation* owner, std::int32_t idGame)
    : WorldAnswerRequest(u"dim_games_getStaticInfos", owner, "game") {
    addParameter(u"id_game", idGame);
}
