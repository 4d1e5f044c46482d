/*
 * Checks the emulated registry through its public calls, on a fresh TestMachine in each test. It
 * covers case-insensitive but case-keeping names, typed values and the buffer-size rules of
 * queries, and the HKEY_CLASSES_ROOT and HKEY_CURRENT_USER views. It also covers per-key read-only
 * protection, delete rules and machine defaults that depend on the OS kind, enumeration order and
 * sizes, invalid handles, depth and length limits, and the parsing and naming of root keys. Small
 * helpers create keys, write strings and list sub-keys, so each test reads as a sequence of calls
 * and the Win32 error codes they must return.
 */
#include "os/registry/Registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "os/types/WinError.h"
#include "tests/support/TestMachine.h"

using namespace win;
using vantrell::test::TestMachine;

namespace {

// Stores text as REG_SZ including its terminating NUL, so the stored size is text.size() + 1. For
// example, "vtestfile" is stored as 10 bytes.
LONG SetString(HKEY key, const char* name, const std::string& text) {
    return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                         static_cast<DWORD>(text.size() + 1));
}

// Creates or opens a key with full access. A failure is recorded with the path, and nullptr comes
// back if the call wrote nothing.
HKEY Create(HKEY root, const char* path) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyEx(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), 0) << path;
    return key;
}

// Lists sub-key names by index until the call fails. The loop must end on ERROR_NO_MORE_ITEMS, so
// any other ending, such as a refused listing or a name too long for the 256-byte buffer, is
// reported as a failure.
std::vector<std::string> SubKeys(HKEY key) {
    std::vector<std::string> names;
    char name[256];
    DWORD index = 0;
    LONG rc;
    while ((rc = RegEnumKey(key, index++, name, sizeof name)) == 0) names.push_back(name);
    EXPECT_EQ(rc, static_cast<LONG>(ERROR_NO_MORE_ITEMS));
    return names;
}

}  // namespace

// Writes under one spelling, reaches the key and the value through other spellings, and checks
// that enumeration returns the names as they were first written.
TEST(Registry, KeysAndValueNamesIgnoreCaseAndKeepIt) {
    TestMachine m;
    HKEY key = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\MixedCase\\Inner");
    ASSERT_EQ(SetString(key, "ValueName", "v"), 0);
    RegCloseKey(key);

    HKEY again = nullptr;
    // Every path component differs in case from how it was created, so the lookup succeeds only if
    // names compare without regard to case.
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "software\\MIXEDCASE\\inner", 0, KEY_READ, &again), 0);
    DWORD type = 0, size = 0;
    // With a null data buffer and a size pointer, the call reports only the type and the size.
    EXPECT_EQ(RegQueryValueEx(again, "VALUENAME", nullptr, &type, nullptr, &size), 0);
    EXPECT_EQ(type, REG_SZ);
    char name[64];
    DWORD nameSize = sizeof name;
    // Enumeration must give back the case used at creation, not the case of the last lookup.
    ASSERT_EQ(RegEnumValue(again, 0, name, &nameSize, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_STREQ(name, "ValueName");
    RegCloseKey(again);

    HKEY parent = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_READ, &parent), 0);
    const auto names = SubKeys(parent);
    EXPECT_NE(std::find(names.begin(), names.end(), "MixedCase"), names.end());
    RegCloseKey(parent);

    // Creating with another case opens the same key.
    DWORD disposition = 0;
    HKEY same = nullptr;
    // A second create under another spelling must report that an existing key was opened, not that
    // a new sibling was made.
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\MIXEDCASE", 0, nullptr, 0, KEY_READ, nullptr, &same,
                             &disposition),
              0);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    RegCloseKey(same);
}

