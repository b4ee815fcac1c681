// Finding files: the system's wildcard rules over a snapshot of one folder's entries.
#include "Win32/File.h"

#include "Win32/HandleTable.h"
#include "Win32/Path.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <dirent.h>

namespace {

using win32::path::fail;

// A pattern is read the way the system's find call reads it: "?" is a question mark that may
// also match nothing before a dot or at the end; "*" right before "." is a star that stops at
// the last dot of the name; "." before "?" or "*" or at the end is a dot that may also match
// the end of the name. Everything else matches itself without regard to case.
struct Token {
    // For `*.*` the kinds are StarToLastDot, DotOrEnd, Star, which is how that pattern also
    // accepts a name with no dot.
    enum Kind { Literal, Star, StarToLastDot, QuestionMark, DotOrEnd } kind;
    char32_t c = 0;
};

// Patterns and names both go through here, so matching compares folded code points, not bytes, and
// `?` stands for one whole character however many bytes it takes. decodeUtf8 moves `pos` forward.
std::vector<char32_t> foldedCodePoints(std::string_view text) {
    std::vector<char32_t> out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();)
        out.push_back(win32::path::foldCase(win32::path::decodeUtf8(text, pos)));
    return out;
}

// Each character's kind depends on the one after it. In `a.*` the dot is DotOrEnd, but in `a.txt`
// it is a Literal and must be present.
std::vector<Token> tokenize(std::string_view pattern) {
    const std::vector<char32_t> cps = foldedCodePoints(pattern);
    std::vector<Token> tokens;
    for (std::size_t i = 0; i < cps.size(); ++i) {
        // 0 stands for the end of the pattern, which makes a final dot a DotOrEnd.
        const char32_t next = i + 1 < cps.size() ? cps[i + 1] : 0;
        if (cps[i] == '*') {
            tokens.push_back({next == '.' ? Token::StarToLastDot : Token::Star});
        } else if (cps[i] == '?') {
            tokens.push_back({Token::QuestionMark});
        } else if (cps[i] == '.' && (next == 0 || next == '?' || next == '*')) {
            tokens.push_back({Token::DotOrEnd});
        } else {
            tokens.push_back({Token::Literal, cps[i]});
        }
    }
    return tokens;
}

// Tests one name against one token list by recursion with a memo. It keeps a reference to the
// tokens, so they must outlive it.
class Matcher {
public:
    // The memo is sized from m_name, not from the moved-from parameter, which relies on m_name
    // being declared before m_memo. The extra row and column stand for the end of the name and of
    // the tokens.
    Matcher(const std::vector<Token>& tokens, std::vector<char32_t> name)
        : m_tokens(tokens), m_name(std::move(name)), m_memo((m_name.size() + 1) * (tokens.size() + 1), -1) {
        const auto dot = std::find(m_name.rbegin(), m_name.rend(), U'.');
        // With no dot this is the name's length, an index the star never has to step past, so it
        // may run to the end. For "a.b.c" it is 3.
        m_lastDot = dot == m_name.rend() ? m_name.size() : static_cast<std::size_t>(m_name.rend() - dot - 1);
    }

    bool matches() { return match(0, 0); }

private:
    // Answers whether the name from `i` on matches the tokens from `j` on. Each pair is computed
    // once, so several stars cost at most name length times token count instead of growing
    // exponentially.
    bool match(std::size_t i, std::size_t j) {
        signed char& memo = m_memo[i * (m_tokens.size() + 1) + j];
        if (memo < 0) memo = compute(i, j) ? 1 : 0;
        return memo == 1;
    }

    bool compute(std::size_t i, std::size_t j) {
        const std::size_t n = m_name.size();
        if (j == m_tokens.size()) return i == n;
        const Token& t = m_tokens[j];
        switch (t.kind) {
            case Token::Literal:
                return i < n && m_name[i] == t.c && match(i + 1, j + 1);
            case Token::Star:
                // Either the star ends here, or it takes one more character and stays the current
                // token.
                return match(i, j + 1) || (i < n && match(i + 1, j));
            case Token::StarToLastDot:
                // Standing on the last dot, the star may not take it. For `*.` and "a.b" it stops
                // at index 1, DotOrEnd takes the dot, and "b" is left over, so the name is
                // refused.
                return match(i, j + 1) || (i < n && i != m_lastDot && match(i + 1, j));
            case Token::QuestionMark: {
                if (i < n && m_name[i] != '.') return match(i + 1, j + 1);
                std::size_t k = j;  // at a dot or the end the whole run of "?" matches nothing
                while (k < m_tokens.size() && m_tokens[k].kind == Token::QuestionMark) ++k;
                return match(i, k);
            }
            case Token::DotOrEnd:
                // At the end of the name the token matches without taking anything, so `readme.*`
                // accepts "readme".
                return (i < n && m_name[i] == '.' && match(i + 1, j + 1)) || (i == n && match(i, j + 1));
        }
        return false;
    }

    const std::vector<Token>& m_tokens;
    std::vector<char32_t> m_name;
    // -1 means not computed yet, 0 no match, 1 match. The size never changes, so match() can hold
    // a reference to an element while it recurses.
    std::vector<signed char> m_memo;
    std::size_t m_lastDot = 0;
};

// Holds the complete result of one search, so files added or removed later do not change what
// FindNextFileW returns. `next` is the index of the entry to hand out next.
class FindObject : public win32::KernelObject {
public:
    std::vector<WIN32_FIND_DATAW> entries;
    std::size_t next = 0;
};

