#include "Win32/Windows.h"

#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using testsupport::readFile;
using namespace std::string_literals;

namespace {

class Registry : public testing::Test {
protected:
    fs::path userStore() const { return m_env.root().path() / "home/.config/glintmoor/registry"; }
    fs::path machineStore() const { return m_env.root().path() / "etc/xdg/glintmoor/registry"; }

    static LSTATUS setString(HKEY key, const char16_t* name, std::u16string_view text, bool terminated = true) {
        const DWORD bytes = static_cast<DWORD>((text.size() + (terminated ? 1 : 0)) * sizeof(WCHAR));
        const std::u16string copy(text);
        return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(copy.c_str()), bytes);
    }

    // The value's type and bytes, or the error of the query.
    static LSTATUS query(HKEY key, const char16_t* name, DWORD& type, std::string& bytes) {
        DWORD size = 0;
        LSTATUS status = RegQueryValueExW(key, name, nullptr, &type, nullptr, &size);
        if (status != ERROR_SUCCESS) return status;
        bytes.assign(size, '\0');
        status = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(bytes.data()), &size);
        bytes.resize(size);
        return status;
    }

    static std::u16string text(const std::string& bytes) {
        return std::u16string(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2);
    }

    testsupport::ScopedUserEnvironment m_env;
};

