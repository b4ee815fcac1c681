/*
 * Answers three questions about a game's milestones from the cached tables: how many each category
 * has, how many a user has in two given states, and which state each one on a page is in. Each
 * constructor queues a single statement and onRows copies its columns by position. The summary and
 * count stay in the query object, whereas the page is appended to m_target.
 */
#include "World/Requests/MilestoneQueries.h"

#include "Utilities/FSerializer.h"
#include "World/Database/WorldResultSet.h"

MilestoneCategorySummaryQuery::MilestoneCategorySummaryQuery(WorldOperation* owner, std::int32_t idGame)
    : WorldDbQuery(owner) {
    // Grouping makes one row per category, with the count taken inside the group. A category
    // without milestones in this game gives no row, and at most 10 categories are returned.
    addStatement(-1,
                 u"SELECT kw_dim_milestones.id_milestoneCategory, kw_dim_milestone_category.description, count "
                 u"(kw_dim_milestones.id_milestone), kw_dim_milestones.id_game FROM kw_dim_milestones JOIN "
                 u"kw_dim_milestone_category ON (kw_dim_milestone_category.id_milestone_category = "
                 u"kw_dim_milestones.id_milestoneCategory) WHERE id_game=? GROUP BY "
                 u"kw_dim_milestones.id_milestoneCategory LIMIT 10",
                 {idGame});
}

void MilestoneCategorySummaryQuery::onRows(FSharedPtr<WorldResultSet>& rows, std::int32_t) {
    const FSharedPtr<WorldResultSet> kept = rows;
    if (!requireRows(rows, false)) return;
    for (std::size_t r = 0; r < kept->rows.size(); ++r) {
        Row& row = m_rows.emplace_back();
        row.category.id_milestone_category = kept->integer(r, 0);
        row.description = kept->integer(r, 1);
        row.milestoneCount = kept->integer(r, 2);
        row.id_game = kept->integer(r, 3);
    }
}

MilestoneCountQuery::MilestoneCountQuery(WorldOperation* owner, std::int32_t idGame, std::int32_t idCategory,
                                         std::int32_t idUser)
    : WorldDbQuery(owner), m_idGame(idGame), m_idCategory(idCategory) {
    // The condition on id_user rejects the NULLs of the left join, so a milestone with no row for
    // this user is not counted. Statuses 2 and 3 both count.
    addStatement(-1,
                 u"SELECT COUNT(kw_rel_milestone_usr.id_milestone) FROM kw_dim_milestones LEFT JOIN "
                 u"kw_rel_milestone_usr ON (kw_rel_milestone_usr.id_milestone = kw_dim_milestones.id_milestone) "
                 u"WHERE kw_rel_milestone_usr.id_user = ? AND kw_dim_milestones.id_game = ? AND "
                 u"kw_dim_milestones.id_milestoneCategory = ? AND (kw_rel_milestone_usr.id_milestone_status= ? OR "
                 u"kw_rel_milestone_usr.id_milestone_status= ?);",
                 {idUser, idGame, idCategory, 3, 2});
}

void MilestoneCountQuery::onRows(FSharedPtr<WorldResultSet>& rows, std::int32_t) {
    const FSharedPtr<WorldResultSet> kept = rows;
    if (!requireRows(rows, false)) return;
    // COUNT without GROUP BY yields one row even when nothing matches, so a user with no such
    // milestones gets 0 and not a miss.
    m_count = kept->integer(0, 0);
}

MilestoneStatusQuery::MilestoneStatusQuery(WorldOperation* owner, std::int32_t idGame, std::int32_t idCategory,
                                           std::int32_t pageIndex, std::int32_t pageSize, std::int32_t idUser,
                                           std::list<MilestoneStateEntry>& target)
    : WorldDbQuery(owner), m_idUser(idUser), m_target(target) {
    // Here too, milestones without a row for the user are left out. The offset is the page size
    // times a page index starting at 0, so size 20 and index 2 skip 40 rows; it is multiplied in
    // 64 bits to avoid overflow. No ORDER BY fixes the order between pages.
    addStatement(-1,
                 u"SELECT id_milestone ,  kw_rel_milestone_usr.id_milestone_status FROM kw_dim_milestones LEFT JOIN "
                 u"kw_rel_milestone_usr USING (id_milestone) WHERE id_game = ? AND id_milestoneCategory = ? and "
                 u"kw_rel_milestone_usr.id_user = ? LIMIT ? OFFSET ?",
                 {idGame, idCategory, idUser, pageSize, static_cast<std::int64_t>(pageSize) * pageIndex});
}

void MilestoneStatusQuery::onRows(FSharedPtr<WorldResultSet>& rows, std::int32_t) {
    const FSharedPtr<WorldResultSet> kept = rows;
    // A page past the last row has no rows and so ends here, with nothing appended.
    if (!requireRows(rows, false)) return;
    for (std::size_t r = 0; r < kept->rows.size(); ++r) {
        MilestoneStateEntry& entry = m_target.emplace_back();
        entry.id_milestone = kept->integer(r, 0);
        entry.state = kept->integer(r, 1);
        // The user id is not selected, so it comes from the value the constructor kept, the same
        // one the statement filters by.
        entry.id_user = m_idUser;
    }
}
