#include "Modules/Files/FFile.h"

#include "Modules/Files/FFileArchive.h"
#include "Utilities/FDebug.h"
#include "Utilities/FUtilPlatformServices.h"

namespace {

bool isSeparator(char16_t c) { return c == u'.' || c == u'/' || c == u'\\'; }

char16_t lowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

char16_t fold(char16_t c) { return c == u'\\' ? u'/' : lowerAscii(c); }

}  // namespace

void FFile::toLower(FString& name) {
    for (char16_t& c : name) c = lowerAscii(c);
}

FString FFile::extensionOf(const FString& name) { return fileExtensionOf(name); }

FFilePtr FFile::findByName(const FString& name, FFileArchive& mount) {
    const FFileSet found = mount.list(name);
    if (found.empty()) F_RAISE(9, "No file is named: " << name);
    if (found.size() > 1) F_RAISE(9, "There are two files or more with the same file name: " << name);
    return *found.begin();
}

bool FFile::matches(const FString& name, const FString& pattern) {
    std::size_t n = name.size();
    std::size_t p = pattern.size();
    while (p > 0) {
        const char16_t pc = fold(pattern[p - 1]);
        if (pc == u'*') {
            // The pattern characters between the star and the start of its section must face
            // the start of the name's section.
            std::size_t sectionPattern = p - 1;
            while (sectionPattern > 0 && !isSeparator(pattern[sectionPattern - 1])) --sectionPattern;
            const std::size_t counted = p - 1 - sectionPattern;
            for (std::size_t i = sectionPattern; i < p - 1; ++i)
                if (pattern[i] == u'?') F_RAISE(3, "Can't seek for two \"any\" in the same section" << pattern);
            std::size_t sectionName = n;
            while (sectionName > 0 && !isSeparator(name[sectionName - 1])) --sectionName;
            if (n - sectionName < counted) return false;
            n = sectionName + counted;
            --p;
            continue;
        }
        if (n == 0) return false;
        const char16_t nc = fold(name[n - 1]);
        if (pc == u'?') {
            if (isSeparator(nc)) return false;
        } else if (pc != nc) {
            return false;
        }
        --n;
        --p;
    }
    return n == 0;
}