// Each value is written with its type and read back byte for byte. The cases include the default
// value, a string without a NUL, an empty binary and the bare type number 11, so the store must
// keep type and bytes exactly as given.
TEST(Registry, TypedValuesAndBufferRules) {
    TestMachine m;
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Types");
    const struct {
        const char* name;
        DWORD type;
        std::string data;
    } cases[] = {
        {"", REG_SZ, std::string("default\0", 8)},
        {"sz", REG_SZ, std::string("abc\0", 4)},
        {"noNul", REG_SZ, "abc"},
        {"expand", REG_EXPAND_SZ, std::string("%windir%\\x\0", 11)},
        {"bin", REG_BINARY, std::string("\x0a\xff\x00", 3)},
        {"empty", REG_BINARY, ""},
        {"dw", REG_DWORD, std::string("\x10\0\0\0", 4)},
        {"multi", REG_MULTI_SZ, std::string("one\0two\0\0", 9)},
        {"none", REG_NONE, "x"},
        {"odd", 11, std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8)},
    };
    // Every value is written before any is read, so later writes must not disturb earlier ones.
    for (const auto& c : cases)
        ASSERT_EQ(RegSetValueEx(key, c.name, 0, c.type, reinterpret_cast<const BYTE*>(c.data.data()),
                                static_cast<DWORD>(c.data.size())),
                  0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // type starts at 99, so a call that leaves it untouched shows up as a mismatch.
        DWORD type = 99, size = 0;
        ASSERT_EQ(RegQueryValueEx(key, c.name, nullptr, &type, nullptr, &size), 0);
        EXPECT_EQ(type, c.type);
        ASSERT_EQ(size, c.data.size());
        // The buffer is four bytes larger than needed. bufferSize must come back as the data size,
        // for example 9 for multi rather than the 13 offered.
        std::string buffer(size + 4, '#');
        DWORD bufferSize = static_cast<DWORD>(buffer.size());
        ASSERT_EQ(RegQueryValueEx(key, c.name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer.data()), &bufferSize), 0);
        EXPECT_EQ(buffer.substr(0, bufferSize), c.data);
        // Skipped for the empty value, where size - 1 would wrap around to the largest DWORD.
        if (size > 0) {
            // One byte too few must give ERROR_MORE_DATA and set the needed size. For example, dw
            // is offered 3 bytes and must report 4.
            DWORD small = size - 1;
            EXPECT_EQ(RegQueryValueEx(key, c.name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer.data()), &small),
                      static_cast<LONG>(ERROR_MORE_DATA));
            EXPECT_EQ(small, size);
        }
    }
    // A missing value, and the default value once it is deleted.
    DWORD size = 0;
    // A missing name gives ERROR_FILE_NOT_FOUND even when only its size is asked for.
    EXPECT_EQ(RegQueryValueEx(key, "missing", nullptr, nullptr, nullptr, &size), static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(RegDeleteValue(key, ""), 0);
    // nullptr and "" both name the default value: once it is deleted through "", a query through
    // nullptr no longer finds it.
    EXPECT_EQ(RegQueryValueEx(key, nullptr, nullptr, nullptr, nullptr, &size), static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(RegDeleteValue(key, "missing"), static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    RegCloseKey(key);
}

// A key written through HKEY_CLASSES_ROOT must appear under HKLM\SOFTWARE\Classes. A key written
// through HKEY_CURRENT_USER must appear under HKEY_USERS\<current user SID>.
TEST(Registry, ClassesRootAndCurrentUserAreViewsOfTheirKeys) {
    TestMachine m;
    HKEY key = Create(HKEY_CLASSES_ROOT, ".vtest");
    ASSERT_EQ(SetString(key, "", "vtestfile"), 0);
    RegCloseKey(key);
    HKEY seen = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\.vtest", 0, KEY_READ, &seen), 0);
    RegCloseKey(seen);

    key = Create(HKEY_CURRENT_USER, "Software\\Mine");
    RegCloseKey(key);
    // CurrentUserSid() gives the name of the HKEY_USERS sub-key that HKEY_CURRENT_USER stands for.
    const std::string viaUsers = CurrentUserSid() + "\\Software\\Mine";
    EXPECT_EQ(RegOpenKeyEx(HKEY_USERS, viaUsers.c_str(), 0, KEY_READ, &seen), 0);
    RegCloseKey(seen);
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes"), static_cast<LONG>(ERROR_ACCESS_DENIED));
}

// Marks SOFTWARE\Locked read-only and checks the result. Opens asking for write rights fail on
// that key and on keys below it, read opens succeed, and missing keys still report not found.
TEST(Registry, ReadOnlyKeysRefuseWriteAccess) {
    TestMachine m;
    HKEY key = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Locked\\Below");
    ASSERT_EQ(SetString(key, "v", "1"), 0);
    RegCloseKey(key);
    // Protection is set here through the short HKLM spelling and lifted at the end through
    // HKEY_LOCAL_MACHINE, so both spellings must reach the same key.
    ASSERT_EQ(SetKeyReadOnlyForUser("HKLM\\SOFTWARE\\Locked", true), 0);

    // SOFTWARE\Locked\Missing must report not found rather than denied. SOFTWARE\LockedNot only
    // shares the prefix Locked and does not exist.
    const struct {
        const char* path;
        REGSAM access;
        LONG expected;
    } cases[] = {
        {"SOFTWARE\\Locked", KEY_READ, 0},
        {"SOFTWARE\\Locked", 0x3F, static_cast<LONG>(ERROR_ACCESS_DENIED)},
        {"SOFTWARE\\Locked\\Below", KEY_SET_VALUE, static_cast<LONG>(ERROR_ACCESS_DENIED)},
        {"SOFTWARE\\Locked\\Below", KEY_QUERY_VALUE, 0},
        {"SOFTWARE\\Locked\\Missing", 0x3F, static_cast<LONG>(ERROR_FILE_NOT_FOUND)},
        {"SOFTWARE\\LockedNot", KEY_READ, static_cast<LONG>(ERROR_FILE_NOT_FOUND)},
    };
    for (const auto& c : cases) {
        HKEY k = nullptr;
        EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, c.path, 0, c.access, &k), c.expected) << c.path;
        // k starts as nullptr and is closed only when an open filled it in.
        if (k != nullptr) RegCloseKey(k);
    }
    // A key opened for reading cannot be written through; nor can the protected tree be changed.
    HKEY reader = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Locked\\Below", 0, KEY_READ, &reader), 0);
    // The write is refused: this handle was opened for reading only, and the key lies in the
    // protected tree.
    EXPECT_EQ(SetString(reader, "v", "2"), static_cast<LONG>(ERROR_ACCESS_DENIED));
    RegCloseKey(reader);
    HKEY created = nullptr;
    // Creating a sub-key that does not yet exist under the protected key is refused as well.
    EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Locked\\New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                             &created, nullptr),
              static_cast<LONG>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Locked\\Below"), static_cast<LONG>(ERROR_ACCESS_DENIED));

    // Lifting protection must give back write opens on the top key.
    ASSERT_EQ(SetKeyReadOnlyForUser("HKEY_LOCAL_MACHINE\\SOFTWARE\\Locked", false), 0);
    HKEY writer = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Locked", 0, 0x3F, &writer), 0);
    RegCloseKey(writer);
}

