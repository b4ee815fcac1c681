/*
 * Reads a downloadable file's description from its cached row, fetches it from the service, or
 * stores it as a row. A cached row counts only while the file itself is on disk, so ResourceQuery
 * may run a second statement that deletes the row. Both readers compute localFolder afterwards,
 * since it is neither stored nor taken from the answer.
 */
#include "World/Requests/ResourceRequests.h"

#include "Utilities/FSerializer.h"
#include "World/Database/WorldResultSet.h"

namespace {

// The masks the answer readers set: they live as long as any serializer may name them.
std::int32_t k_resourceAllButId = 0x3e;

}  // namespace

ResourceQuery::ResourceQuery(WorldOperation* owner, FKWResource& target, std::int32_t idResource)
    : WorldTargetQuery(owner, target) {
    m_target.id_resource = idResource;
    addStatement(-1,
                 u"SELECT file_prefix,file_size,file,file_checksum,id_type_resource FROM kw_dim_resources WHERE "
                 u"id_resource=? LIMIT 1",
                 {idResource});
}

// Can run twice for one query. The first call reads the row; if the file is gone it queues the
// DELETE and sets the status, and that status is how the second call knows it holds the DELETE's
// result, which has no columns to read.
void ResourceQuery::onRows(FSharedPtr<WorldResultSet>& rows, std::int32_t) {
    if (m_status == k_worldFileMissing) {  // the result of the DELETE below
        rows.release();
        return;
    }
    const FSharedPtr<WorldResultSet> kept = rows;
    if (!requireRows(rows, false)) return;
    m_target.file_prefix = kept->text(0, 0);
    m_target.file_size = kept->integer(0, 1);
    m_target.file_name = kept->text(0, 2);
    m_target.file_checksum = kept->text(0, 3);
    m_target.id_type_resource = kept->integer(0, 4);
    // Computed once the other fields are filled, and before the record is used to build the file
    // path.
    m_target.localFolder = m_target.getLocalFolder();
    // The cached row holds only while its file is in the data folder.
    if (!dataFolder().empty() && fileExists(dataFolder() + buildLocalFilePath(m_target))) return;
    // Also reached when the data folder is empty, as no file can be looked up then. The fields
    // already read stay in the target, so callers must go by the status.
    addStatement(-1, u"DELETE FROM kw_dim_resources WHERE id_resource=?", {m_target.id_resource});
    m_status = k_worldFileMissing;
}

DimResourcesGetResourceRequest::DimResourcesGetResourceRequest(WorldOperation* owner, FKWResource& target,
                                                               std::int32_t idResource)
    : WorldRecordRequest(u"dim_resources_getResource", owner, target, u"id_resource", &FKWResource::id_resource,
                         idResource) {}

// The mask must be set before serialize, which reads under it.
void DimResourcesGetResourceRequest::parseAnswer(FSerializer& reader) {
    reader.setOption(k_maskResource, &k_resourceAllButId);
    m_target.serialize(reader);
    m_target.localFolder = m_target.getLocalFolder();
}

ResourceStore::ResourceStore(WorldOperation* owner, const FKWResource& resource) : WorldDbQuery(owner) {
    addStatement(
        -1,
        u"REPLACE INTO kw_dim_resources (id_resource,file_prefix,file_size,file,file_checksum,id_type_resource) "
        u"VALUES (?,?,?,?,?,?);",
        {resource.id_resource, resource.file_prefix, resource.file_size, resource.file_name, resource.file_checksum,
         resource.id_type_resource});
}
