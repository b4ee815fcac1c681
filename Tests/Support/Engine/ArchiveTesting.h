// Helpers for the stream, archive and file-system tests: archives made by Info-ZIP `zip` at
// run time, key material derived from a password, a check for engine errors and an engine with
// the modules whose services archives use.
#pragma once

#include "Support/Engine/ModuleTesting.h"
#include "Modules/Core/FThreadPoolModule.h"
#include "Modules/Files/FZLibModule.h"
#include "Modules/Files/FZipModule.h"
#include "Modules/Files/FZipStreambuf.h"
#include "Support/TestEnvironment.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace archivetest {

// Runs `body` and checks that it raises the engine error whose text contains `text`; answers
// the error's text.
std::string expectEngineError(const std::function<void()>& body, const std::string& text);

// The header of the corrupted-file message, as error texts start.
extern const char* const k_corrupted;

// Bytes that deflate well but not trivially, reproducible from `seed`.
std::string sampleBytes(std::size_t size, unsigned seed);

// Writes `files` (name -> bytes) into `dir` and archives them with `zip <options> out.zip
// <names>`, then runs `after` (a shell command) in the folder holding out.zip; answers the
// archive's bytes.
std::string makeZip(const testsupport::TempDir& dir, const std::map<std::string, std::string>& files,
                    const std::string& options = "", const std::string& after = "");

// The key material the standard traditional-encryption set-up derives from `password`.
FZipKeyMaterial keyFromPassword(const std::string& password);

// A memory stream over its own copy of `bytes`.
FSharedPtr<FInStreambuf> memoryStream(const std::string& bytes);

// Reads a stream to its end.
std::string readAll(FInStreambuf& stream);

// 24 hexadecimal digits: the form of the "ArchiveKey" setting.
std::string keyHex(const FZipKeyMaterial& key);

// An engine with a thread pool and the zlib and zip modules published.
class ArchiveEngineTest : public EngineTest {
protected:
    FThreadPoolModule m_pool;
    FZLibModule m_zlib;
    FZipModule m_zip;
};

}  // namespace archivetest