// Deleting a key that has sub-keys is refused on the Xp kind, which keeps the whole tree, and
// succeeds on the Win98 kind, which removes the tree. On both kinds a missing key reports not
// found.
TEST(Registry, DeleteKeyFollowsTheOsRules) {
    for (const OsKind os : {OsKind::Xp, OsKind::Win98}) {
        TestMachine m(os);
        SCOPED_TRACE(OsKindName(os));
        HKEY key = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tree\\Child\\Grandchild");
        RegCloseKey(key);
        const LONG rc = RegDeleteKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tree");
        HKEY probe = nullptr;
        const LONG after = RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tree\\Child\\Grandchild", 0, KEY_READ, &probe);
        if (os == OsKind::Xp) {
            EXPECT_EQ(rc, static_cast<LONG>(ERROR_ACCESS_DENIED));
            EXPECT_EQ(after, 0);
            RegCloseKey(probe);
            // On Xp the leaf has no sub-keys, so it can be deleted.
            EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tree\\Child\\Grandchild"), 0);
        } else {
            EXPECT_EQ(rc, 0);
            EXPECT_EQ(after, static_cast<LONG>(ERROR_FILE_NOT_FOUND));
        }
        EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Nothing"), static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    }
}

TEST(Registry, EnumerationOrderAndEnd) {
    TestMachine m;
    HKEY key = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Order");
    // The names are chosen so that the case-insensitive order differs from both creation order and
    // byte order. Byte order would give A_, Ab, C, a, b.
    for (const char* name : {"b", "A_", "a", "C", "Ab"}) RegCloseKey(Create(key, name));
    for (const char* name : {"zeta", "Alpha", "mid"}) ASSERT_EQ(SetString(key, name, name), 0);
    // Sub-keys sorted without regard to case ('_' after the letters, as upper case compares);
    // values in the order they were made, an overwrite keeping its place.
    EXPECT_EQ(SubKeys(key), (std::vector<std::string>{"a", "Ab", "A_", "b", "C"}));
    // Overwriting under another spelling must change only the data: "zeta" keeps its spelling and
    // its first place.
    ASSERT_EQ(SetString(key, "ZETA", "again"), 0);
    std::vector<std::string> values;
    char name[64];
    DWORD size = sizeof name;
    // size is both input and output, so it is reset before each call. Otherwise a short name left
    // in it would cut off the next, longer one.
    for (DWORD i = 0; RegEnumValue(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) == 0; ++i, size = sizeof name)
        values.push_back(name);
    EXPECT_EQ(values, (std::vector<std::string>{"zeta", "Alpha", "mid"}));
    size = sizeof name;
    EXPECT_EQ(RegEnumValue(key, 3, name, &size, nullptr, nullptr, nullptr, nullptr), static_cast<LONG>(ERROR_NO_MORE_ITEMS));

    // Short buffers.
    char tiny[2];
    // Index 1 is "Ab", which needs 3 bytes with its NUL, so a 2-byte buffer gives ERROR_MORE_DATA
    // from both calls.
    EXPECT_EQ(RegEnumKey(key, 1, tiny, sizeof tiny), static_cast<LONG>(ERROR_MORE_DATA));
    DWORD tinySize = sizeof tiny;
    EXPECT_EQ(RegEnumKeyEx(key, 1, tiny, &tinySize, nullptr, nullptr, nullptr, nullptr), static_cast<LONG>(ERROR_MORE_DATA));

    // Expected sizes: 5 sub-keys; longest sub-key name 2 ("Ab", "A_"); 3 values; longest value
    // name 5 ("Alpha"); longest data 6 bytes ("Alpha" or "again", each with its NUL). The name
    // lengths do not count the NUL.
    DWORD subKeys = 0, maxSub = 0, count = 0, maxName = 0, maxData = 0;
    ASSERT_EQ(RegQueryInfoKey(key, nullptr, nullptr, nullptr, &subKeys, &maxSub, nullptr, &count, &maxName, &maxData,
                              nullptr, nullptr),
              0);
    EXPECT_EQ(subKeys, 5u);
    EXPECT_EQ(maxSub, 2u);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(maxName, 5u);
    EXPECT_EQ(maxData, 6u);

    // A key deleted while listed disappears from a listing started again.
    EXPECT_EQ(RegDeleteKey(key, "a"), 0);
    EXPECT_EQ(SubKeys(key), (std::vector<std::string>{"Ab", "A_", "b", "C"}));
    RegCloseKey(key);

    HKEY notListable = nullptr;
    // Opened with KEY_QUERY_VALUE alone, the handle lacks the right to list sub-keys.
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Order", 0, KEY_QUERY_VALUE, &notListable), 0);
    EXPECT_EQ(RegEnumKey(notListable, 0, name, sizeof name), static_cast<LONG>(ERROR_ACCESS_DENIED));
    RegCloseKey(notListable);
}

TEST(Registry, BadHandlesAndRoots) {
    TestMachine m;
    HKEY key = nullptr;
    // HKEY_PERFORMANCE_DATA is a root this registry refuses, and 0x1234 is a made-up handle. Both
    // give ERROR_INVALID_HANDLE, and key must still be nullptr afterwards.
    EXPECT_EQ(RegOpenKeyEx(HKEY_PERFORMANCE_DATA, "x", 0, KEY_READ, &key), static_cast<LONG>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(RegOpenKeyEx(reinterpret_cast<HKEY>(0x1234), "x", 0, KEY_READ, &key), static_cast<LONG>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(RegCloseKey(reinterpret_cast<HKEY>(0x1234)), static_cast<LONG>(ERROR_INVALID_HANDLE));
    // An empty sub-key path opens the root itself, while deleting through an empty path is
    // refused.
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "", 0, KEY_READ, &key), 0);
    RegCloseKey(key);
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, ""), static_cast<LONG>(ERROR_ACCESS_DENIED));
    // A value set through a handle of a key deleted meanwhile.
    HKEY doomed = Create(HKEY_CURRENT_USER, "Software\\Doomed");
    // The handle stays open across the delete, and a later write through it must give
    // ERROR_KEY_DELETED.
    ASSERT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Software\\Doomed"), 0);
    EXPECT_EQ(SetString(doomed, "v", "x"), static_cast<LONG>(ERROR_KEY_DELETED));
    RegCloseKey(doomed);
}