TEST_F(Registry, ValuesRoundTripWithSizeQueries) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Kavro\\Glintmoor 2010", 0, nullptr,
                              REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    EXPECT_EQ(setString(key, u"CheckForUpdate", u"Always"), ERROR_SUCCESS);
    EXPECT_EQ(setString(key, u"UpdateTarget", u"1036", false), ERROR_SUCCESS);  // written without terminator
    const DWORD volume = 35;
    EXPECT_EQ(RegSetValueExW(key, u"Volume", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&volume), 4), ERROR_SUCCESS);
    EXPECT_EQ(setString(key, nullptr, u"default"), ERROR_SUCCESS);
    EXPECT_EQ(setString(key, u"checkforupdate", u"Never"), ERROR_SUCCESS);  // names match without regard to case
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);

    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\kavro\\GLINTMOOR 2010\\", 0, KEY_QUERY_VALUE, &key),
              ERROR_SUCCESS);
    DWORD type = 0, size = 0;
    EXPECT_EQ(RegQueryValueExW(key, u"CheckForUpdate", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 12u);  // "Never" and its terminator
    WCHAR small[3];
    size = sizeof small;
    EXPECT_EQ(RegQueryValueExW(key, u"CheckForUpdate", nullptr, &type, reinterpret_cast<LPBYTE>(small), &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, 12u);

    std::string bytes;
    EXPECT_EQ(query(key, u"CheckForUpdate", type, bytes), ERROR_SUCCESS);
    EXPECT_EQ(text(bytes), std::u16string(u"Never", 6));
    EXPECT_EQ(query(key, u"UpdateTarget", type, bytes), ERROR_SUCCESS);
    EXPECT_EQ(text(bytes), u"1036");
    EXPECT_EQ(query(key, u"volume", type, bytes), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(bytes, std::string("\x23\0\0\0", 4));
    EXPECT_EQ(query(key, u"", type, bytes), ERROR_SUCCESS);
    EXPECT_EQ(text(bytes), std::u16string(u"default", 8));
    EXPECT_EQ(query(key, u"Missing", type, bytes), ERROR_FILE_NOT_FOUND);

    char narrow[16];
    size = sizeof narrow;
    EXPECT_EQ(RegQueryValueExA(key, "UPDATETARGET", nullptr, &type, reinterpret_cast<LPBYTE>(narrow), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(std::string(narrow, size), "1036");

    EXPECT_EQ(setString(key, u"Other", u"x"), ERROR_ACCESS_DENIED);  // opened for queries only
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Missing", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"\\Software", 0, KEY_READ, &key), ERROR_BAD_PATHNAME);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software\\kavro", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);

    // The store is readable text in the per-user configuration folder.
    const std::string file = readFile(userStore() / "HKEY_CURRENT_USER/software/kavro/glintmoor 2010/.values");
    EXPECT_NE(file.find("UpdateTarget\tsz\t1036\n"), std::string::npos) << file;
    EXPECT_NE(file.find("Volume\tdword\t35\n"), std::string::npos) << file;
}

TEST_F(Registry, MachineValuesAreKeptPerUserOverTheMachineWideStore) {
    const std::string machineFile = "glintmoor registry 1\nLANGUAGE\tsz\t1036\\0\nEdition\tsz\tBox\\0\n";
    fs::create_directories(machineStore() / "HKEY_LOCAL_MACHINE/software/glintmoor 2010");
    std::ofstream(machineStore() / "HKEY_LOCAL_MACHINE/software/glintmoor 2010/.values") << machineFile;

    HKEY key = nullptr;
    std::string bytes;
    DWORD type = 0;
    ASSERT_EQ(
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Glintmoor 2010\\", 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key),
        ERROR_SUCCESS);
    EXPECT_EQ(query(key, u"LANGUAGE", type, bytes), ERROR_SUCCESS);
    EXPECT_EQ(text(bytes), std::u16string(u"1036", 5));

    // A normal user's write to the machine key succeeds and wins over the machine-wide value.
    EXPECT_EQ(setString(key, u"LANGUAGE", u"1049", false), ERROR_SUCCESS);
    EXPECT_EQ(query(key, u"LANGUAGE", type, bytes), ERROR_SUCCESS);
    EXPECT_EQ(text(bytes), u"1049");
    EXPECT_EQ(query(key, u"Edition", type, bytes), ERROR_SUCCESS);  // still read from the machine store
    EXPECT_EQ(text(bytes), std::u16string(u"Box", 4));
    RegCloseKey(key);

    EXPECT_EQ(readFile(machineStore() / "HKEY_LOCAL_MACHINE/software/glintmoor 2010/.values"), machineFile);
    EXPECT_TRUE(fs::exists(userStore() / "HKEY_LOCAL_MACHINE/software/glintmoor 2010/.values"));
}

TEST_F(Registry, DamagedFilesReadAsEmptyAndAreKeptWhenRewritten) {
    const fs::path folder = userStore() / "HKEY_CURRENT_USER/software/glintmoor";
    fs::create_directories(folder);
    const std::string damaged[] = {
        "",
        "glintmoor registry 2\nName\tsz\tvalue\n",
        "glintmoor registry 1\nName\tsz\tvalue\\q\n",
        "glintmoor registry 1\nName\tdword\t12x\n",
        "glintmoor registry 1\nName\tdword\t4294967296\n",
        "glintmoor registry 1\nName\tsz\n",
        "glintmoor registry 1\nName\tbinary\tabc\n",
        "glintmoor registry 1\nName\tsz\tv\xff\xfe\n",
        "glintmoor registry 1\nName\tstring\tvalue\n",
        std::string("\0\x01\x02garbage", 10),
    };
    for (const std::string& contents : damaged) {
        SCOPED_TRACE(contents);
        std::ofstream(folder / ".values", std::ios::binary) << contents;
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Glintmoor", 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key),
                  ERROR_SUCCESS);
        DWORD type = 0;
        std::string bytes;
        testing::internal::CaptureStderr();
        EXPECT_EQ(query(key, u"Name", type, bytes), ERROR_FILE_NOT_FOUND);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("damaged"), std::string::npos);

        testing::internal::CaptureStderr();
        EXPECT_EQ(setString(key, u"Name", u"fresh"), ERROR_SUCCESS);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(readFile(folder / ".values.corrupt"), contents);
        EXPECT_EQ(query(key, u"Name", type, bytes), ERROR_SUCCESS);
        EXPECT_EQ(text(bytes), std::u16string(u"fresh", 6));
        RegCloseKey(key);
    }
}

TEST_F(Registry, AnyNameAndDataSurviveTheTextFormat) {
    struct Case {
        std::u16string name;
        DWORD type;
        std::string data;
    };
    const std::u16string awkward = u"tab\there\nline\\slash\0nul#"s;
    const Case cases[] = {
        {u"#starts like a comment", REG_SZ, std::string("a\0\t\0\n\0\\\0", 8)},
        {std::u16string(u"name\twith\ttabs"), REG_EXPAND_SZ, std::string("%\0P\0%\0\0\0", 8)},
        {u"Профиль", REG_SZ, std::string(reinterpret_cast<const char*>(awkward.data()), awkward.size() * 2)},
        {u"broken surrogate", REG_SZ, std::string("\x00\xd8x\0", 4)},
        {u"odd length", REG_SZ, std::string("abc", 3)},
        {u"blob", REG_BINARY, std::string("\0\xff\x10", 3)},
        {u"short dword", REG_DWORD, std::string("\x01\x02", 2)},
        {u"big", REG_QWORD, std::string("\xff\xff\xff\xff\xff\xff\xff\xff", 8)},
        {u"list", REG_MULTI_SZ, std::string("a\0\0\0b\0\0\0\0\0", 10)},
        {u"custom", 0x1234, std::string("\x01", 1)},
    };
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\.hidden/slash\\%20", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    for (const Case& c : cases) {
        EXPECT_EQ(RegSetValueExW(key, c.name.c_str(), 0, c.type, reinterpret_cast<const BYTE*>(c.data.data()),
                                 static_cast<DWORD>(c.data.size())),
                  ERROR_SUCCESS);
    }
    RegCloseKey(key);
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\.HIDDEN/SLASH\\%20", 0, KEY_READ, &key), ERROR_SUCCESS);
    for (const Case& c : cases) {
        SCOPED_TRACE(fs::path(c.name).string());
        DWORD type = 0;
        std::string bytes;
        EXPECT_EQ(query(key, c.name.c_str(), type, bytes), ERROR_SUCCESS);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(bytes, c.data);
    }
    RegCloseKey(key);
    EXPECT_TRUE(fs::exists(userStore() / "HKEY_CURRENT_USER/software/%2Ehidden%2Fslash/%2520/.values"));
}

}  // namespace
