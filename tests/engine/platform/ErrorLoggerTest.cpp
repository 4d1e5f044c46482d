/*
 * Checks how the engine's error and session loggers decide whether to write a line, where to write
 * it and what it holds, on a TestMachine whose Windows paths map to host files. Errors enter
 * either through an ErrorTrap step that raises, or through direct LoggError calls on the thread's
 * logger objects. Each expected line carries the number, the description, an extra text, the
 * procedure name reversed and a date matched by kDate. Settings change between calls through
 * SetSetting, and the registry fault hook makes a setting read raise. TearDown clears that fault
 * so it cannot leak into the next test.
 */
#include "engine/platform/ErrorLogger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <thread>

#include "common/ErrorTrap.h"
#include "common/modReg.h"
#include "engine/platform/EngineFolder.h"
#include "engine/platform/EngineModuleState.h"
#include "os/registry/Registry.h"
#include "tests/engine/platform/RegistryFault.h"
#include "tests/support/RegistrySteps.h"
#include "tests/support/TestMachine.h"

namespace {

namespace fs = std::filesystem;
using vantrell::test::SetSetting;
using vantrell::test::TurnOnLogs;
using vantrell::test::TestMachine;

// The engine's own folder, where errors go when no log folder is set.
const char* const kEngineLog = "C:\\Program Files\\Vantrell\\Errors.txt";
// Where errors go while the log folder is C:\Logs, which is what the tests expect before they
// change any setting.
const char* const kLogsLog = "C:\\Logs\\Errors.txt";
// The general date format: short date, then the time unless it is midnight.
const std::string kDate = R"(\d{1,2}/\d{1,2}/\d{4}( \d{1,2}:\d{2}:\d{2} (AM|PM))?)";

class ErrorLoggerTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitEnginePlatform();
        // Logging is switched on before each test; tests that write without setting anything
        // expect their lines in C:\Logs.
        TurnOnLogs(m);
        // The engine folder must exist on the host for the fallback log to be created there.
        fs::create_directories(m.Host("C:\\Program Files\\Vantrell"));
    }
    void TearDown() override {
        // An empty name switches the query fault off.
        vantrell::test::FailValueQueriesOf("");
        vantrell::SetErrorReporter(nullptr);
    }
    // Checks the host file that the machine maps the Windows path to.
    bool Exists(const char* windowsPath) const { return fs::exists(m.Host(windowsPath)); }

    TestMachine m;
};

// "StartScan" reversed is "nacStratS". The trap's extra text follows the description after " - ",
// and the engine log stays absent because a log folder is set.
TEST_F(ErrorLoggerTest, ATrapWritesOneLineWithTheProcedureNameReversed) {
    vantrell::ErrorTrap trap("StartScan");
    trap.SetExtra("Unable to start the scan");
    trap.step([] { win::Raise(53, "Engine", "File not found"); });
    const std::string log = m.ReadFile(kLogsLog);
    EXPECT_TRUE(std::regex_match(log, std::regex("Error Number: 53, Description: File not found - Unable to start the "
                                                 "scan, Function: nacStratS : On : " +
                                                 kDate + "\r\n")))
        << log;
    EXPECT_FALSE(Exists(kEngineLog));
}

