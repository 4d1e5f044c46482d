/*
 * Tests ErrorTrap, which runs steps and guarded calls, catches errors raised by win::Raise and
 * other exceptions, and hands each to the reporter installed by SetErrorReporter or
 * ErrorReporterInstalled, along with the trap's method name and extra text. The fixture installs a
 * reporter that records every report and removes it after each test. The cases cover going on
 * after a failure, fallback results, numbered extra texts, error numbers passed over, a failing
 * reporter, and a scoped reporter that restores the one before it.
 */
#include "common/ErrorTrap.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Reported {
    long number;
    std::string description;
    std::string method;
    std::string extra;
};

// TearDown removes the reporter, so no later report writes into the vector of a fixture that is
// gone.
class ErrorTrapTest : public ::testing::Test {
protected:
    void SetUp() override {
        vantrell::SetErrorReporter([this](const win::RuntimeError& e, const std::string& m, const std::string& x) {
            reported.push_back({e.Number, e.Description, m, x});
        });
    }
    void TearDown() override { vantrell::SetErrorReporter(nullptr); }
    std::vector<Reported> reported;
};

TEST_F(ErrorTrapTest, StepsGoOnAfterAFailureAndReportEach) {
    vantrell::ErrorTrap trap("SaveAll");
    std::vector<int> ran;
    trap.step([&] { ran.push_back(1); });
    trap.step([&] { win::Raise(53, "x", "File not found"); });
    trap.step([&] { ran.push_back(3); });
    // Step 2 fails yet step 3 still runs; the failure is reported once and leaves the trap marked
    // Failed.
    EXPECT_EQ(ran, (std::vector<int>{1, 3}));
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].number, 53);
    EXPECT_EQ(reported[0].method, "SaveAll");
    EXPECT_TRUE(trap.Failed());
}

TEST_F(ErrorTrapTest, GuardReturnsTheNeutralResultAndMapsForeignExceptions) {
    vantrell::ErrorTrap trap("GetThing");
    trap.SetExtra("more");
    EXPECT_EQ(trap.guard(std::string(), [] { return std::string("ok"); }), "ok");
    // A std::runtime_error comes out as a report with its message as description, a nonzero number
    // and the extra text set, while guard returns its first argument, here -1.
    EXPECT_EQ(trap.guard(-1, []() -> int { throw std::runtime_error("boom"); }), -1);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].description, "boom");
    EXPECT_EQ(reported[0].extra, "more");
    EXPECT_NE(reported[0].number, 0);
}

// A numbered text is made when an error is reported and belongs to the number set last; a plain
// text set afterwards replaces it.
TEST_F(ErrorTrapTest, ANumberedExtraNamesTheNumberSetLast) {
    vantrell::ErrorTrap trap("ScanRegistry");
    const auto fail = [&] { trap.step([] { win::Raise(5, "x", "Invalid procedure call or argument"); }); };
    trap.SetExtra("Record#:", 7);
    fail();
    fail();
    trap.SetExtra("Record#:", 12);
    trap.SetExtra("Record#:", 1234567);
    fail();
    trap.SetExtra("plain");
    fail();
    // A number of 0 is still appended, giving "Record#:0".
    trap.SetExtra("Record#:", 0);
    fail();
    std::vector<std::string> extras;
    for (const auto& r : reported) extras.push_back(r.extra);
    EXPECT_EQ(extras, (std::vector<std::string>{"Record#:7", "Record#:7", "Record#:1234567", "plain", "Record#:0"}));
}

TEST_F(ErrorTrapTest, AnErrorPassedOverIsTrappedWithoutAReport) {
    vantrell::ErrorTrap trap("AddItem");
    // Error 9 is trapped without a report but kept as LastError, and step returns false for every
    // failure; other numbers and foreign exceptions are still reported, and PassOverSilently(0)
    // replaces 9, so error 9 is reported again.
    trap.PassOverSilently(9);
    EXPECT_FALSE(trap.step([] { win::Raise(9, "x", "Subscript out of range"); }));
    EXPECT_TRUE(reported.empty());
    EXPECT_EQ(trap.LastError().Number, 9);
    EXPECT_FALSE(trap.step([] { win::Raise(13, "x", "Type mismatch"); }));
    EXPECT_FALSE(trap.step([] { throw std::runtime_error("boom"); }));
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[0].number, 13);
    trap.PassOverSilently(0);
    trap.step([] { win::Raise(9, "x", "Subscript out of range"); });
    EXPECT_EQ(reported.size(), 3u);
}

TEST_F(ErrorTrapTest, AFailingReporterDoesNotEscape) {
    vantrell::SetErrorReporter([](const win::RuntimeError&, const std::string&, const std::string&) {
        throw std::runtime_error("logger broke");
    });
    vantrell::ErrorTrap trap("X");
    // An exception thrown by the reporter itself stays inside step.
    EXPECT_NO_THROW(trap.step([] { win::Raise(5, "", "bad"); }));
}

// ErrorReporterInstalled puts its reporter in place for its lifetime, a null one drops reports,
// and each restores the one before on leaving scope: here first the outer scoped reporter, then
// the fixture's.
TEST_F(ErrorTrapTest, AnInstalledReporterServesWhileItLivesThenTheOneBeforeComesBack) {
    std::vector<std::string> inner;
    {
        vantrell::ErrorReporterInstalled installed(
            [&inner](const win::RuntimeError&, const std::string& m, const std::string&) { inner.push_back(m); });
        vantrell::ErrorTrap("WhileInstalled").step([] { win::Raise(5, "", "bad"); });
        {
            vantrell::ErrorReporterInstalled none(nullptr);
            vantrell::ErrorTrap("Dropped").step([] { win::Raise(5, "", "bad"); });
        }
        vantrell::ErrorTrap("InstalledAgain").step([] { win::Raise(5, "", "bad"); });
    }
    vantrell::ErrorTrap("AfterIt").step([] { win::Raise(5, "", "bad"); });
    EXPECT_EQ(inner, (std::vector<std::string>{"WhileInstalled", "InstalledAgain"}));
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].method, "AfterIt");
}

}  // namespace
