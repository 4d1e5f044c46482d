// The store under other processes: a write lock held elsewhere is waited for, and a writer killed
// in the middle of its transaction leaves nothing behind.
#include <gtest/gtest.h>

#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>
#include <string>
#include <thread>

#include "os/machine/Machine.h"
#include "os/registry/Registry.h"
#include "os/registry/internal/RegistryStore.h"
#include "os/types/WinError.h"
#include "tests/os/ChildProcess.h"
#include "tests/support/TestMachine.h"

using namespace win;
using vantrell::test::BuiltProgram;
using vantrell::test::Child;
using vantrell::test::TestMachine;
using vantrell::test::WaitFor;

namespace {

// A child process that opens a write transaction on the registry, adds a key in it, reports on
// `ready` and then waits for a byte on `go` before it commits.
pid_t StartHalfWriter(const std::string& database, int ready, int go) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    sqlite3* db = nullptr;
    if (sqlite3_open(database.c_str(), &db) != SQLITE_OK) _exit(2);
    sqlite3_busy_timeout(db, 10000);
    if (sqlite3_exec(db,
                     "BEGIN IMMEDIATE; INSERT INTO keys(parent, name, lpath) SELECT id, 'Half', "
                     "'hkey_local_machine\\half' FROM keys WHERE lpath = 'hkey_local_machine';",
                     nullptr, nullptr, nullptr) != SQLITE_OK)
        _exit(3);
    char c = 'r';
    if (write(ready, &c, 1) != 1) _exit(4);
    if (read(go, &c, 1) != 1) _exit(5);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    _exit(0);
}

LONG SetDword(const char* name, DWORD v) {
    HKEY key = nullptr;
    LONG rc = RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Store", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (rc != 0) return rc;
    rc = RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
    RegCloseKey(key);
    return rc;
}

int Reg(std::vector<std::string> args) {
    Child reg(BuiltProgram("reg"), std::move(args));
    const int status = reg.Reap();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

LONG OpenStoreKey(const char* path, REGSAM access) {
    HKEY key = nullptr;
    const LONG rc = RegOpenKeyEx(HKEY_LOCAL_MACHINE, path, 0, access, &key);
    if (rc == 0) RegCloseKey(key);
    return rc;
}

DWORD ReadDword(const char* name) {
    HKEY key = nullptr;
    DWORD v = 0, size = sizeof v;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Store", 0, KEY_READ, &key) != 0) return ~0u;
    if (RegQueryValueEx(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size) != 0) v = ~0u;
    RegCloseKey(key);
    return v;
}

bool HalfKeyExists() {
    HKEY key = nullptr;
    const LONG rc = RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Half", 0, KEY_READ, &key);
    if (rc == 0) RegCloseKey(key);
    return rc == 0;
}

}  // namespace

// A machine whose store another process holds in a write transaction that adds a key, not yet
// committed.
class RegistryStoreHalfWritten : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SetDword("before", 1), 0);  // opens this machine's store before the fork
        ASSERT_EQ(pipe(ready), 0);
        ASSERT_EQ(pipe(go), 0);
        child = StartHalfWriter(CurrentMachine().RegistryPath().string(), ready[1], go[0]);
        char c;
        ASSERT_EQ(read(ready[0], &c, 1), 1);
    }
    void TearDown() override {
        for (int fd : {ready[0], ready[1], go[0], go[1]})
            if (fd >= 0) close(fd);
    }

    TestMachine m;
    int ready[2] = {-1, -1};
    int go[2] = {-1, -1};
    pid_t child = -1;
};

TEST_F(RegistryStoreHalfWritten, LockHeldByAnotherProcessIsWaitedFor) {
    LONG rc = -1;
    std::thread writer([&] { rc = SetDword("during", 2); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(write(go[1], "g", 1), 1);
    writer.join();
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(HalfKeyExists());
}

TEST_F(RegistryStoreHalfWritten, WriterKilledMidTransactionLeavesStoreAsItWas) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);

    EXPECT_FALSE(HalfKeyExists());
    EXPECT_EQ(SetDword("after", 3), 0);
}