// The switch is read without regard to case ("tRUE" is on), and "1" and "-1" count as on; "yes",
// "nan", "0", an empty value and a missing one are off. An empty or missing path falls back to the
// engine folder, and a folder that does not exist means no line at all.
TEST_F(ErrorLoggerTest, TheSettingsDecideWhetherAndWhereTheLineGoes) {
    const struct {
        const char* isSaveLogs;  // nullptr: no such value
        const char* logFilesPath;
        const char* expectedFile;  // nullptr: nothing written
    } cases[] = {
        {"True", "C:\\Logs", kLogsLog},
        {"tRUE", "C:\\Logs\\", kLogsLog},
        {"1", "C:\\Logs", kLogsLog},
        {"-1", "C:\\Logs", kLogsLog},
        {"True", "", kEngineLog},
        {"True", nullptr, kEngineLog},
        {"False", "C:\\Logs", nullptr},
        {"0", "C:\\Logs", nullptr},
        {"", "C:\\Logs", nullptr},
        {"yes", "C:\\Logs", nullptr},
        {"nan", "C:\\Logs", nullptr},
        {nullptr, "C:\\Logs", nullptr},
        {"True", "C:\\No Such Folder", nullptr},
    };
    for (const auto& c : cases) {
        SetSetting("Is Save Logs", c.isSaveLogs);
        SetSetting("Log Files Path", c.logFilesPath);
        // Both files are removed before each case, so Exists reflects only what this case wrote.
        fs::remove(m.Host(kLogsLog));
        fs::remove(m.Host(kEngineLog));
        vantrell::ErrorTrap trap("LoadSettings");
        trap.step([] { win::Raise(70, "", "Permission denied"); });
        const std::string label = std::string(c.isSaveLogs ? c.isSaveLogs : "(none)") + " / " +
                                  (c.logFilesPath ? c.logFilesPath : "(none)");
        // Comparing pointers is enough because expectedFile is always one of the two constants or
        // null.
        EXPECT_EQ(Exists(kLogsLog), c.expectedFile == kLogsLog) << label;
        EXPECT_EQ(Exists(kEngineLog), c.expectedFile == kEngineLog) << label;
        if (c.expectedFile != nullptr) {
            // With no extra text set, " - , " appears with nothing between the dash and the comma.
            EXPECT_EQ(m.ReadFile(c.expectedFile).find("Error Number: 70, Description: Permission denied - , "), 0u)
                << label;
        }
    }
}

TEST_F(ErrorLoggerTest, TheNumberIsASixteenBitInteger) {
    // The cases expect the low 16 bits, read as signed, and no line for zero. For example,
    // 0x800A0035 keeps 0x0035 = 53, 65536 keeps 0 and is dropped, 70000 − 65536 = 4464, and -1
    // stays -1.
    const struct {
        long number;
        const char* written;  // nullptr: nothing written
    } cases[] = {
        {0, nullptr},
        {-1, "-1"},
        {32767, "32767"},
        {-32768, "-32768"},
        {0x800A0035L, "53"},
        {65536, nullptr},
        {70000, "4464"},
    };
    for (const auto& c : cases) {
        fs::remove(m.Host(kLogsLog));
        // Calls the logger directly, bypassing any trap; "X" reads the same reversed.
        ErrorLogObject().LoggError(win::RuntimeError(c.number, "", "Some error"), "X");
        if (c.written == nullptr) {
            EXPECT_FALSE(Exists(kLogsLog)) << c.number;
        } else {
            EXPECT_EQ(m.ReadFile(kLogsLog).find(std::string("Error Number: ") + c.written + ", "), 0u) << c.number;
        }
    }
}

TEST_F(ErrorLoggerTest, LinesAreAppendedNeverTruncated) {
    // Content that was already there must survive, which shows the logger opens the file for
    // appending.
    m.WriteFile(kLogsLog, "an older line\r\n");
    ErrorLogObject().LoggError(win::RuntimeError(5, "", "Access denied"), "A", "first");
    // "BC" appears in the line as "CB".
    ErrorLogObject().LoggError(win::RuntimeError(6, "", "Overflow"), "BC");
    const std::string log = m.ReadFile(kLogsLog);
    EXPECT_TRUE(std::regex_match(log, std::regex("an older line\r\n"
                                                 "Error Number: 5, Description: Access denied - first, Function: A : "
                                                 "On : " +
                                                 kDate +
                                                 "\r\n"
                                                 "Error Number: 6, Description: Overflow - , Function: CB : On : " +
                                                 kDate + "\r\n")))
        << log;
}

TEST_F(ErrorLoggerTest, AFailingSettingsReadIsSwallowedWithoutRecursion) {
    // The trapped error makes the logger read Is Save Logs, which raises in turn. Exactly one
    // failed query shows that this second error is not logged again, since logging it would read
    // the setting once more.
    vantrell::test::FailValueQueriesOf("Is Save Logs");
    vantrell::ErrorTrap trap("StartScan");
    trap.step([] { win::Raise(53, "", "File not found"); });
    EXPECT_EQ(vantrell::test::FailedValueQueries(), 1) << "the logger reads the setting once and does not come back";
    EXPECT_FALSE(Exists(kLogsLog));
    EXPECT_FALSE(Exists(kEngineLog));

    // With the fault cleared, the same trap writes its line normally.
    vantrell::test::FailValueQueriesOf("");
    trap.step([] { win::Raise(53, "", "File not found"); });
    EXPECT_TRUE(Exists(kLogsLog)) << "the logger works again afterwards";
}