// Each OS kind seeds its own Startup shell folder path, and of the three only the Me kind has a
// RunServices key. Every kind must list at least two Winsock catalog entries.
TEST(Registry, MachineDefaultsFollowTheOsKind) {
    const struct {
        OsKind os;
        const char* startup;
        bool runServices;
    } cases[] = {
        {OsKind::Xp, "C:\\Documents and Settings\\User\\Start Menu\\Programs\\Startup", false},
        {OsKind::Nt4, "C:\\WINNT\\Profiles\\User\\Start Menu\\Programs\\Startup", false},
        {OsKind::Me, "C:\\WINDOWS\\Start Menu\\Programs\\Startup", true},
    };
    for (const auto& c : cases) {
        TestMachine m(c.os);
        SCOPED_TRACE(OsKindName(c.os));
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                               0, KEY_READ, &key),
                  0);
        char text[MAX_PATH];
        DWORD size = sizeof text;
        ASSERT_EQ(RegQueryValueEx(key, "Startup", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size), 0);
        EXPECT_STREQ(text, c.startup);
        RegCloseKey(key);
        const LONG rc = RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\RunServices", 0,
                                     KEY_READ, &key);
        // Compared as present or absent, so the check does not depend on which error code a
        // missing key gives.
        EXPECT_EQ(rc == 0, c.runServices);
        if (rc == 0) RegCloseKey(key);
        ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE,
                               "SYSTEM\\CurrentControlSet\\Services\\WinSock2\\Parameters\\Protocol_Catalog9\\Catalog_Entries",
                               0, KEY_READ, &key),
                  0);
        EXPECT_GE(SubKeys(key).size(), 2u);
        RegCloseKey(key);
    }
}