// Reads are answered from memory while nothing changed: every commit of another process must
// still show at the very next read.
TEST(RegistryStore, ReadsSeeAnotherProcessesCommitsAtOnce) {
    TestMachine m;
    ASSERT_EQ(SetDword("v", 1), 0);
    HKEY gone = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Store\\Gone", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                             &gone, nullptr), 0);
    RegCloseKey(gone);
    const struct {
        std::vector<std::string> reg;
        std::function<void()> check;
    } steps[] = {
        {{"add", "HKLM\\SOFTWARE\\Store", "/v", "v", "/t", "REG_DWORD", "/d", "2", "/f"},
         [] { EXPECT_EQ(ReadDword("v"), 2u); }},
        {{"delete", "HKLM\\SOFTWARE\\Store", "/v", "v", "/f"}, [] { EXPECT_EQ(ReadDword("v"), ~0u); }},
        {{"add", "HKLM\\SOFTWARE\\Store", "/v", "v", "/t", "REG_DWORD", "/d", "3", "/f"},
         [] { EXPECT_EQ(ReadDword("v"), 3u); }},
        {{"delete", "HKLM\\SOFTWARE\\Store\\Gone", "/f"},
         [] { EXPECT_EQ(OpenStoreKey("SOFTWARE\\Store\\Gone", KEY_READ), ERROR_FILE_NOT_FOUND); }},
        {{"add", "HKLM\\SOFTWARE\\Store\\Gone", "/f"},
         [] { EXPECT_EQ(OpenStoreKey("SOFTWARE\\Store\\Gone", KEY_READ), ERROR_SUCCESS); }},
        {{"protect", "HKLM\\SOFTWARE\\Store"},
         [] { EXPECT_EQ(OpenStoreKey("SOFTWARE\\Store\\Gone", KEY_SET_VALUE), ERROR_ACCESS_DENIED); }},
        {{"unprotect", "HKLM\\SOFTWARE\\Store"},
         [] { EXPECT_EQ(OpenStoreKey("SOFTWARE\\Store\\Gone", KEY_SET_VALUE), ERROR_SUCCESS); }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.reg[0] + " " + step.reg[1]);
        // Read twice first so the answer before the change is the remembered one.
        for (int i = 0; i < 2; ++i) {
            ReadDword("v");
            OpenStoreKey("SOFTWARE\\Store\\Gone", KEY_READ);
            OpenStoreKey("SOFTWARE\\Store\\Gone", KEY_SET_VALUE);
        }
        ASSERT_EQ(Reg(step.reg), 0);
        step.check();
    }
}

// A scan asks one key for thousands of names it does not hold: after a few of them the key is read
// whole once, and the rest are answered from memory, rightly, under any case, until something
// changes; a change by another process still shows at the very next read.
TEST(RegistryStore, ManyMissingNamesOfOneKeyAreAnsweredFromOneReadOfTheKey) {
    TestMachine m;
    ASSERT_EQ(SetDword("Present", 7), 0);
    ASSERT_EQ(SetDword("other", 8), 0);
    const auto store = reg::CurrentStore();
    ASSERT_NE(store, nullptr);
    const std::uint64_t before = store->ValueQueries();
    for (int i = 0; i < 1000; ++i) {
        EXPECT_EQ(ReadDword(("Missing " + std::to_string(i)).c_str()), ~0u);
        if (i % 100 == 0) {
            EXPECT_EQ(ReadDword("PRESENT"), 7u);
            EXPECT_EQ(ReadDword("Other"), 8u);
        }
    }
    EXPECT_LT(store->ValueQueries() - before, 50u);
    const struct {
        std::vector<std::string> reg;
        const char* name;
        DWORD expected;
    } steps[] = {
        {{"add", "HKLM\\SOFTWARE\\Store", "/v", "Missing 5", "/t", "REG_DWORD", "/d", "5", "/f"}, "missing 5", 5u},
        {{"delete", "HKLM\\SOFTWARE\\Store", "/v", "Present", "/f"}, "Present", ~0u},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.reg[0]);
        for (int i = 0; i < 20; ++i) ReadDword(("Again " + std::to_string(i)).c_str());
        ASSERT_EQ(Reg(step.reg), 0);
        EXPECT_EQ(ReadDword(step.name), step.expected);
    }
}

