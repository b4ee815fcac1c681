// The milestones' and games' web methods: points, groups, counts, category summaries, one
// milestone's fields and state, credit claims and game descriptions.
//
// Threads: as every request (WorldRequest.h).
#pragma once

#include "World/Records/FKavroWorldGlobals.h"
#include "World/Requests/WorldRequest.h"

#include <vector>

// The answer is one FKWScore for a user in one game, so both ids are needed.
class DimMilestoneGetPointsTotalRequest : public WorldAnswerRequest<FKWScore> {
public:
    DimMilestoneGetPointsTotalRequest(WorldOperation* owner, std::int32_t idGame, std::int32_t idUserTarget);
};

class DimMilestoneGetGroupStringRequest : public WorldAnswerRequest<FKWMilestoneGroup> {
public:
    DimMilestoneGetGroupStringRequest(WorldOperation* owner, std::int32_t idGame, std::int32_t idUserTarget);
};

// The answer is a bare number, not a record, hence the plain integer as template argument.
class DimMilestonesGetCountRequest : public WorldAnswerRequest<std::int32_t> {
public:
    DimMilestonesGetCountRequest(WorldOperation* owner, std::int32_t idUserTarget, std::int32_t idGame);
};

// The half of a category summary that is the same for every user: it takes no user id, so one
// answer can serve them all.
class DimMilestoneGetSummaryStaticInfoRequest : public WorldAnswerRequest<FKWMilestoneCategory> {
public:
    DimMilestoneGetSummaryStaticInfoRequest(WorldOperation* owner, std::int32_t idGame, std::int32_t idCategory);
};

// The other half of the summary, which depends on the user. It must be asked again for another
// user, even in the same game and category.
class DimMilestoneGetSummaryDynamicInfoRequest : public WorldAnswerRequest<FKWMilestoneCount> {
public:
    DimMilestoneGetSummaryDynamicInfoRequest(WorldOperation* owner, std::int32_t idGame, std::int32_t idCategory,
                                             std::int32_t idUserTarget);
};

// Despite "All" in the name, it takes one milestone id and yields one FKWMilestone.
class DimMilestonesGetAllStaticInfoRequest : public WorldAnswerRequest<FKWMilestone> {
public:
    DimMilestonesGetAllStaticInfoRequest(WorldOperation* owner, std::int32_t idMilestone);
};

// The user's state in that one milestone, kept apart from its fixed fields.
class DimMilestonesGetAllDynamicInfoRequest : public WorldAnswerRequest<FKWMilestoneStatus> {
public:
    DimMilestonesGetAllDynamicInfoRequest(WorldOperation* owner, std::int32_t idMilestone, std::int32_t idUserTarget);
};

class DimMilestonesClaimCreditsRequest : public WorldAnswerRequest<std::int32_t> {
public:
    DimMilestonesClaimCreditsRequest(WorldOperation* owner, std::int32_t idMilestone);
};

// Spans the games, so it takes a user but no game id.
class DimMilestoneGetInterGamesSummaryIDRequest : public WorldWebRequest {
public:
    DimMilestoneGetInterGamesSummaryIDRequest(WorldOperation* owner, std::int32_t idUserTarget);
    void parseAnswer(FSerializer& reader) override;
    // Lives in the request: copy or move it out before the operation drops the request from its
    // queue.
    std::vector<FKWGame> m_games;
};

class DimGamesGetStaticInfosRequest : public WorldAnswerRequest<FKWGameInfo> {
public:
    DimGamesGetStaticInfosRequest(WorldOperation* owner, std::int32_t idGame);
};