TEST_F(ErrorLoggerTest, TrappedRegistryFailuresGiveTheNeutralResults) {
    // Both modReg calls query the value "Broken", so each raises inside and traps its own error
    // with its own extra text.
    vantrell::test::FailValueQueriesOf("Broken");
    win::LONG type = 77;
    EXPECT_EQ(modReg::GetRegValue(std::string("HKCU\\Software"), "Broken", type), "");
    EXPECT_EQ(type, 77) << "the caller's type is left alone after a trapped error";
    EXPECT_EQ(modReg::IsRegKey_ValueExist(std::string("HKCU\\Software"), "Broken"), modReg::REG_TRAPPED_ERROR);
    const std::string log = m.ReadFile(kLogsLog);
    // GetRegValue reversed, preceded by the extra text its trap set.
    EXPECT_NE(log.find(" - Unable to get a key value, Function: eulaVgeRteG : "), std::string::npos) << log;
    EXPECT_NE(log.find(" - Unable to check Reg key or value existence, Function: tsixEeulaV_yeKgeRsI : "),
              std::string::npos)
        << log;
}

TEST_F(ErrorLoggerTest, TheSessionLogGoesToTheLogFolderOrTheRootOfDriveC) {
    // Session lines are written bare, each followed by CRLF, in call order.
    NormalLogObject().LoggString("Start Scanning Registry.");
    NormalLogObject().LoggString("Scan finished.");
    EXPECT_EQ(m.ReadFile("C:\\Logs\\Scan Session.txt"), "Start Scanning Registry.\r\nScan finished.\r\n");

    // An empty log path sends the session log to the root of drive C.
    SetSetting("Log Files Path", "");
    NormalLogObject().LoggString("line");
    EXPECT_EQ(m.ReadFile("C:\\Scan Session.txt"), "line\r\n");

    // With the switch off, the file keeps only its earlier line.
    SetSetting("Is Save Logs", "False");
    NormalLogObject().LoggString("not written");
    EXPECT_EQ(m.ReadFile("C:\\Scan Session.txt"), "line\r\n");
}

// A log made a link to a file outside the machine, or standing below a link, is never appended
// to through it: the line is dropped (the logger reports nothing) and the outside file stays.
TEST_F(ErrorLoggerTest, ALogThatIsALinkLeadsNowhereOutside) {
    // A host folder outside the machine's mapped tree.
    const fs::path outside = m.Folder() / "outside";
    fs::create_directories(outside);
    std::ofstream(outside / "target.txt") << "keep";
    fs::create_directories(m.Host("C:\\Logs"));
    // Both log files in C:\Logs point at the same outside file, and C:\Linked points at the
    // outside folder itself.
    fs::create_symlink(outside / "target.txt", m.Host("C:\\Logs\\Scan Session.txt"));
    fs::create_symlink(outside / "target.txt", m.Host("C:\\Logs\\Errors.txt"));
    fs::create_directory_symlink(outside, m.Host("C:\\Linked"));
    NormalLogObject().LoggString("Start Scanning Registry.");
    NormalLogObject().LoggError(win::RuntimeError(5, "x", "Access denied"), "Method");
    // Now the log folder itself is a link, so new log files would land in the outside folder.
    SetSetting("Log Files Path", "C:\\Linked");
    NormalLogObject().LoggString("Scan finished.");
    NormalLogObject().LoggError(win::RuntimeError(5, "x", "Access denied"), "Method");
    std::ifstream in(outside / "target.txt");
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // "keep" unchanged shows that no line went through either file link.
    EXPECT_EQ(content, "keep");
    EXPECT_FALSE(fs::exists(outside / "Scan Session.txt"));
    EXPECT_FALSE(fs::exists(outside / "Errors.txt"));
}

