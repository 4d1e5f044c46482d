#include "engine/scan/WalkAhead.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <mutex>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/ErrorTrap.h"
#include "tests/support/OpenedFiles.h"
#include "tests/support/PeBuilder.h"
#include "tests/support/TestMachine.h"

namespace {

namespace fs = std::filesystem;
using vantrell::test::BuildPe;
using vantrell::test::OpenedFiles;
using vantrell::test::PeVersion;
using vantrell::test::TestMachine;
using Texts = std::vector<std::string>;

bool EndsWithExe(const std::string& file) { return file.size() > 4 && file.compare(file.size() - 4, 4, ".exe") == 0; }

class WalkAheadTest : public ::testing::Test {
protected:
    // Waits until `count` folders are ready; false after a few seconds without them.
    static bool WaitReady(WalkAhead& ahead, std::size_t count) {
        for (int i = 0; i < 500 && ahead.Ready() < count; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return ahead.Ready() >= count;
    }
    // Waits until the read-ahead says it is spent; false after a few seconds without it.
    static bool WaitSpent(WalkAhead& ahead) {
        for (int i = 0; i < 500; ++i) {
            if (ahead.Spent()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    static Texts Reads(const WalkFolder& folder) {
        Texts names;
        for (const auto& r : folder.reads) names.push_back(r.name);
        return names;
    }
    static Texts Weights(const WalkFolder& folder) {
        Texts names;
        for (const auto& w : folder.weights) names.push_back(w.name + (w.tooBig ? " big" : " small"));
        return names;
    }
    void Pe(const std::string& path, const std::string& company) {
        PeVersion v;
        v.CompanyName = company;
        m.WriteFile(path, BuildPe(v));
    }

    TestMachine m;
};

// The folders come in the order the walk enters them, files before the folders below them; only
// the files the walk checks are kept, with their version texts and stamps; a weighed walk's
// folders over the size limit are weighed but not entered.
TEST_F(WalkAheadTest, FoldersComeInTheWalksOrderWithWhatTheWalkWouldRead) {
    Pe("C:\\T\\a.exe", "Acme");
    m.WriteFile("C:\\T\\n.txt", "text");
    m.WriteFile("C:\\T\\plain.exe", "no version texts");
    Pe("C:\\T\\Small\\s.exe", "Small Co");
    Pe("C:\\T\\Small\\Deeper\\d.exe", "Deep Co");
    m.WriteFile("C:\\T\\Huge\\pad.bin", std::string(5000001, 'x'));
    Pe("C:\\U\\u.exe", "Other");

    const std::uint64_t before = WalkFolder::Now();
    WalkAhead ahead({{"C:\\T", true, true}, {"", true, false}, {"C:\\U\\", false, false}}, EndsWithExe);
    ASSERT_TRUE(WaitReady(ahead, 4));

    auto top = ahead.Take("C:\\T\\");
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(Reads(*top), (Texts{"a.exe", "plain.exe"}));
    ASSERT_EQ(top->infos.size(), 1u);
    EXPECT_EQ(top->infos[0].CompanyName, "Acme");
    EXPECT_EQ(top->reads[0].info, 0);
    EXPECT_EQ(top->reads[1].info, -1);
    EXPECT_EQ(top->reads[1].stamp.length, 16);
    EXPECT_GE(top->listedAt, before);
    EXPECT_NE(top->written, 0u);
    ASSERT_TRUE(top->weighed);
    EXPECT_EQ(Weights(*top), (Texts{"Huge big", "Small small"}));

    auto small = ahead.Take("C:\\T\\Small\\");
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(Reads(*small), (Texts{"s.exe"}));
    EXPECT_EQ(Weights(*small), (Texts{"Deeper small"}));
    ASSERT_NE(ahead.Take("C:\\T\\Small\\Deeper\\"), nullptr);
    auto other = ahead.Take("C:\\U\\");
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(other->weighed);
    EXPECT_EQ(other->infos.at(0).CompanyName, "Other");
    // All is taken: the next folder is the walk's own.
    EXPECT_EQ(ahead.Take("C:\\V\\"), nullptr);
}

// A folder that is not the next one read ahead, or not ready yet, ends the read-ahead for good.
TEST_F(WalkAheadTest, TheFirstFolderTheWalkReadsItselfEndsTheReadAhead) {
    for (const char* f : {"C:\\T\\A\\a.exe", "C:\\T\\B\\b.exe"}) Pe(f, "Acme");
    struct Case {
        const char* what;
        const char* first;
    } const cases[] = {
        {"another folder first", "C:\\T\\B\\"},
        {"a folder the thread has not read", "C:\\Elsewhere\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WalkAhead ahead({{"C:\\T", true, false}}, EndsWithExe);
        ASSERT_TRUE(WaitReady(ahead, 3));
        ASSERT_NE(ahead.Take("C:\\T\\"), nullptr);
        EXPECT_EQ(ahead.Take(c.first), nullptr);
        EXPECT_EQ(ahead.Ready(), 0u);
        EXPECT_EQ(ahead.Take("C:\\T\\A\\"), nullptr);
    }
}

// What is read ahead of each file carries the stamp the walk's own listing gives it while it is
// unchanged, whatever the entry is (a file with or without version texts, a link, a pipe), so the
// walk takes every such read; once a file changes, its read is not taken.
TEST_F(WalkAheadTest, EveryReadIsStampedAsTheWalksListingSeesTheFile) {
    Pe("C:\\T\\a.exe", "Acme");
    m.WriteFile("C:\\T\\b.exe", "no version texts");
    m.WriteFile("C:\\T\\c.txt", "not read");
    const fs::path folder = m.Host("C:\\T");
    ASSERT_EQ(::mkfifo((folder / "pipe.exe").c_str(), 0600), 0);
    fs::create_symlink(folder / "a.exe", folder / "link.exe");
    // Settled: changed well before the read-ahead.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const char* name : {"a.exe", "b.exe", "pipe.exe"}) fs::last_write_time(folder / name, old);
    struct timespec hourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (folder / "link.exe").c_str(), hourAgo, AT_SYMLINK_NOFOLLOW), 0);
    fs::last_write_time(folder, old);
    // The walk's own look at each file, in its listing's order.
    const auto walked = [&](WalkFolder* ahead, std::size_t* taken) {
        WalkFolderMatch match(ahead);
        WalkFolder::Listing listing("C:\\T\\");
        const win::MachineFolder held("C:\\T");
        Texts names;
        EXPECT_TRUE(listing.Opened());
        do {
            const win::WIN32_FIND_DATA& data = listing.Entry();
            const std::string name = data.cFileName;
            if (name == ".") match.Folder(WalkFolder::WrittenOf(data));
            if (name == "." || name == ".." || !EndsWithExe(name)) continue;
            names.push_back(name);
            struct stat info {};
            EXPECT_TRUE(held.Stat(name, info)) << name;
            if (match.ReadOf(name, WalkFolder::StampOf(info)) != nullptr) ++*taken;
        } while (listing.Next());
        return names;
    };
    // The files' inodes changed a moment ago, as their times were put back: the read-ahead is taken
    // as made a while after that, when it would hold.
    const auto later = [](WalkFolder& ahead) { ahead.listedAt += 30000000; };
    {
        WalkAhead ahead({{"C:\\T", false, false}}, EndsWithExe);
        ASSERT_TRUE(WaitReady(ahead, 1));
        auto top = ahead.Take("C:\\T\\");
        ASSERT_NE(top, nullptr);
        EXPECT_EQ(Reads(*top), (Texts{"a.exe", "b.exe", "link.exe", "pipe.exe"}));
        later(*top);
        std::size_t taken = 0;
        EXPECT_EQ(walked(top.get(), &taken), Reads(*top));
        EXPECT_EQ(taken, 4u);
    }
    {
        WalkAhead ahead({{"C:\\T", false, false}}, EndsWithExe);
        ASSERT_TRUE(WaitReady(ahead, 1));
        auto top = ahead.Take("C:\\T\\");
        ASSERT_NE(top, nullptr);
        later(*top);
        // Rewritten since, in place (the folder unchanged): its length and time tell it.
        m.WriteFile("C:\\T\\b.exe", "other text");
        fs::last_write_time(folder, old);
        std::size_t taken = 0;
        walked(top.get(), &taken);
        EXPECT_EQ(taken, 3u);
    }
}

// Every read of the folder carries the file's own length and time, no error, and texts for the
// program `withTexts` alone.
void ExpectStampedAsOnDisk(const fs::path& folder, const WalkFolder& read, const std::string& withTexts) {
    for (const auto& each : read.reads) {
        struct stat info {};
        ASSERT_EQ(::lstat((folder / each.name).c_str(), &info), 0) << each.name;
        EXPECT_EQ(each.stamp, WalkFolder::StampOf(info)) << each.name;
        EXPECT_EQ(each.stamp.length, info.st_size) << each.name;
        EXPECT_FALSE(each.error) << each.name;
        EXPECT_EQ(each.info >= 0, each.name == withTexts) << each.name;
    }
}

// A plain file too short for a program's header has no version texts: the read-ahead looks at it
// and stamps it by that look, as the walk's listing sees it, and never opens it; a file long
// enough to hold one is opened and read.
TEST_F(WalkAheadTest, AFileTooShortForAProgramIsStampedByALookAndNeverOpened) {
    Pe("C:\\T\\a.exe", "Acme");
    m.WriteFile("C:\\T\\empty.exe", "");
    m.WriteFile("C:\\T\\short.exe", std::string(63, 'M'));
    m.WriteFile("C:\\T\\long.exe", std::string(64, 'M'));
    const fs::path folder = m.Host("C:\\T");
    const OpenedFiles opened(folder);
    ASSERT_TRUE(opened.Watching());
    WalkAhead ahead({{"C:\\T", false, false}}, EndsWithExe);
    ASSERT_TRUE(WaitReady(ahead, 1));
    const auto top = ahead.Take("C:\\T\\");
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(Reads(*top), (Texts{"a.exe", "empty.exe", "long.exe", "short.exe"}));
    ExpectStampedAsOnDisk(folder, *top, "a.exe");
    EXPECT_EQ(opened.Names(), (Texts{"a.exe", "long.exe"}));
}

// In a run of files long enough to read, each is opened without a look first: a short file met
// in such a run is opened, reads as nothing (no texts, no error) and is stamped as listed, and the
// files after it are looked at first again.
TEST_F(WalkAheadTest, AShortFileInARunOfLongOnesReadsAsNothingAndTheLookComesBack) {
    Texts expectedOpened;
    for (int i = 0; i < 9; ++i) {
        const std::string name = "l0" + std::to_string(i) + ".exe";
        m.WriteFile("C:\\T\\" + name, std::string(64, 'M'));
        expectedOpened.push_back(name);
    }
    m.WriteFile("C:\\T\\m1.exe", "");
    m.WriteFile("C:\\T\\m2.exe", std::string(63, 'M'));
    Pe("C:\\T\\n.exe", "Acme");
    expectedOpened.push_back("m1.exe");
    expectedOpened.push_back("n.exe");
    const fs::path folder = m.Host("C:\\T");
    const OpenedFiles opened(folder);
    ASSERT_TRUE(opened.Watching());
    WalkAhead ahead({{"C:\\T", false, false}}, EndsWithExe);
    ASSERT_TRUE(WaitReady(ahead, 1));
    const auto top = ahead.Take("C:\\T\\");
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(top->reads.size(), 12u);
    ExpectStampedAsOnDisk(folder, *top, "n.exe");
    EXPECT_EQ(opened.Names(), expectedOpened);
}

// A walk that catches up with the folder the thread is reading takes the files read of it so far,
// with their texts, and reads the rest itself: nothing is read twice. The read-ahead ends there.
TEST_F(WalkAheadTest, AWalkThatCatchesUpTakesTheFolderAsFarAsItIsRead) {
    for (const char* f : {"C:\\T\\a.exe", "C:\\T\\b.exe", "C:\\T\\c.exe", "C:\\T\\d.exe", "C:\\T\\Sub\\e.exe"})
        Pe(f, "Acme");
    std::mutex mutex;
    std::condition_variable changed;
    bool atC = false;
    bool go = false;
    // The thread is held before it reads c.exe.
    const auto checks = [&](const std::string& file) {
        if (file.ends_with("c.exe")) {
            std::unique_lock<std::mutex> lock(mutex);
            atC = true;
            changed.notify_all();
            changed.wait(lock, [&] { return go; });
        }
        return EndsWithExe(file);
    };
    WalkAhead ahead({{"C:\\T", true, true}}, checks);
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(5), [&] { return atC; }));
    }
    EXPECT_EQ(ahead.Ready(), 0u);
    auto partial = ahead.Take("C:\\T\\");
    {
        std::lock_guard<std::mutex> lock(mutex);
        go = true;
    }
    changed.notify_all();
    ASSERT_NE(partial, nullptr);
    EXPECT_EQ(Reads(*partial), (Texts{"a.exe", "b.exe"}));
    ASSERT_EQ(partial->infos.size(), 2u);
    EXPECT_EQ(partial->infos[1].CompanyName, "Acme");
    EXPECT_NE(partial->written, 0u);
    EXPECT_FALSE(partial->weighed);
    EXPECT_EQ(ahead.Take("C:\\T\\Sub\\"), nullptr);
    EXPECT_EQ(ahead.Ready(), 0u);
}

// The thread waits once it holds the bound; what the walk takes makes room again. A folder of more
// entries than the bound is handed with the first of them read, the rest left to the walk, and
// the read-ahead ends there. A read that fails is kept for the walk, not reported by the thread.
TEST_F(WalkAheadTest, TheThreadStaysABoundedWayAheadAndKeepsItsFailures) {
    std::vector<std::string> reported;
    vantrell::SetErrorReporter([&](const win::RuntimeError&, const std::string& method, const std::string&) {
        reported.push_back(method);
    });
    m.WriteFile("C:\\T\\F1\\half.exe", vantrell::test::BuildPeWithHalfTranslation(PeVersion{}));
    for (const char* f : {"C:\\T\\F2\\x.exe", "C:\\T\\F3\\y.exe", "C:\\T\\F3\\z.exe", "C:\\T\\F3\\zz.exe",
                          "C:\\T\\F3\\Below\\b.exe"})
        Pe(f, "Acme");
    {
        WalkAhead ahead({{"C:\\T", true, false}}, EndsWithExe, 3);
        ASSERT_TRUE(WaitReady(ahead, 2));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(ahead.Ready(), 2u);
        ASSERT_NE(ahead.Take("C:\\T\\"), nullptr);
        ASSERT_TRUE(WaitReady(ahead, 1));
        auto f1 = ahead.Take("C:\\T\\F1\\");
        ASSERT_NE(f1, nullptr);
        ASSERT_EQ(f1->reads.size(), 1u);
        EXPECT_TRUE(f1->reads[0].error);
        ASSERT_TRUE(WaitReady(ahead, 1));
        ASSERT_NE(ahead.Take("C:\\T\\F2\\"), nullptr);
        ASSERT_TRUE(WaitReady(ahead, 1));
        auto f3 = ahead.Take("C:\\T\\F3\\");
        ASSERT_NE(f3, nullptr);
        EXPECT_EQ(Reads(*f3), (Texts{"y.exe", "z.exe"}));
        EXPECT_EQ(ahead.Take("C:\\T\\F3\\Below\\"), nullptr);
    }
    EXPECT_TRUE(reported.empty());
    vantrell::SetErrorReporter(nullptr);
}

// A folder whose listing takes far more room than the entries the read-ahead would take ends it
// unread: its first entries in the walk's order would cost a listing of all of it. Once the thread
// has ended and the walk has taken all it read, the read-ahead says it is spent, once.
TEST_F(WalkAheadTest, ACrowdedFolderEndsTheReadAheadUnreadAndThenItIsSpent) {
    Pe("C:\\T\\A\\a.exe", "Acme");
    m.WriteFile("C:\\T\\Crowd\\first.exe", "");
    const fs::path crowd = m.Host("C:\\T\\Crowd");
    for (int i = 0; i < 4000; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "entry%06d.exe", i);
        const int fd = ::open((crowd / name).c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    struct stat info {};
    ASSERT_EQ(::stat(crowd.c_str(), &info), 0);
    if (static_cast<std::uint64_t>(info.st_size) < kCrowdedLeast) GTEST_SKIP() << "this file system does not size folders";

    WalkAhead ahead({{"C:\\T", true, false}}, EndsWithExe, 16);
    ASSERT_TRUE(WaitReady(ahead, 2));
    ASSERT_NE(ahead.Take("C:\\T\\"), nullptr);
    auto a = ahead.Take("C:\\T\\A\\");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(Reads(*a), (Texts{"a.exe"}));
    EXPECT_FALSE(ahead.Spent());
    auto crowded = ahead.Take("C:\\T\\Crowd\\");
    if (crowded != nullptr) {
        EXPECT_EQ(Reads(*crowded), Texts{});
    }
    EXPECT_TRUE(WaitSpent(ahead));
    EXPECT_FALSE(ahead.Spent());
    EXPECT_EQ(ahead.Take("C:\\U\\"), nullptr);
}

// The thread is spent only once it has ended: a read-ahead still reading, or holding folders the
// walk has not taken, is not.
TEST_F(WalkAheadTest, AReadAheadWithFoldersLeftIsNotSpent) {
    for (const char* f : {"C:\\T\\A\\a.exe", "C:\\T\\B\\b.exe"}) Pe(f, "Acme");
    WalkAhead ahead({{"C:\\T", true, false}}, EndsWithExe);
    ASSERT_TRUE(WaitReady(ahead, 3));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(ahead.Spent());
    ASSERT_NE(ahead.Take("C:\\T\\"), nullptr);
    ASSERT_NE(ahead.Take("C:\\T\\A\\"), nullptr);
    EXPECT_FALSE(ahead.Spent());
    ASSERT_NE(ahead.Take("C:\\T\\B\\"), nullptr);
    EXPECT_TRUE(WaitSpent(ahead));
}

// The walk takes what was read ahead of a file only while neither the folder nor the file has
// changed since, and only when both last changed well before they were read ahead: a change in the
// same tick of the clock would leave the same stamp. The file's length and time of last change can
// be put back; its inode's change time, its links and the file itself cannot.
TEST(WalkFolderMatchTest, WhatWasReadAheadHoldsOnlyForAnUnchangedFile) {
    using Stamp = WalkFolder::Stamp;
    const std::uint64_t second = 10000000;
    const std::uint64_t listedAt = 1000 * second;
    const std::uint64_t old = listedAt - 60 * second;
    const auto stamp = [&](std::int64_t length, std::uint64_t written, std::uint64_t inode) {
        return Stamp{length, written, old, 1, 7, inode};
    };
    WalkFolder ahead;
    ahead.listedAt = listedAt;
    ahead.written = old;
    ahead.infos.resize(1);
    ahead.infos[0].CompanyName = "Acme";
    ahead.reads = {{"a.exe", stamp(10, old, 1), 0, {}},
                   {"B.exe", stamp(20, old, 2), -1, {}},
                   {"c.exe", stamp(30, listedAt - second, 3), -1, {}},
                   {"d.exe", stamp(40, old, 4), -1, {}},
                   {"f.exe", Stamp{50, old, listedAt - second, 1, 7, 6}, -1, {}}};
    const auto with = [](Stamp s, auto change) {
        change(s);
        return s;
    };
    struct Case {
        const char* what;
        std::uint64_t folderWritten;
        const char* name;
        Stamp now;
        bool holds;
    } const cases[] = {
        {"unchanged", old, "a.exe", stamp(10, old, 1), true},
        {"names compare as listings order them", old, "B.exe", stamp(20, old, 2), true},
        {"changed just before the listing", old, "c.exe", stamp(30, listedAt - second, 3), false},
        {"its inode changed just before the listing", old, "f.exe", Stamp{50, old, listedAt - second, 1, 7, 6}, false},
        {"another length", old, "d.exe", stamp(41, old, 4), false},
        {"written since", old, "d.exe", stamp(40, listedAt + second, 4), false},
        {"written since, its time put back", old, "d.exe",
         with(stamp(40, old, 4), [&](Stamp& s) { s.changed = listedAt + second; }), false},
        {"linked since", old, "d.exe", with(stamp(40, old, 4), [](Stamp& s) { s.links = 2; }), false},
        {"another file put in its place", old, "d.exe", stamp(40, old, 5), false},
        {"on another device", old, "d.exe", with(stamp(40, old, 4), [](Stamp& s) { s.device = 8; }), false},
        {"a stamp without its inode's change time", old, "d.exe", Stamp{40, old}, false},
        {"not read ahead", old, "e.exe", stamp(10, old, 1), false},
        {"in a folder changed since", old + 1, "a.exe", stamp(10, old, 1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WalkFolderMatch match(&ahead);
        match.Folder(c.folderWritten);
        const WalkFolder::Read* read = match.ReadOf(c.name, c.now);
        EXPECT_EQ(read != nullptr, c.holds);
        if (read != nullptr) {
            EXPECT_EQ(read->name, c.name);
        }
    }
    // In one pass over the listing, in its order, every unchanged file is found.
    WalkFolderMatch match(&ahead);
    match.Folder(old);
    ASSERT_NE(match.ReadOf("a.exe", stamp(10, old, 1)), nullptr);
    EXPECT_EQ(match.Info(*match.ReadOf("B.exe", stamp(20, old, 2))).CompanyName, "");
    EXPECT_EQ(match.ReadOf("bb.exe", stamp(20, old, 2)), nullptr);
    EXPECT_NE(match.ReadOf("d.exe", stamp(40, old, 4)), nullptr);
    // Nothing read ahead, or a folder whose stamp is not known: the walk reads.
    WalkFolderMatch none(nullptr);
    none.Folder(old);
    EXPECT_EQ(none.ReadOf("a.exe", stamp(10, old, 1)), nullptr);
    ahead.written = 0;
    WalkFolderMatch unknown(&ahead);
    unknown.Folder(0);
    EXPECT_EQ(unknown.ReadOf("a.exe", stamp(10, old, 1)), nullptr);
}

TEST(WalkFolderMatchTest, OnlyAFolderWeighedSmallIsEnteredWithoutWeighingItAgain) {
    WalkFolder ahead;
    ahead.weighed = true;
    ahead.weights = {{"Big", true, false}, {"failed", false, true}, {"Small", false, false}};
    WalkFolderMatch match(&ahead);
    EXPECT_FALSE(match.Small("Big"));
    EXPECT_FALSE(match.Small("failed"));
    EXPECT_FALSE(match.Small("New"));
    EXPECT_TRUE(match.Small("Small"));
    ahead.weighed = false;
    EXPECT_FALSE(WalkFolderMatch(&ahead).Small("Small"));
}

}  // namespace
