// The module that makes the mounts of the engine's file system (FFileMountList) and publishes them
// as the file-system service (FFileSystemService).
#pragma once

#include "Modules/Core/FModule.h"
#include "Modules/Files/FFileMountList.h"
#include "Modules/Files/FFileSystemService.h"

class FFileModule : public FModule {
public:
    // Main thread. Reads the archive key material, makes the directory mounts of the
    // application's folders and publishes the file-system service.
    FFileModule();
    ~FFileModule() override;

    int startGroup() const override { return 13; }

    FFileSystemService& service() { return m_service; }
    FFileMountList& mounts() { return m_mounts; }

private:
    class Service : public FFileSystemService {
    public:
        // Published by the module once the mounts are made (callers on other threads may use
        // the service at once).
        explicit Service(FFileMountList& mounts) : FFileSystemService(k_publishLater), m_mounts(mounts) {}
        void mountFirst(const FSharedPtr<FFileArchive>& holder, const FString& pattern) override;
        void mount(const FSharedPtr<FFileArchive>& holder, const FFilePtr& record) override;
        void unmount(const FFileArchive* archive) override { m_mounts.unmount(archive); }
        void list(FFileSet& into, const FString& pattern) override { m_mounts.list(into, pattern); }
        void openNumbered(const FInStreamPtr& holder, std::int32_t folder, std::int32_t sub) override;
        FFilePtr findNumbered(std::int32_t folder, std::int32_t sub) override;
        void open(const FInStreamPtr& holder, const FString& pattern) override;
        void openFile(const FInStreamPtr& holder, const FFile& record) override;
        FString md5Hex(const FString& pattern) override { return m_mounts.md5Hex(pattern); }
        bool remove(const FFile& record) override { return FFileMountList::remove(record); }
        FSharedPtr<FFileArchive> directory(FDirectoryArchive::Kind kind) override;

    private:
        FFileMountList& m_mounts;
    };

    FFileMountList m_mounts;
    Service m_service{m_mounts};
};