TEST_F(ErrorLoggerTest, DeleteErrorLogDeletesTheNamedFileEvenReadOnly) {
    const char* const file = "C:\\Program Files\\Vantrell\\ErrorLog.txt";
    m.WriteFile(file, "old");
    // Removing every write bit makes the file read-only.
    fs::permissions(m.Host(file), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    ErrorLogger logger;
    logger.ErrLogPath(file);
    // A fresh logger sees the path set through the first one.
    EXPECT_EQ(ErrorLogger().ErrLogPath(), file) << "shared by the loggers of the thread";
    EXPECT_TRUE(logger.DeleteErrorLog());
    EXPECT_FALSE(Exists(file));

    // The file is already gone, so deletion fails, and the failure is logged under DeleteErrorLog
    // reversed.
    EXPECT_FALSE(logger.DeleteErrorLog());
    EXPECT_NE(m.ReadFile(kLogsLog).find("Function: goLrorrEeteleD : "), std::string::npos);

    m.WriteFile("C:\\Program Files\\Vantrell\\keep.txt", "x");
    // The pattern is not expanded: deletion fails and keep.txt survives.
    logger.ErrLogPath("C:\\Program Files\\Vantrell\\*.txt");
    EXPECT_FALSE(logger.DeleteErrorLog());
    EXPECT_TRUE(Exists("C:\\Program Files\\Vantrell\\keep.txt"));

    std::string other = "unset";
    // The module state on a new thread starts with an empty path.
    std::thread([&] { other = ErrorLogObject().ErrLogPath(); }).join();
    EXPECT_EQ(other, "") << "each thread has its own module state";
}

TEST(EngineFolder, IsTheWindowsFolderOfTheLibraryOrTheProgramFolder) {
    // The machine is created so that Windows paths resolve. A drive root keeps its backslash
    // ("C:\"), and an empty library path falls back to the program folder.
    TestMachine m;
    EXPECT_EQ(EngineFolderOf("C:\\Program Files\\Vantrell\\Engine.so"), "C:\\Program Files\\Vantrell");
    EXPECT_EQ(EngineFolderOf("C:\\Engine.so"), "C:\\");
    EXPECT_EQ(EngineFolderOf(""), "C:\\Program Files\\Vantrell");
    // These tests run from the build folder, outside the machine.
    EXPECT_EQ(EngineFolder(), "C:\\Program Files\\Vantrell");
}

// While held (a scan), "Is Save Logs" is read at the first call and kept: switching it either way
// takes effect once the hold ends.
TEST_F(ErrorLoggerTest, WhileHeldTheSwitchIsReadOnce) {
    ErrorLogger logger;
    const win::RuntimeError error(53, "Engine", "File not found");
    const struct {
        const char* before;  // the switch at the first call
        const char* after;   // and then
    } cases[] = {{"False", "True"}, {"True", "False"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        fs::remove(m.Host(kLogsLog));
        SetSetting("Is Save Logs", c.before);
        size_t lines = 0;
        {
            // For the hold's lifetime, the switch read at the first call is kept.
            const LogSettingsHeld hold;
            logger.LoggError(error, "First");
            SetSetting("Is Save Logs", c.after);
            logger.LoggError(error, "Second");
            // Worked example: with "True" before the switch, both calls write, giving 2 lines;
            // with "False" before it, neither writes, giving 0, even though the switch flips
            // between the two calls.
            lines = std::string(c.before) == "True" ? 2 : 0;
            const std::string log = Exists(kLogsLog) ? m.ReadFile(kLogsLog) : "";
            EXPECT_EQ(static_cast<size_t>(std::count(log.begin(), log.end(), '\n')), lines);
        }
        // Once the hold ends, the switch is read afresh. With "True" after, the count goes from 0
        // to 1; with "False" after, it stays at 2.
        logger.LoggError(error, "Third");
        if (std::string(c.after) == "True") ++lines;
        const std::string log = Exists(kLogsLog) ? m.ReadFile(kLogsLog) : "";
        EXPECT_EQ(static_cast<size_t>(std::count(log.begin(), log.end(), '\n')), lines);
    }
}

}  // namespace