bool describe(const std::string& folder, const std::string& name, WIN32_FIND_DATAW& data) {
    win32::path::EntryInfo info;
    // The root already ends in a slash, so a second one is not added. False makes the caller drop
    // an entry that disappeared after the folder was read.
    if (!win32::path::entryInfo(folder == "/" ? "/" + name : folder + "/" + name, info)) return false;  // gone
    data = WIN32_FIND_DATAW{};
    data.dwFileAttributes = info.attributes;
    data.ftCreationTime = info.changed;
    data.ftLastAccessTime = info.accessed;
    data.ftLastWriteTime = info.written;
    // A size of 0x100000005 is split into 1 here and 5 in the low half.
    data.nFileSizeHigh = static_cast<DWORD>(info.size >> 32);
    data.nFileSizeLow = static_cast<DWORD>(info.size & 0xFFFFFFFFu);
    const std::u16string wide = win32::path::fromUtf8(name);
    // Leaves room for the terminator, which is there because the record was zeroed above; longer
    // names are cut to 259 units.
    const std::size_t length = std::min<std::size_t>(wide.size(), MAX_PATH - 1);
    std::copy_n(wide.begin(), length, data.cFileName);
    return true;
}

// Orders names as the system lists a folder: without regard to case, then by spelling.
bool foldedLess(const std::string& a, const std::string& b) {
    const std::vector<char32_t> fa = foldedCodePoints(a), fb = foldedCodePoints(b);
    if (fa != fb) return fa < fb;
    return a < b;
}

bool hasWildcard(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

}  // namespace

HANDLE FindFirstFileW(LPCWSTR fileName, LPWIN32_FIND_DATAW findData) {
    std::string pattern;
    if (!fileName || !findData) return fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    if (!win32::path::toUtf8(fileName, pattern)) return fail(ERROR_INVALID_NAME, INVALID_HANDLE_VALUE);

    // The separator stays with the folder part, so `/x*` looks in "/" and not in an empty name,
    // which would mean the current folder.
    const std::size_t split = pattern.find_last_of("\\/");
    std::string leaf = split == std::string::npos ? pattern : pattern.substr(split + 1);
    std::string folderPart = split == std::string::npos ? std::string() : pattern.substr(0, split + 1);
    // `C:*.txt` becomes folder "C:" and leaf `*.txt`; otherwise the drive prefix would be matched
    // as part of the file name.
    if (split == std::string::npos && leaf.size() >= 2 && leaf[1] == ':') {  // "C:name": relative to the drive
        folderPart = leaf.substr(0, 2);
        leaf.erase(0, 2);
    }
    if (leaf.empty()) return fail(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
    const win32::path::Resolved folder =
        win32::path::resolve(folderPart.empty() ? std::string_view(".") : std::string_view(folderPart));
    if (!folder.exists() || !win32::path::isDirectory(folder.path))
        return fail(ERROR_PATH_NOT_FOUND, INVALID_HANDLE_VALUE);

    std::vector<std::string> names;
    if (!hasWildcard(leaf)) {
        // A plain name: one entry, found as any other name is found.
        const win32::path::Resolved entry = win32::path::resolve(pattern);
        // Takes the name as the disk spells it, which may differ in case from the one asked for.
        if (entry.exists()) names.emplace_back(win32::path::lastName(entry.path));
    } else {
        const std::vector<Token> tokens = tokenize(leaf);
        DIR* dir = ::opendir(folder.path.c_str());
        if (!dir) return fail(win32::path::errorFromErrno(errno), INVALID_HANDLE_VALUE);
        while (const dirent* d = ::readdir(dir)) {
            const std::string_view name = d->d_name;
            if (folder.path == "/" && (name == "." || name == "..")) continue;  // the root has neither
            if (Matcher(tokens, foldedCodePoints(name)).matches()) names.emplace_back(name);
        }
        ::closedir(dir);
        std::sort(names.begin(), names.end(), foldedLess);
    }

    auto find = std::make_shared<FindObject>();
    for (const std::string& name : names) {
        WIN32_FIND_DATAW data;
        if (describe(folder.path, name, data)) find->entries.push_back(data);
    }
    // Checked after describe(), so a search whose matches have all vanished counts as no match.
    if (find->entries.empty()) return fail(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
    *findData = find->entries[0];
    // Entry 0 has just been handed out, so FindNextFileW starts at 1.
    find->next = 1;
    return fail(ERROR_SUCCESS, win32::openHandle(std::move(find)));
}

BOOL FindNextFileW(HANDLE findFile, LPWIN32_FIND_DATAW findData) {
    const auto find = win32::lookupHandleAs<FindObject>(findFile);
    if (!find) return FALSE;
    if (!findData) return fail(ERROR_INVALID_PARAMETER, FALSE);
    // `next` stays at the end, so further calls keep giving the same answer.
    if (find->next >= find->entries.size()) return fail(ERROR_NO_MORE_FILES, FALSE);
    *findData = find->entries[find->next++];
    return fail(ERROR_SUCCESS, TRUE);
}

BOOL FindClose(HANDLE findFile) {
    // Accepts search handles alone, so a file handle passed here by mistake is not closed.
    if (!win32::lookupHandleAs<FindObject>(findFile)) return FALSE;
    return CloseHandle(findFile);
}
