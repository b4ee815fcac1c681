/*
 * Filters the records held in memory by name, and refuses writing with an empty answer, so a mount
 * overrides only what differs.
 */
#include "Modules/Files/FFileArchive.h"

FFileArchive::~FFileArchive() {
    m_files.clear();
    untrack();
}

FFileSet FFileArchive::list(const FString& pattern) {
    FFileSet found;
    for (const FFilePtr& record : m_files)
        if (FFile::matches(record->m_name, pattern)) found.insert(record);
    return found;
}

FOutStreamPtr FFileArchive::create(const FString&, std::int32_t) { return nullptr; }

FString FFileArchive::rootPath() const { return FString(); }
