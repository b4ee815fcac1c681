// The world operations of the game's translated texts. LoadLocalizationsOperation brings the
// localization files (listed by the web service) up to date in the data folder and their
// strings in the cache: the web list, the local list, the downloads of the changed files, their
// reads, then the resource rows, the strings and the localization rows. LoadStringsOperation
// then reads one language's texts from the cache. The world service starts both and completes
// them with routines of its own. Threads: as every operation (WorldOperation.h).
#pragma once

#include "World/Records/FKavroWorldGlobals.h"
#include "World/Requests/WorldOperation.h"

#include <functional>
#include <list>
#include <map>
#include <vector>

class LoadLocalizationsOperation : public WorldOperation {
public:
    explicit LoadLocalizationsOperation(std::int32_t idGame);
    void onRequestDone(WorldRequest& request) override;

    std::list<FKWLocalization> m_webLocalizations;
    std::list<FKWLocalization> m_localLocalizations;
    std::vector<FKWLocalization*> m_changed;

private:
    void collectChanged();
    void writeStrings();

    std::int32_t m_step = 0;
    std::int32_t m_idGame;
    std::map<const WorldRequest*, FKWLocalization*> m_downloads;  // download -> its localization
    std::vector<FKWLocalization*> m_verified;  // files whose size and MD5 were right
    std::map<const WorldRequest*, FKWLocalization*> m_reads;  // file read -> its localization
    std::vector<FKWLocalization*> m_unread;  // changed files that did not arrive or read
    std::map<std::int32_t, std::vector<FKWString>> m_strings;  // game id -> strings of its files read
};

class LoadStringsOperation : public WorldOperation {
public:
    using Result = std::function<void(std::int32_t& status)>;

    explicit LoadStringsOperation(std::int32_t idLanguage);
    void onRequestDone(WorldRequest& request) override;
    void finish() override {
        if (m_result) m_result(m_status);
    }

    Result m_result;
    std::map<std::int32_t, FString> m_texts;
};
