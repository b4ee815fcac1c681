/*
 * Keeps the list of silhouettes in the local table and fetches it from the service. The select and
 * the web request each fill a list of their own, which the operation must take before the request
 * is dropped. The rewrite clears the whole table first, so it needs the complete list, not just
 * changes.
 */
#include "World/Requests/SilhouetteRequests.h"

#include "Utilities/FSerializer.h"
#include "World/Database/WorldResultSet.h"

SilhouettesSelectQuery::SilhouettesSelectQuery(WorldOperation* owner) : WorldDbQuery(owner) {
    addStatement(-1,
                 u"SELECT id_silhouette, description FROM kw_dim_silhouettes WHERE id_silhouette > 0 ORDER BY "
                 u"id_silhouette ASC;");
}

// The kept reference holds the result for the loop, whatever requireRows does to rows.
void SilhouettesSelectQuery::onRows(FSharedPtr<WorldResultSet>& rows, std::int32_t) {
    const FSharedPtr<WorldResultSet> kept = rows;
    if (!requireRows(rows, false)) return;
    for (std::size_t r = 0; r < kept->rows.size(); ++r) {
        FKWSilhouette silhouette;
        silhouette.id_silhouette = kept->integer(r, 0);
        silhouette.description = kept->integer(r, 1);
        m_silhouettes.push_back(silhouette);
    }
}

DimSilhouettesGetListRequest::DimSilhouettesGetListRequest(WorldOperation* owner)
    : WorldWebRequest(u"dim_silhouettes_getList", owner, k_get, true) {}

void DimSilhouettesGetListRequest::parseAnswer(FSerializer& reader) { serializeSilhouetteList(reader, m_silhouettes); }

// The begin and end make the delete and the inserts one transaction. An empty list leaves the
// table empty, and the next select then finds no rows.
SilhouettesDeleteQuery::SilhouettesDeleteQuery(WorldOperation* owner, const std::list<FKWSilhouette>& silhouettes)
    : WorldDbQuery(owner) {
    addBegin();
    addStatement(-1, u"DELETE FROM kw_dim_silhouettes;");
    for (const FKWSilhouette& silhouette : silhouettes)
        addStatement(-1,
                     u"INSERT INTO kw_dim_silhouettes (id_silhouette, description, date_creation) VALUES (?,?, "
                     u"CURRENT_TIMESTAMP);",
                     {silhouette.id_silhouette, silhouette.description});
    addEnd();
}
