#include "engine/scan/WalkAhead.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "common/ErrorTrap.h"
#include "tests/support/PeBuilder.h"
#include "tests/support/TestMachine.h"

namespace {

using vantrell::test::BuildPe;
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
    static Texts Names(const WalkFolder& folder) {
        Texts names;
        for (const auto& e : folder.entries) names.push_back(e.name);
        return names;
    }
    void Pe(const std::string& path, const std::string& company) {
        PeVersion v;
        v.CompanyName = company;
        m.WriteFile(path, BuildPe(v));
    }

    TestMachine m;
};

// The folders come in the order the walk enters them, files before the folders below them; the
// version texts are read for the files the walk checks alone, and a weighed walk's folders over
// the size limit are weighed but not entered.
TEST_F(WalkAheadTest, FoldersComeInTheWalksOrderWithWhatTheWalkWouldRead) {
    Pe("C:\\T\\a.exe", "Acme");
    m.WriteFile("C:\\T\\n.txt", "text");
    Pe("C:\\T\\Small\\s.exe", "Small Co");
    Pe("C:\\T\\Small\\Deeper\\d.exe", "Deep Co");
    m.WriteFile("C:\\T\\Huge\\pad.bin", std::string(5000001, 'x'));
    Pe("C:\\U\\u.exe", "Other");

    WalkAhead ahead({{"C:\\T", true, true}, {"", true, false}, {"C:\\U\\", false, false}}, EndsWithExe);
    ASSERT_TRUE(WaitReady(ahead, 4));

    auto top = ahead.Take("C:\\T\\");
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(Names(*top), (Texts{"a.exe", "Huge", "n.txt", "Small"}));
    ASSERT_EQ(top->reads.size(), 1u);
    EXPECT_EQ(top->reads[0].info.CompanyName, "Acme");
    EXPECT_EQ(top->entries[0].read, 0);
    EXPECT_EQ(top->entries[2].read, -1);
    EXPECT_EQ(top->entries[2].length, 4);
    ASSERT_TRUE(top->weighed);
    ASSERT_EQ(top->weights.size(), 2u);
    EXPECT_TRUE(top->weights[0].tooBig);
    EXPECT_FALSE(top->weights[1].tooBig);

    auto small = ahead.Take("C:\\T\\Small\\");
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(Names(*small), (Texts{"Deeper", "s.exe"}));
    ASSERT_NE(ahead.Take("C:\\T\\Small\\Deeper\\"), nullptr);
    auto other = ahead.Take("C:\\U\\");
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(other->weighed);
    EXPECT_EQ(other->reads.at(0).info.CompanyName, "Other");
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

// The thread waits once it holds the bound of entries; what the walk takes makes room again.
// A read that fails is kept for the walk, not reported by the thread.
TEST_F(WalkAheadTest, TheThreadStaysABoundedWayAheadAndKeepsItsFailures) {
    std::vector<std::string> reported;
    vantrell::SetErrorReporter([&](const win::RuntimeError&, const std::string& method, const std::string&) {
        reported.push_back(method);
    });
    m.WriteFile("C:\\T\\F1\\half.exe", vantrell::test::BuildPeWithHalfTranslation(PeVersion{}));
    for (const char* f : {"C:\\T\\F2\\x.exe", "C:\\T\\F3\\y.exe"}) Pe(f, "Acme");
    {
        WalkAhead ahead({{"C:\\T", true, false}}, EndsWithExe, 1);
        ASSERT_TRUE(WaitReady(ahead, 1));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(ahead.Ready(), 1u);
        ASSERT_NE(ahead.Take("C:\\T\\"), nullptr);
        ASSERT_TRUE(WaitReady(ahead, 1));
        auto f1 = ahead.Take("C:\\T\\F1\\");
        ASSERT_NE(f1, nullptr);
        ASSERT_EQ(f1->reads.size(), 1u);
        EXPECT_TRUE(f1->reads[0].error);
        // Dropped with the thread waiting for room.
        ASSERT_TRUE(WaitReady(ahead, 1));
    }
    EXPECT_TRUE(reported.empty());
    vantrell::SetErrorReporter(nullptr);
}

}  // namespace