// Checks the limits on depth and length. A key 512 levels below HKEY_LOCAL_MACHINE is allowed, and
// one level deeper is refused, whether it is reached from the root or through the deepest handle.
// Value names of MAX_VALUE_NAME characters pass, and one character more fails.
TEST(Registry, KeysAndNamesBeyondWindowsLimitsAreRefused) {
    TestMachine m;
    std::string deep = "SOFTWARE";
    // SOFTWARE is level 1, and each of the 511 "\k" parts adds one level.
    for (int level = 1; level < 512; ++level) deep += "\\k";  // 512 levels below HKEY_LOCAL_MACHINE
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, deep.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), 0);
    // One more level, asked through the deepest key or from the root.
    HKEY refused = nullptr;
    EXPECT_EQ(RegCreateKeyEx(key, "k", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &refused, nullptr),
              static_cast<LONG>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, (deep + "\\k").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                             &refused, nullptr),
              static_cast<LONG>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(refused, nullptr);
    const std::string longest(MAX_VALUE_NAME, 'v');
    EXPECT_EQ(SetString(key, longest.c_str(), "x"), 0);
    EXPECT_EQ(SetString(key, (longest + "v").c_str(), "x"), static_cast<LONG>(ERROR_INVALID_PARAMETER));
    RegCloseKey(key);
    const std::string name256(256, 'n');
    // A single key name of 256 characters is refused even though the path is only two levels deep.
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, ("Software\\" + name256).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &refused, nullptr),
              static_cast<LONG>(ERROR_INVALID_PARAMETER));
}

