#include "Agnostic/Model/GSLoadManager.h"

#include "Modules/Core/FEngine.h"
#include "Modules/Files/FFileModule.h"
#include "Stage/AGResource.h"
#include "Utilities/FDebug.h"
#include "Utilities/FXmlSerializer.h"

FInStreamPtr GSLoadManager::openFirst(const FString& path) {
    auto* files = getService<FFileSystemService>(FEngine::k_slotFileSystem);
    if (!files) return FInStreamPtr();
    FFileSet found;
    files->list(found, path);
    if (found.empty()) return FInStreamPtr();
    const FInStreamPtr stream = makeAsyncResult<FInStreambuf>();
    files->open(stream, path);
    if (!FAsyncResult::wait(stream)) return FInStreamPtr();
    return stream;
}

void GSLoadManager::read(const FString& path, void (*serialize)(FSerializer&, void*), void* target) {
    auto* files = getService<FFileSystemService>(FEngine::k_slotFileSystem);
    FFileSet found;
    if (files) files->list(found, path);
    if (found.empty())
        raiseError(beginError(F_SOURCE_TAG) << "System error, File '" << path << "' could not be loaded.");
    const FInStreamPtr stream = makeAsyncResult<FInStreambuf>();
    files->open(stream, path);
    // Waiting on the result also lets a read still running on the stream finish first.
    if (!FAsyncResult::wait(stream))
        raiseError(beginError(F_SOURCE_TAG) << "System error,  Avatar settings could not be loaded.");
    std::unique_ptr<FXmlSerializer> reader = FXmlSerializer::createReader(stream);
    if (!reader) {
        raiseError(beginError(F_SOURCE_TAG) << "System error, File '" << path
                                            << "' could not be loaded: it is not an XML document with a root.");
    }
    serialize(*reader, target);
}

FString GMRAvatarVisualsManager::withResourcePrefix(const FString& path) {
    const AGResourceManager* resources = AGResourceManager::instance();
    if (!resources || resources->pathPrefix().empty()) return path;
    return FString::fromUtf8(resources->pathPrefix()) + path;
}

bool GMRAvatarVisualsManager::loadAvatarVisuals(GSLoadManager& loader, EpisodesTable& table) {
    return loader.load(table, withResourcePrefix(k_episodesFile));
}

std::unique_ptr<AvatarVisualRecord> GMRAvatarVisualsManager::getLoadAvatarVisuals(GSLoadManager& loader,
                                                                                  std::int32_t opponent,
                                                                                  const EpisodesTable& table,
                                                                                  std::int32_t episode) {
    auto record = std::make_unique<AvatarVisualRecord>();
    const GMREpisodeAvatar& entry = table.opponent(episode, opponent);
    loader.load(*record, withResourcePrefix(entry.m_aiXml));
    return record;
}