namespace {

// How many values of HKLM\SOFTWARE\Store the database file holds on its own, without its log: a
// copy of the file alone is read. -1 while the copy cannot be read (caught mid-write).
int ValuesInFileAlone(const std::filesystem::path& database, const std::filesystem::path& copy) {
    std::filesystem::remove(copy);
    std::filesystem::remove(copy.string() + "-wal");
    std::filesystem::remove(copy.string() + "-shm");
    std::error_code error;
    std::filesystem::copy_file(database, copy, error);
    if (error) return -1;
    sqlite3* db = nullptr;
    int count = -1;
    sqlite3_stmt* q = nullptr;
    if (sqlite3_open(copy.c_str(), &db) == SQLITE_OK &&
        sqlite3_prepare_v2(db,
                           "SELECT count(*) FROM vals v JOIN keys k ON k.id = v.key "
                           "WHERE k.lpath = 'hkey_local_machine\\software\\store'",
                           -1, &q, nullptr) == SQLITE_OK &&
        sqlite3_step(q) == SQLITE_ROW)
        count = sqlite3_column_int(q, 0);
    sqlite3_finalize(q);
    sqlite3_close(db);
    return count;
}

// The value lines of an export file whose names start with `prefix`.
int ExportedValues(const std::filesystem::path& file, const std::string& prefix) {
    std::ifstream in(file, std::ios::binary);
    int count = 0;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("\"" + prefix, 0) == 0) ++count;
    return count;
}

}  // namespace

// Commit after commit fills the log again and again: while the store stays open it is copied
// back into the database file, and every value stays readable here and by another process.
TEST(RegistryStore, ManyCommitsReachTheDatabaseFileWhileOpenAndAnotherProcessReadsThemAll) {
    TestMachine m;
    constexpr int kValues = 2000;
    for (int i = 0; i < kValues; ++i) ASSERT_EQ(SetDword(("n" + std::to_string(i)).c_str(), static_cast<DWORD>(i)), 0);
    const auto database = CurrentMachine().RegistryPath();
    // A log holds about a few hundred such commits before it is copied back.
    EXPECT_TRUE(WaitFor([&] { return ValuesInFileAlone(database, m.Folder() / "alone.db") >= kValues / 2; },
                        std::chrono::seconds(60)));
    for (int i = 0; i < kValues; i += 97) EXPECT_EQ(ReadDword(("n" + std::to_string(i)).c_str()), static_cast<DWORD>(i));
    const auto exported = m.Folder() / "store.reg";
    ASSERT_EQ(Reg({"export", "HKLM\\SOFTWARE\\Store", exported.string()}), 0);
    EXPECT_EQ(ExportedValues(exported, "n"), kValues);
}

// Another process writes more than a log holds in one import and ends: everything it wrote is in
// the database file itself once it has gone, and this process and a third one read all of it.
TEST(RegistryStore, WhatAnEndedProcessWroteIsInTheDatabaseFileAndReadByOthers) {
    TestMachine m;
    ASSERT_EQ(SetDword("before", 1), 0);  // this process holds the store open meanwhile
    constexpr int kValues = 1500;
    const auto import = m.Folder() / "big.reg";
    {
        std::ofstream out(import, std::ios::binary);
        out << "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Store]\r\n";
        const std::string data(3000, 'x');
        for (int i = 0; i < kValues; ++i) out << "\"big" << i << "\"=\"" << data << i << "\"\r\n";
    }
    ASSERT_EQ(Reg({"import", import.string()}), 0);
    EXPECT_EQ(ValuesInFileAlone(CurrentMachine().RegistryPath(), m.Folder() / "alone.db"), kValues + 1);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Store", 0, KEY_READ, &key), 0);
    for (int i = 0; i < kValues; i += 97) {
        char text[4000] = {};
        DWORD size = sizeof text;
        ASSERT_EQ(RegQueryValueEx(key, ("big" + std::to_string(i)).c_str(), nullptr, nullptr,
                                  reinterpret_cast<BYTE*>(text), &size), 0);
        EXPECT_EQ(std::string(text), std::string(3000, 'x') + std::to_string(i));
    }
    RegCloseKey(key);
    const auto exported = m.Folder() / "store.reg";
    ASSERT_EQ(Reg({"export", "HKLM\\SOFTWARE\\Store", exported.string()}), 0);
    EXPECT_EQ(ExportedValues(exported, "big"), kValues);
}