// On the Win98 kind a read-only key deep in a tree makes deleting an ancestor fail, and the whole
// tree survives.
TEST(Registry, AReadOnlyKeyKeepsTheTreeAboveIt) {
    // Windows 9x deletes a whole tree in one call; NT refuses a key with sub-keys anyway.
    TestMachine m(OsKind::Win98);
    RegCloseKey(Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Parent\\Locked\\Below"));
    RegCloseKey(Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Other\\Free"));
    ASSERT_EQ(SetKeyReadOnlyForUser("HKLM\\SOFTWARE\\Parent\\Locked", true), 0);
    // Protection of a key that does not exist stops nothing.
    ASSERT_EQ(SetKeyReadOnlyForUser("HKLM\\SOFTWARE\\Other\\Free\\Missing", true), 0);
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Parent"), static_cast<LONG>(ERROR_ACCESS_DENIED));
    HKEY probe = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Parent\\Locked\\Below", 0, KEY_READ, &probe), 0);
    RegCloseKey(probe);
    // Other is protected only through a key that does not exist, so deleting Other still succeeds.
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Other"), 0);
}

// SplitRegistryPath accepts short and long root names in any case and returns the rest of the path
// as the sub-key. HKU and HKUS both give HKEY_USERS. It refuses roots this registry does not hold,
// unknown prefixes and the empty path.
TEST(Registry, RootNamesComeFromOneTable) {
    const struct {
        const char* path;
        HKEY root;  // nullptr: refused
        const char* subKey;
    } cases[] = {
        {"HKLM\\Software", HKEY_LOCAL_MACHINE, "Software"},
        {"hkey_current_user", HKEY_CURRENT_USER, ""},
        {"HKCR\\CLSID\\x", HKEY_CLASSES_ROOT, "CLSID\\x"},
        {"HKU\\.Default", HKEY_USERS, ".Default"},
        {"HKUS\\.Default", HKEY_USERS, ".Default"},
        {"HKCC\\System", HKEY_CURRENT_CONFIG, "System"},
        {"HKPD\\x", nullptr, ""},           // a root this registry does not hold
        {"HKEY_DYN_DATA\\x", nullptr, ""},
        {"HKLMX\\Software", nullptr, ""},
        {"", nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        HKEY root = nullptr;
        std::string subKey;
        // Returns true exactly when a root is expected, and root and subKey are checked only in
        // that case.
        EXPECT_EQ(SplitRegistryPath(c.path, root, subKey), c.root != nullptr);
        if (c.root == nullptr) continue;
        EXPECT_EQ(root, c.root);
        EXPECT_EQ(subKey, c.subKey);
    }
    // With false as the second argument, "HKLM" is not accepted but the long name is. "hkpd"
    // resolves to HKEY_PERFORMANCE_DATA only when true, true is passed.
    EXPECT_EQ(RootKeyFromName("HKLM", false), nullptr);
    EXPECT_EQ(RootKeyFromName("HKEY_LOCAL_MACHINE", false), HKEY_LOCAL_MACHINE);
    EXPECT_EQ(RootKeyFromName("hkpd", true, true), HKEY_PERFORMANCE_DATA);
    // HKEY_DYN_DATA has no full or four-letter name unless the extra true is passed. The
    // four-letter name of HKEY_USERS is HKUS.
    EXPECT_STREQ(RootKeyName(HKEY_DYN_DATA), "");
    EXPECT_STREQ(RootKeyName(HKEY_DYN_DATA, true), "HKEY_DYN_DATA");
    EXPECT_STREQ(RootKeyFourLetterName(HKEY_USERS), "HKUS");
    EXPECT_STREQ(RootKeyFourLetterName(HKEY_LOCAL_MACHINE), "HKLM");
    EXPECT_STREQ(RootKeyFourLetterName(HKEY_DYN_DATA), "");
    EXPECT_STREQ(RootKeyFourLetterName(HKEY_DYN_DATA, true), "HKDD");
}
