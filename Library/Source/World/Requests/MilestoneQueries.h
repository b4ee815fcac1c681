// The local reads of the milestone tables that the template database fills.
//
// Threads: as every request (WorldRequest.h).
#pragma once

#include "World/Records/FKavroWorldGlobals.h"
#include "World/Requests/WorldRequest.h"

#include <list>
#include <vector>

// Per category of the game (at most 10): the category, its description, its milestone count and
// the game (rows required).
class MilestoneCategorySummaryQuery : public WorldDbQuery {
public:
    struct Row {
        FKWMilestoneCategoryRef category;
        std::int32_t description = -1, milestoneCount = 0, id_game = -1;
    };
    MilestoneCategorySummaryQuery(WorldOperation* owner, std::int32_t idGame);
    void onRows(FSharedPtr<WorldResultSet>& rows, std::int32_t tag) override;
    std::vector<Row> m_rows;
};

// The user's milestones of a category and game in the counted states (2 and 3).
class MilestoneCountQuery : public WorldDbQuery {
public:
    MilestoneCountQuery(WorldOperation* owner, std::int32_t idGame, std::int32_t idCategory, std::int32_t idUser);
    void onRows(FSharedPtr<WorldResultSet>& rows, std::int32_t tag) override;
    std::int32_t m_idGame, m_idCategory;
    std::int32_t m_count = 0;
};

// A milestone with a user's state in it.
struct MilestoneStateEntry {
    std::int32_t id_milestone = -1;
    FString firstText, secondText;
    std::int32_t values[4] = {-1, -1, -1, -1};
    FString thirdText;
    std::list<std::int32_t> list;
    std::int32_t id_user = -1;
    std::int32_t state = -1;
};

// One page of a category's milestones with the user's state.
class MilestoneStatusQuery : public WorldDbQuery {
public:
    MilestoneStatusQuery(WorldOperation* owner, std::int32_t idGame, std::int32_t idCategory, std::int32_t pageIndex,
                         std::int32_t pageSize, std::int32_t idUser, std::list<MilestoneStateEntry>& target);
    void onRows(FSharedPtr<WorldResultSet>& rows, std::int32_t tag) override;

private:
    std::int32_t m_idUser;
    std::list<MilestoneStateEntry>& m_target;
};
