// The world operations of the game's translated texts. LoadLocalizationsOperation brings the
// localization files (listed by the web service) up to date in the data folder and their
// strings in the cache: the web list, the local list, the downloads of the changed files, the
// reads of every file of their games, then the strings, the resource rows and the localization
// rows. LoadStringsOperation then reads one language's texts from the cache. The world service
// starts both and completes them with routines of its own. Threads: as every operation
// (WorldOperation.h).
#pragma once

#include "World/Records/FKavroWorldGlobals.h"
#include "World/Requests/WorldOperation.h"

#include <functional>
#include <list>
#include <map>
#include <set>
#include <vector>

class LoadLocalizationsOperation : public WorldOperation {
public:
    explicit LoadLocalizationsOperation(std::int32_t idGame);
    void onRequestDone(WorldRequest& request) override;

    // A write to the cache failed (a game's strings, a file's resource row, the localization
    // rows): the operation ends with status 8 and records as fetched no file whose strings it
    // did not write.
    bool writeFailed() const { return m_writeFailed; }

    std::list<FKWLocalization> m_webLocalizations;
    std::list<FKWLocalization> m_localLocalizations;
    std::vector<FKWLocalization*> m_changed;

private:
    void collectChanged();
    void fetch(const std::vector<FKWLocalization*>& files);
    void readFiles(const std::vector<FKWLocalization*>& files);
    void writeStrings();
    void writeRows();
    bool isChanged(const FKWLocalization* localization) const;

    std::int32_t m_step = 0;
    std::int32_t m_idGame;
    // The unchanged files of the games with a changed file: their strings are read again from
    // their local copies, since a game's strings are rewritten from all of its files.
    std::vector<FKWLocalization*> m_siblings;
    std::vector<FKWLocalization*> m_toRead;  // the files to read once the downloads under way end
    std::vector<FKWLocalization*> m_refetch;  // unchanged files whose local copies did not read
    std::map<const WorldRequest*, FKWLocalization*> m_downloads;  // download -> its localization
    std::map<const WorldRequest*, FKWLocalization*> m_reads;  // file read -> its localization
    std::vector<FKWLocalization*> m_unread;  // files that did not arrive or read
    std::set<std::int32_t> m_incomplete;  // games with a file that did not arrive or read
    std::map<std::int32_t, std::vector<FKWString>> m_strings;  // game id -> strings of its files
    std::map<const WorldRequest*, std::int32_t> m_writes;  // strings write -> its game
    std::set<std::int32_t> m_written;  // games whose strings were written
    bool m_writeFailed = false;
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
