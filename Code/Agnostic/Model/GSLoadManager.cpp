/*
 * Opens game data files through the engine's file system service and hands their XML to the
 * caller's serialize callback. Both paths list the file before opening it and wait for the result,
 * but openFirst answers a null stream where read raises an error.
 */
#include "Agnostic/Model/GSLoadManager.h"

#include "Modules/Core/FEngine.h"
#include "Modules/Files/FFileModule.h"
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
    // Without a file service found stays empty, so this test covers that case too; the use of
    // files below relies on raiseError not returning.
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
    // The callback is load's lambda, which casts target back to its real type.
    serialize(*reader, target);
}
