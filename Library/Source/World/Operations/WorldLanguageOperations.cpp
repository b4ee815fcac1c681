#include "World/Operations/WorldLanguageOperations.h"

#include "World/Requests/LocalizationRequests.h"
#include "World/Requests/ResourceRequests.h"

#include <algorithm>

namespace {

enum Step : std::int32_t { k_list = 0, k_downloads = 1, k_reads = 3, k_strings = 4, k_rows = 5 };

}  // namespace

LoadLocalizationsOperation::LoadLocalizationsOperation(std::int32_t idGame) : m_idGame(idGame) {
    queue(new DimLocalizationsGetListRequest(this, idGame));
}

void LoadLocalizationsOperation::collectChanged() {
    for (FKWLocalization& web : m_webLocalizations) {
        const auto local =
            std::find_if(m_localLocalizations.begin(), m_localLocalizations.end(),
                         [&](const FKWLocalization& l) { return l.id_localization == web.id_localization; });
        if (local == m_localLocalizations.end() || local->resource.file_checksum != web.resource.file_checksum)
            m_changed.push_back(&web);
    }
}

// Every file read gives its strings; a game's strings are replaced once, by those of all its
// files read. Only a file read makes its resource row, and the localization rows are rewritten
// without the files that did not arrive or read, so that those are fetched again on the next run.
void LoadLocalizationsOperation::writeStrings() {
    m_step = k_strings;
    for (FKWLocalization* localization : m_verified) {
        if (std::find(m_unread.begin(), m_unread.end(), localization) == m_unread.end())
            queue(new ResourceStore(this, localization->resource));
    }
    for (const auto& [idGame, strings] : m_strings) queue(new StringsDeleteQuery(this, idGame, strings));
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
                    m_step = k_downloads;
                    for (FKWLocalization* changed : m_changed)
                        m_downloads[&queue(new ResourceDownload(this, changed->resource))] = changed;
                }
            }
            break;
        case k_downloads:
            // Only a verified file is read: a failed download may leave the previous version in
            // place, whose strings must not pass for the new ones.
            if (const auto found = m_downloads.find(&request); found != m_downloads.end()) {
                if (request.succeeded()) m_verified.push_back(found->second);
                else m_unread.push_back(found->second);
            }
            if (lastOfBatch()) {
                m_step = k_reads;
                for (FKWLocalization* verified : m_verified)
                    m_reads[&queue(new WorldImmediateRequest(this, buildLocalFilePath(verified->resource),
                                                             verified->id_game))] = verified;
            }
            break;
        case k_reads:
            if (auto* read = dynamic_cast<WorldImmediateRequest*>(&request)) {
                if (read->succeeded()) {
                    std::vector<FKWString>& strings = m_strings[read->m_idGame];
                    strings.insert(strings.end(), read->m_strings.begin(), read->m_strings.end());
                } else if (const auto found = m_reads.find(&request); found != m_reads.end()) {
                    m_unread.push_back(found->second);
                }
            }
            if (lastOfBatch() && !m_strings.empty()) writeStrings();
            break;
        case k_strings:
            if (lastOfBatch()) {
                m_step = k_rows;
                std::list<FKWLocalization> rows;
                for (const FKWLocalization& web : m_webLocalizations) {
                    if (std::find(m_unread.begin(), m_unread.end(), &web) == m_unread.end()) rows.push_back(web);
                }
                queue(new LocalizationsDeleteQuery(this, rows));
            }
            break;
        default:
            break;
    }
    WorldOperation::onRequestDone(request);
}

LoadStringsOperation::LoadStringsOperation(std::int32_t idLanguage) { queue(new StringsSelectQuery(this, idLanguage)); }

void LoadStringsOperation::onRequestDone(WorldRequest& request) {
    if (auto* query = dynamic_cast<StringsSelectQuery*>(&request); query && request.succeeded())
        m_texts = query->m_texts;
    WorldOperation::onRequestDone(request);
}
