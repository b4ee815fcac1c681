/*
 * Ties the life of the mount list to that of its service. The list gets the archive key and its
 * folders before the service is published, so callers never meet a half-built list, and the
 * service is withdrawn before the members are destroyed. Service calls forward to the list; the
 * opening ones swap the stream they get into the caller's holder.
 */
#include "Modules/Files/FFileModule.h"

#include "Modules/Core/FProcessModule.h"
#include "Modules/Files/FZipModule.h"
#include "Utilities/FUtilPlatformServices.h"

FFileModule::FFileModule() : m_mounts(readArchiveKey()) {
    m_mounts.mountDirectories(applicationName());
    m_service.publish();
}

FFileModule::~FFileModule() {
    // Callers on other threads find no service from here on (those inside finish first).
    m_service.withdraw();
}

void FFileModule::Service::mountFirst(const FSharedPtr<FFileArchive>& holder, const FString& pattern) {
    FFileSet found;
    m_mounts.list(found, pattern);
    if (!found.empty()) mount(holder, *found.begin());
}

void FFileModule::Service::mount(const FSharedPtr<FFileArchive>& holder, const FFilePtr& record) {
    m_mounts.mount(holder, record);
}

void FFileModule::Service::openNumbered(const FInStreamPtr& holder, std::int32_t folder, std::int32_t sub) {
    moveResult(holder, m_mounts.openNumbered(folder, sub));
}

FFilePtr FFileModule::Service::findNumbered(std::int32_t folder, std::int32_t sub) {
    return m_mounts.findNumbered(folder, sub);
}

void FFileModule::Service::open(const FInStreamPtr& holder, const FString& pattern) {
    // A miss gives a null result, which moveResult ignores, so the holder stays as the caller made
    // it.
    moveResult(holder, m_mounts.open(pattern));
}

void FFileModule::Service::openFile(const FInStreamPtr& holder, const FFile& record) {
    moveResult(holder, m_mounts.openFile(record));
}

FSharedPtr<FFileArchive> FFileModule::Service::directory(FDirectoryArchive::Kind kind) {
    // The list indexes its array with the kind unchecked, so the range is tested here.
    if (kind < FDirectoryArchive::k_executableFolder || kind > FDirectoryArchive::k_temporary) return nullptr;
    return m_mounts.directory(kind);
}
