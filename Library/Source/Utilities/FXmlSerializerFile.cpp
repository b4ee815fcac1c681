// Reading and writing serializer documents as files.
#include "Utilities/FXmlSerializer.h"

#include "Utilities/FLog.h"
#include "Utilities/FSerializerFiles.h"

#include "Win32/Windows.h"

#include <utility>

// Reads a whole file into memory and hands its text to parse, or prints a document and has
// replaceFile put the result at the path; a file that is too large or cannot be read is logged and
// answered with null.
std::unique_ptr<FXmlSerializer> FXmlSerializer::readFile(const FString& path, std::int64_t most) {
    std::string text;
    switch (readWholeFileFrom(path, text, most)) {
        case FWholeFileRead::k_read:
            return parse(std::move(text), path.toUtf8());
        case FWholeFileRead::k_tooLarge:
            F_LOG(Warn) << "XML: " << path << " is larger than " << most << " bytes: it is not read";
            return nullptr;
        default:
            F_LOG(File) << "XML: cannot read " << path << " (error " << GetLastError() << ")";
            return nullptr;
    }
}

bool FXmlSerializer::writeFile(const FString& path) const { return replaceFile(path, print()); }
