#include "World/Operations/WorldLanguageOperations.h"

#include "World/Requests/LocalizationRequests.h"
#include "World/Requests/ResourceRequests.h"

#include <algorithm>
#include <utility>

namespace {

enum Step : std::int32_t { k_list = 0, k_downloads = 1, k_reads = 3, k_strings = 4, k_rows = 5 };

bool holds(const std::vector<FKWLocalization*>& list, const FKWLocalization* localization) {
    return std::find(list.begin(), list.end(), localization) != list.end();
}

}  // namespace

LoadLocalizationsOperation::LoadLocalizationsOperation(std::int32_t idGame) : m_idGame(idGame) {
    queue(new DimLocalizationsGetListRequest(this, idGame));
}

bool LoadLocalizationsOperation::isChanged(const FKWLocalization* localization) const {
    return holds(m_changed, localization);
}

// A file is changed when the cache has no row for it or another checksum. A game's strings are
// replaced as a whole, so the other files of a game with a changed file are read again too.
void LoadLocalizationsOperation::collectChanged() {
    std::set<std::int32_t> touched;
    for (FKWLocalization& web : m_webLocalizations) {
        const auto local =
            std::find_if(m_localLocalizations.begin(), m_localLocalizations.end(),
                         [&](const FKWLocalization& l) { return l.id_localization == web.id_localization; });
        if (local == m_localLocalizations.end() || local->resource.file_checksum != web.resource.file_checksum) {
            m_changed.push_back(&web);
            touched.insert(web.id_game);
        }
    }
    for (FKWLocalization& web : m_webLocalizations)
        if (touched.count(web.id_game) && !isChanged(&web)) m_siblings.push_back(&web);
}

void LoadLocalizationsOperation::fetch(const std::vector<FKWLocalization*>& files) {
    m_step = k_downloads;
    for (FKWLocalization* file : files) m_downloads[&queue(new ResourceDownload(this, file->resource))] = file;
}

// Reads the files of the games whose files all arrived so far.
void LoadLocalizationsOperation::readFiles(const std::vector<FKWLocalization*>& files) {
    m_step = k_reads;
    bool queued = false;
    for (FKWLocalization* file : files) {
        if (m_incomplete.count(file->id_game)) continue;
        m_reads[&queue(new WorldImmediateRequest(this, buildLocalFilePath(file->resource), file->id_game))] = file;
        queued = true;
    }
    if (!queued) writeStrings();
}

// A game's strings are replaced once, by those of all its files, and only when every one of
// them read: otherwise the game keeps the strings it had.
void LoadLocalizationsOperation::writeStrings() {
    m_step = k_strings;
    for (const auto& [idGame, strings] : m_strings) {
        if (!m_incomplete.count(idGame)) m_writes[&queue(new StringsDeleteQuery(this, idGame, strings))] = idGame;
    }
    if (m_writes.empty()) writeRows();
}

// Only once its strings are in does a changed file count as fetched (its resource row carries
// the checksum the next run compares). The localization rows are rewritten without the files
// that did not arrive or read and without the changed files whose strings were not written, so
// that those are fetched again on the next run.
void LoadLocalizationsOperation::writeRows() {
    m_step = k_rows;
    for (FKWLocalization* changed : m_changed)
        if (m_written.count(changed->id_game)) queue(new ResourceStore(this, changed->resource));
    std::list<FKWLocalization> rows;
    for (const FKWLocalization& web : m_webLocalizations) {
        const bool recorded = isChanged(&web) ? m_written.count(web.id_game) != 0 : !holds(m_unread, &web);
        if (recorded) rows.push_back(web);
    }
    queue(new LocalizationsDeleteQuery(this, rows));
}

void LoadLocalizationsOperation::onRequestDone(WorldRequest& request) {
    switch (m_step) {
        case k_list:
            if (auto* web = dynamic_cast<DimLocalizationsGetListRequest*>(&request)) {
                if (request.succeeded()) {
                    m_webLocalizations = web->m_localizations;
                    queue(new LocalizationsSelectQuery(this, m_idGame));
                }
            } else if (auto* local = dynamic_cast<LocalizationsSelectQuery*>(&request)) {
                m_localLocalizations = local->m_localizations;
                collectChanged();
                if (!m_changed.empty()) {
                    // Every file of those games is read, in the web list's order: the changed
                    // ones once downloaded, the others from their local copies.
                    for (FKWLocalization& web : m_webLocalizations)
                        if (isChanged(&web) || holds(m_siblings, &web)) m_toRead.push_back(&web);
                    fetch(m_changed);
                }
            }
            break;
        case k_downloads:
            // Only a verified file is read: a failed download may leave the previous version in
            // place, whose strings must not pass for the new ones.
            if (const auto found = m_downloads.find(&request); found != m_downloads.end() && !request.succeeded()) {
                m_unread.push_back(found->second);
                m_incomplete.insert(found->second->id_game);
            }
            if (lastOfBatch()) readFiles(std::exchange(m_toRead, {}));
            break;
        case k_reads:
            if (const auto found = m_reads.find(&request); found != m_reads.end()) {
                const auto& read = static_cast<const WorldImmediateRequest&>(request);
                FKWLocalization* file = found->second;
                if (read.succeeded()) {
                    std::vector<FKWString>& strings = m_strings[file->id_game];
                    strings.insert(strings.end(), read.m_strings.begin(), read.m_strings.end());
                } else if (!isChanged(file)) {
                    // The local copy of an unchanged file is missing or damaged: it is fetched
                    // (once) like a changed one.
                    m_changed.push_back(file);
                    m_refetch.push_back(file);
                } else {
                    m_unread.push_back(file);
                    m_incomplete.insert(file->id_game);
                }
            }
            if (lastOfBatch()) {
                if (m_refetch.empty()) {
                    writeStrings();
                } else {
                    m_toRead = m_refetch;
                    fetch(std::exchange(m_refetch, {}));
                }
            }
            break;
        case k_strings:
            if (const auto found = m_writes.find(&request); found != m_writes.end()) {
                if (request.succeeded()) m_written.insert(found->second);
                else m_writeFailed = true;
            }
            if (lastOfBatch()) writeRows();
            break;
        case k_rows:
            if (!request.succeeded()) m_writeFailed = true;
            break;
        default:
            break;
    }
    WorldOperation::onRequestDone(request);
    if (m_writeFailed) m_status = k_worldSqlFailed;
}

LoadStringsOperation::LoadStringsOperation(std::int32_t idLanguage) { queue(new StringsSelectQuery(this, idLanguage)); }

void LoadStringsOperation::onRequestDone(WorldRequest& request) {
    if (auto* query = dynamic_cast<StringsSelectQuery*>(&request); query && request.succeeded())
        m_texts = query->m_texts;
    WorldOperation::onRequestDone(request);
}
