/*
 * Registry helpers for tests, mostly thin wrappers over the win:: registry API that open a key by
 * its full path, act on it and close it. A failed gtest assertion returns only from the helper it
 * is in, so the helpers that open a key check for a null handle afterwards. MakeKeyBeyondLimits
 * bypasses the API and writes rows straight into the machine's SQLite registry database.
 * ExportKey, DeleteKeyTree and MakeClassIds go through the registry file reader and writer
 * instead.
 */
#include "tests/support/RegistrySteps.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>

#include "os/machine/Machine.h"
#include "os/registry/RegFile.h"
#include "os/registry/Registry.h"
#include "os/registry/internal/RegistryStore.h"
#include "os/types/Text.h"

namespace vantrell::test {

namespace {

// Opens (or creates) the key of a full registry path; fails the test and leaves `key` null when
// it cannot.
void OpenKey(const std::string& keyPath, bool create, win::HKEY& key) {
    // The key is cleared first because an ASSERT returns only from this function, and the caller
    // detects failure by the null key.
    key = nullptr;
    win::HKEY root = nullptr;
    std::string subKey;
    // A path whose root cannot be split off fails the test here.
    ASSERT_TRUE(win::SplitRegistryPath(keyPath, root, subKey)) << keyPath;
    if (create) {
        ASSERT_EQ(win::RegCreateKeyEx(root, subKey.c_str(), 0, nullptr, 0, win::KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  0)
            << keyPath;
    } else {
        // Opening without create fails the test when the key is missing.
        ASSERT_EQ(win::RegOpenKeyEx(root, subKey.c_str(), 0, win::KEY_ALL_ACCESS, &key), 0) << keyPath;
    }
}

// The key of a full registry path opened for reading, or null.
win::HKEY OpenForReading(const std::string& keyPath) {
    win::HKEY root = nullptr;
    std::string subKey;
    // This returns null quietly, with no test failure, so KeyThere and ValueThere can report
    // absence.
    if (!win::SplitRegistryPath(keyPath, root, subKey)) return nullptr;
    win::HKEY key = nullptr;
    if (win::RegOpenKeyEx(root, subKey.c_str(), 0, win::KEY_READ, &key) != 0) return nullptr;
    return key;
}

}  // namespace

void MakeKey(const std::string& keyPath) {
    win::HKEY key = nullptr;
    OpenKey(keyPath, true, key);
    if (key != nullptr) win::RegCloseKey(key);
}

void PutValue(const std::string& keyPath, const std::string& name, win::DWORD type, const std::vector<win::BYTE>& data) {
    win::HKEY key = nullptr;
    OpenKey(keyPath, true, key);
    if (key == nullptr) return;
    // An empty vector's data() may be null, so a pointer to one zero byte is passed with size 0
    // instead.
    const win::BYTE none = 0;
    const win::LONG result = win::RegSetValueEx(key, name.c_str(), 0, type, data.empty() ? &none : data.data(),
                                                static_cast<win::DWORD>(data.size()));
    // The key is closed before the assertion, so a failure does not leave it open.
    win::RegCloseKey(key);
    ASSERT_EQ(result, 0) << keyPath << " " << name;
}

void PutText(const std::string& keyPath, const std::string& name, const std::string& text) {
    std::vector<win::BYTE> data(text.begin(), text.end());
    // The stored bytes include the terminating NUL, so "ab" is stored as 3 bytes.
    data.push_back(0);
    PutValue(keyPath, name, win::REG_SZ, data);
}

void DeleteValue(const std::string& keyPath, const std::string& name) {
    win::HKEY key = nullptr;
    OpenKey(keyPath, false, key);
    if (key == nullptr) return;
    const win::LONG result = win::RegDeleteValue(key, name.c_str());
    win::RegCloseKey(key);
    ASSERT_EQ(result, 0) << keyPath << " " << name;
}

bool KeyThere(const std::string& keyPath) {
    const win::HKEY key = OpenForReading(keyPath);
    if (key == nullptr) return false;
    win::RegCloseKey(key);
    return true;
}

bool ValueThere(const std::string& keyPath, const std::string& name) {
    const win::HKEY key = OpenForReading(keyPath);
    if (key == nullptr) return false;
    win::DWORD size = 0;
    // Only the size is requested; a zero result means the value exists, whatever its data.
    const bool there = win::RegQueryValueEx(key, name.c_str(), nullptr, nullptr, nullptr, &size) == 0;
    win::RegCloseKey(key);
    return there;
}

void MakeKeyBeyondLimits(const std::string& keyPath) {
    win::HKEY root = nullptr;
    std::string subKey;
    std::string path;
    // Both the subkey and the root's database path are needed, because the root's path starts the
    // lower-case path that rows are keyed by.
    ASSERT_TRUE(win::SplitRegistryPath(keyPath, root, subKey) && win::reg::RootPath(root, path)) << keyPath;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(win::CurrentMachine().RegistryPath().c_str(), &db), SQLITE_OK);
    // Waits up to a minute while other connections hold the database.
    sqlite3_busy_timeout(db, 60000);
    sqlite3_stmt* find = nullptr;
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "SELECT id FROM keys WHERE lpath = ?1", -1, &find, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO keys(parent, name, lpath) VALUES(?1, ?2, ?3)", -1, &insert, nullptr);
    // IMMEDIATE takes the write lock before the first lookup, so no other writer can change the
    // rows between the lookups and the inserts.
    ASSERT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    std::string lpath = win::ToLower(path);
    sqlite3_bind_text(find, 1, lpath.c_str(), -1, SQLITE_TRANSIENT);
    // The root's row id is the first parent, or 0 when the root has no row.
    sqlite3_int64 id = sqlite3_step(find) == SQLITE_ROW ? sqlite3_column_int64(find, 0) : 0;
    sqlite3_reset(find);
    // Walks down one level per part: an existing row is reused, while a missing one is inserted
    // under the current parent and its new id becomes the next parent. For "A\B" under a root with
    // id 5 and no existing rows, A gets parent 5 and B gets A's new id.
    for (const std::string& part : win::Split(subKey, '\\')) {
        // Empty parts, as from doubled backslashes, are skipped.
        if (part.empty()) continue;
        // Names are stored as given but paths in lower case, so the lookups ignore case.
        lpath += "\\" + win::ToLower(part);
        sqlite3_bind_text(find, 1, lpath.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(find) == SQLITE_ROW) {
            id = sqlite3_column_int64(find, 0);
        } else {
            sqlite3_bind_int64(insert, 1, id);
            sqlite3_bind_text(insert, 2, part.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, lpath.c_str(), -1, SQLITE_TRANSIENT);
            EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
            sqlite3_reset(insert);
            id = sqlite3_last_insert_rowid(db);
        }
        sqlite3_reset(find);
    }
    EXPECT_EQ(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_finalize(find);
    sqlite3_finalize(insert);
    sqlite3_close(db);
}

std::string ExportKey(const std::string& keyPath) {
    win::RegFileContent content;
    // Any nonzero result from the read becomes the marker text.
    if (win::ReadRegistryTree(keyPath, content) != 0) return "<missing>";
    return win::FormatRegFile(content);
}

void DeleteKeyTree(const std::string& keyPath) {
    win::RegFileContent content;
    // Applied as an import of one key entry with its second field set; a nonzero result fails the
    // test.
    content.keys.push_back({keyPath, true, {}});
    ASSERT_EQ(win::ApplyRegFile(content), 0);
}

void MakeClassIds(int count) {
    std::string reg = "Windows Registry Editor Version 5.00\r\n\r\n";
    for (int i = 0; i < count; ++i) {
        char id[64];
        // Each id is `i` as eight hex digits: i = 26 gives {0000001A-0000-0000-0000-000000000000}.
        std::snprintf(id, sizeof id, "{%08X-0000-0000-0000-000000000000}", i);
        reg += std::string("[HKEY_CLASSES_ROOT\\CLSID\\") + id + "]\r\n@=\"Class\"\r\n\r\n";
    }
    // The whole text is parsed and applied in a single import.
    ASSERT_EQ(win::ApplyRegFile(win::ParseRegFile(reg)), 0);
}

void SetSetting(const char* name, const char* text) {
    win::HKEY key = nullptr;
    OpenKey("HKEY_CURRENT_USER\\Software\\Vantrell\\Settings\\General Settings", true, key);
    if (key == nullptr) return;
    // The results of the delete and the set are not checked, so removing a value that is not there
    // still passes.
    if (text == nullptr) {
        win::RegDeleteValue(key, name);
    } else {
        // The size counts the text's NUL.
        win::RegSetValueEx(key, name, 0, win::REG_SZ, reinterpret_cast<const win::BYTE*>(text),
                           static_cast<win::DWORD>(std::string(text).size() + 1));
    }
    win::RegCloseKey(key);
}

void TurnOnLogs(const TestMachine& m, const char* folder) {
    // The host folder is made first, then the two settings that switch logging on and point it at
    // `folder`.
    std::filesystem::create_directories(m.Host(folder));
    SetSetting("Is Save Logs", "True");
    SetSetting("Log Files Path", folder);
}

std::string TypedValueText(const std::string& keyPath, const std::string& name) {
    win::HKEY root = nullptr, key = nullptr;
    std::string sub;
    if (!win::SplitRegistryPath(keyPath, root, sub) || win::RegOpenKeyEx(root, sub.c_str(), 0, win::KEY_READ, &key) != 0)
        return "<no key>";
    win::DWORD type = 0, size = 0;
    std::string text = "<no value>";
    // The first query gets only the type and size; the second fills a buffer of that size.
    if (win::RegQueryValueEx(key, name.c_str(), nullptr, &type, nullptr, &size) == 0) {
        std::vector<win::BYTE> data(size);
        win::RegQueryValueEx(key, name.c_str(), nullptr, &type, data.data(), &size);
        // `size` after the second query is the byte count read. A REG_SZ "ab" stored by PutText
        // gives "1:ab" followed by its NUL byte.
        text = std::to_string(type) + ":" + std::string(data.begin(), data.begin() + size);
    }
    win::RegCloseKey(key);
    return text;
}

}  // namespace vantrell::test
