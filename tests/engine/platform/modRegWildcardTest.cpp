/*
 * Exercises modReg's registry helpers against a TestMachine registry: wildcard expansion of key
 * paths and value names through GetWildRegValues, with and without a reused RegListings, the entry
 * filters, value deletion by data or name through a settable remover factory, depth-first key-tree
 * deletion, and the single yield each enumeration makes. Each test builds keys and values with the
 * test support helpers, calls modReg, and compares the returned text with the list that Items
 * builds. The fixture turns every reported error into a "method number" line in `reported`, so
 * tests can assert which calls logged and which stayed silent.
 */
#include "engine/platform/modRegWildcard.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "common/ErrorTrap.h"
#include "engine/platform/cRegistry.h"
#include "os/registry/Registry.h"
#include "os/windows/Windows.h"
#include "tests/engine/platform/RegistryCallLog.h"
#include "tests/support/RegistrySteps.h"
#include "tests/support/TestMachine.h"

namespace {

using namespace vantrell::test;

// One-character separator placed before every item, so a result of N items holds N marks and an
// empty list is an empty string.
const std::string kMark(1, '\x0E');

// Builds the text GetWildRegValues is expected to return: {"a","b"} gives mark+"a"+mark+"b", and
// {} gives "", which is how these tests spell "no match".
std::string Items(const std::vector<std::string>& items) {
    std::string text;
    for (const auto& item : items) text += kMark + item;
    return text;
}

class ModRegWildcardTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Keeps only the method name and error number; the message argument is ignored so the
        // assertions don't depend on wording.
        vantrell::SetErrorReporter([this](const win::RuntimeError& e, const std::string& method, const std::string&) {
            reported.push_back(method + " " + std::to_string(e.Number));
        });
    }
    void TearDown() override {
        vantrell::SetErrorReporter(nullptr);
        // The remover factory set in DelValueIfExistInKeyValuesDeletesByDataOrName captures that
        // test's locals by reference, so it must not outlive the test.
        modReg::SetRegValueRemoverFactory(nullptr);
    }

    const std::string F = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Fix";
    TestMachine m;
    std::vector<std::string> reported;
};

TEST_F(ModRegWildcardTest, KeyPatternsMatchWholeNamesWithRealWildcards) {
    // The names differ in case, length and letter position, so each pattern must match the whole
    // name, ignoring case; abX\Inner checks that sub-keys of a match are not listed.
    for (const char* name : {"Abc", "abX", "Xab", "AXC", "ac", "abcd", "aXbYc", "aba", "a.b", "aXzYc"})
        MakeKey(F + "\\" + name);
    MakeKey(F + "\\abX\\Inner");
    const struct {
        const char* pattern;
        std::vector<std::string> names;  // in the registry's sorted order
    } cases[] = {
        {"Ab*", {"aba", "Abc", "abcd", "abX"}},
        {"a?c", {"Abc", "AXC"}},
        {"a?b?c", {"aXbYc"}},
        {"a*b*c", {"Abc", "aXbYc"}},
        {"ab*ba", {}},
        {"*.*", {"a.b", "aba", "Abc", "abcd", "abX", "ac", "aXbYc", "AXC", "aXzYc", "Xab"}},
        {"ABX", {"abX"}},
        {"nothing*", {}},
    };
    // Only the last segment carries the pattern. For example, a?c gives F\Abc and F\AXC but not
    // ac, because ? needs exactly one character, and not abcd, because the whole name must match.
    for (const auto& c : cases) {
        std::string path = F + "\\" + c.pattern;
        std::vector<std::string> expected;
        for (const auto& name : c.names) expected.push_back(F + "\\" + name);
        // The path is passed as a copy because GetWildRegValues takes it by reference and may
        // rewrite it, as the trailing-backslash check below shows.
        EXPECT_EQ(modReg::GetWildRegValues(path, ""), Items(expected)) << c.pattern;
    }
    // Patterns that match nothing return empty text without reporting an error.
    EXPECT_TRUE(reported.empty());
}

TEST_F(ModRegWildcardTest, PathsExpandSegmentBySegment) {
    MakeKey(F + "\\One\\Run");
    MakeKey(F + "\\One\\Other");
    MakeKey(F + "\\Two\\RUNNER");
    MakeKey(F + "\\Three");
    // F\*\Run* finds Run under One and RUNNER under Two but not Other. HKLM comes back as
    // HKEY_LOCAL_MACHINE and the trailing backslash is dropped. A wildcard in the hive, a bare
    // hive, a pattern under a key without sub-keys and a pattern under a missing key all give
    // empty text.
    const struct {
        std::string path;
        std::string result;
    } cases[] = {
        {F + "\\*\\Run*", Items({F + "\\One\\Run", F + "\\Two\\RUNNER"})},
        {"HKLM\\SOFTWARE\\Fix\\T*\\", Items({"HKEY_LOCAL_MACHINE\\SOFTWARE\\Fix\\Three", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Fix\\Two"})},
        // Without wildcards the last name is matched in any case and reported as stored.
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Fix\\one\\run", Items({"HKEY_LOCAL_MACHINE\\SOFTWARE\\Fix\\one\\Run"})},
        {"HKEY_*\\SOFTWARE\\Fix", ""},
        {"HKEY_LOCAL_MACHINE", ""},
        {F + "\\Three\\*\\x", ""},
        {F + "\\Missing\\*", ""},
    };
    for (const auto& c : cases) {
        std::string path = c.path;
        EXPECT_EQ(modReg::GetWildRegValues(path, ""), c.result) << c.path;
    }
    // The caller's string is rewritten in place: the trailing backslash goes even though the
    // result is discarded.
    std::string trailing = F + "\\T*\\";
    modReg::GetWildRegValues(trailing, "");
    EXPECT_EQ(trailing, F + "\\T*");
}

TEST_F(ModRegWildcardTest, ValuePatternsListNamedValuesOfTheMatchedKeys) {
    // The default (unnamed) value of A never appears in the results below, even for "*".
    PutText(F + "\\A", "", "default");
    PutText(F + "\\A", "RunMe", "1");
    PutText(F + "\\A", "other", "2");
    PutText(F + "\\B", "runYou", "3");
    PutText(F + "\\C", "x", "4");
    struct Case {
        std::string path;
        std::string valueName;
        std::string result;
    };
    // Results join key and value name with |#|. ? matches only the one-letter key C and its value
    // x, and the plain name RunMe under F\* gives no result.
    const Case cases[] = {
        {F + "\\*", "Run*", Items({F + "\\A|#|RunMe", F + "\\B|#|runYou"})},
        {F + "\\A", "*", Items({F + "\\A|#|RunMe", F + "\\A|#|other"})},
        {F + "\\?", "?", Items({F + "\\C|#|x"})},
        {F + "\\*", "RunMe", ""},
        {F + "\\Nothing*", "*", ""},
    };
    for (const auto& c : cases) {
        std::string path = c.path;
        EXPECT_EQ(modReg::GetWildRegValues(path, c.valueName), c.result) << c.path << " " << c.valueName;
    }
    // The last matched key cannot be opened for values: nothing at all, as the listing says -1.
    PutText(F + "\\D", "RunToo", "5");
    // D sorts after A, B and C, so the unreadable key is the last match. The expected empty result
    // shows that the Run values already found in A and B are dropped too.
    ASSERT_EQ(win::SetKeyReadOnlyForUser(F + "\\D", true), 0);
    std::string path = F + "\\*";
    EXPECT_EQ(modReg::GetWildRegValues(path, "Run*"), "");
}

// A pass of patterns through one set of listings answers each pattern as a call of its own does:
// several patterns under one parent, case variants, short roots, nested wildcards, keys that cannot
// be read, and keys and values that go away or come back between two patterns of the pass.
TEST_F(ModRegWildcardTest, APassThroughKeptListingsAnswersAsCallsOfTheirOwn) {
    for (const char* name : {"Bench1W", "bench2w", "BENCH3Wx", "Other"}) MakeKey(F + "\\" + name);
    for (const char* name : {"Run", "RunOnce", "rUNServices"}) MakeKey(F + "\\Cv\\" + name);
    PutText(F + "\\Cv\\Run", "bench1wa", "1");
    PutText(F + "\\Cv\\Run", "Bench1WB", "2");
    PutText(F + "\\Cv\\Run", "", "default");
    PutText(F + "\\Cv\\RunOnce", "bench2w", "3");
    PutText(F + "\\Cv\\rUNServices", "bench1w", "4");
    PutText(F + "\\Bench1W\\In", "bench1w", "5");
    PutText(F + "\\bench2w\\In", "x", "6");
    PutText(F + "\\Locked", "bench9w", "7");
    ASSERT_EQ(win::SetKeyReadOnlyForUser(F + "\\Locked", true), 0);
    // The short hive spelling is mixed into the pass so that expanding HKLM is compared against
    // fresh calls as well.
    const std::string fShort = "HKLM\\SOFTWARE\\Fix";
    struct Pattern {
        std::string path, valueName;
    };
    const std::vector<Pattern> pass = {
        {F + "\\Bench1W*", ""},
        {F + "\\bench2W*", ""},
        {fShort + "\\BENCH*", ""},
        {F + "\\bench?W", ""},
        {F + "\\Nothing*", ""},
        {F + "\\*\\In", ""},
        {F + "\\B*\\*", ""},
        {F + "\\Cv\\run", ""},
        {F + "\\cv\\Run*\\", ""},
        {F + "\\Missing\\*", ""},
        {F + "\\Cv\\Run", "bench1w*"},
        {F + "\\CV\\RUN", "BENCH*"},
        {fShort + "\\Cv\\Run*", "bench?w*"},
        {F + "\\Cv\\Run", "*"},
        {F + "\\Cv\\Run", "bench1wa"},
        {F + "\\*\\In", "bench*"},
        {F + "\\*", "bench9w"},
        {F + "\\L*", "*"},
        {F + "\\Cv\\Missing", "*"},
        {F + "\\Missing\\*", "*"},
    };
    // A single RegListings is shared by every pattern of every pass, so listings kept earlier are
    // reused after the registry changes below.
    modReg::RegListings listings;
    const auto compare = [&](const char* when) {
        for (const Pattern& p : pass) {
            // There are two copies because both calls may rewrite their path; the last check
            // compares the two rewrites.
            std::string kept = p.path;
            std::string fresh = p.path;
            // Yields are counted for both calls, so reusing listings must neither skip nor add the
            // yield each listing makes.
            ResetYieldCount();
            const std::string viaListings = modReg::GetWildRegValues(kept, p.valueName, &listings);
            const int yields = YieldCount();
            ResetYieldCount();
            EXPECT_EQ(viaListings, modReg::GetWildRegValues(fresh, p.valueName)) << when << " " << p.path << " " << p.valueName;
            EXPECT_EQ(yields, YieldCount()) << when << " " << p.path << " " << p.valueName;
            EXPECT_EQ(kept, fresh) << when << " " << p.path;
        }
    };
    compare("first");
    // A second pass with nothing changed compares answers from listings that earlier patterns have
    // already filled.
    compare("again");
    // Gone between two patterns: a matched key, a key under a matched key, a value, a key with values.
    DeleteKeyTree(F + "\\bench2w");
    DeleteKeyTree(F + "\\Bench1W\\In");
    DeleteValue(F + "\\Cv\\Run", "bench1wa");
    DeleteKeyTree(F + "\\Cv\\RunOnce");
    compare("gone");
    // Back under another case: found again, as the registry stores it now.
    MakeKey(F + "\\BENCH2W");
    // BENCH1WA takes the place of the deleted bench1wa, and the results must show the new casing
    // rather than a kept old name.
    PutText(F + "\\Cv\\Run", "BENCH1WA", "8");
    compare("back");
    // Locked and missing keys in the pass never lead to a report.
    EXPECT_TRUE(reported.empty());
}

TEST_F(ModRegWildcardTest, FiltersBlankWhatDoesNotMatch) {
    vantrell::REG_ENTRIES entries(3);
    entries[0].sItem[0] = "HKEY_CURRENT_USER\\A\\Keep";
    entries[1].sItem[0] = "HKEY_CURRENT_USER\\A\\drop";
    entries[2].sItem[1] = "value";
    // With true, the key column is tested by the key's own name: Keep matches k* ignoring case and
    // stays, drop is blanked, and entry 2 keeps its value.
    modReg::FilterRegStarPattern(entries, "k*", true);
    EXPECT_EQ(entries[0].sItem[0], "HKEY_CURRENT_USER\\A\\Keep");
    EXPECT_EQ(entries[1].sItem[0], "");
    EXPECT_EQ(entries[2].sItem[1], "value");
    // This call acts on the value column: v?lue matches value, while v?l does not because the
    // whole name must match, so the value is blanked.
    modReg::FilterRegQueryPattern(entries, "v?lue", false);
    EXPECT_EQ(entries[2].sItem[1], "value");
    modReg::FilterRegQueryPattern(entries, "v?l", false);
    EXPECT_EQ(entries[2].sItem[1], "");

    vantrell::REG_ENTRIES dest(1);
    // Every source entry is appended, blanked ones included: 1 existing plus 3 gives 4, in order,
    // so Keep lands at index 1.
    modReg::AppendRegItems(dest, entries);
    ASSERT_EQ(dest.size(), 4u);
    EXPECT_EQ(dest[1].sItem[0], "HKEY_CURRENT_USER\\A\\Keep");
}

// Stands in for the removal engine: deletes through cRegistry, fails on request.
struct Remover : modReg::RegValueRemover {
    explicit Remover(std::vector<std::string>& log, std::string failOn) : log(log), failOn(std::move(failOn)) {}
    // The name is logged before the possible failure, so a failing call still shows in the log.
    // The hive is fixed to HKEY_CURRENT_USER and the section is everything after the first
    // backslash.
    bool RemoveRegKeyValue(const std::string& sFullKeyPath, const std::string& sValueName) override {
        log.push_back(sValueName);
        if (sValueName == failOn) win::Raise(26001, "Engine.cRegistry", "Failed to delete registry Key");
        cRegistry reg;
        reg.ClassKey(cRegistry::HKEY_CURRENT_USER);
        reg.SectionKey(sFullKeyPath.substr(sFullKeyPath.find('\\') + 1));
        reg.ValueKey(sValueName);
        reg.DeleteValue();
        return false;
    }
    std::vector<std::string>& log;
    std::string failOn;
};

TEST_F(ModRegWildcardTest, DelValueIfExistInKeyValuesDeletesByDataOrName) {
    const std::string key = "HKEY_CURRENT_USER\\Software\\SharedDlls";
    const std::string file = "C:\\WINDOWS\\system32\\bad.dll";
    int made = 0;
    std::vector<std::string> removed;
    std::string failOn;
    // Counts the removers made: every call that finds a match makes exactly one, however many
    // values it removes.
    modReg::SetRegValueRemoverFactory([&] {
        ++made;
        return std::make_unique<Remover>(removed, failOn);
    });
    auto reset = [&] {
        win::RegDeleteKey(win::HKEY_CURRENT_USER, "Software\\SharedDlls");
        // This value's name is the file path in another case; first and second hold the path as
        // data, and keep holds other data.
        PutText(key, "c:\\windows\\SYSTEM32\\BAD.DLL", "1");
        PutText(key, "first", file);
        PutText(key, "keep", "C:\\good.dll");
        PutText(key, "second", "c:\\windows\\system32\\bad.dll");
        made = 0;
        removed.clear();
    };

    reset();
    // Mode 2 matches by value name ignoring case, so only the value named like the file goes.
    modReg::DelValueIfExistInKeyValues(file, key, 2);
    EXPECT_EQ(removed, (std::vector<std::string>{"c:\\windows\\SYSTEM32\\BAD.DLL"}));
    EXPECT_FALSE(ValueThere(key, "c:\\windows\\SYSTEM32\\BAD.DLL"));
    EXPECT_EQ(made, 1);

    // Modes 1 and 3 match by data, ignoring case: first and second go, in that order, while keep
    // and the value named after the file stay.
    for (int mode : {1, 3}) {
        reset();
        modReg::DelValueIfExistInKeyValues(file, key, mode);
        EXPECT_EQ(removed, (std::vector<std::string>{"first", "second"})) << mode;
        EXPECT_TRUE(ValueThere(key, "keep"));
        EXPECT_EQ(made, 1);
    }

    // No match, another mode, an empty text: no remover is even made.
    for (auto [text, mode] : {std::pair<std::string, int>{"C:\\none.dll", 1}, {file, 4}, {"", 2}}) {
        reset();
        modReg::DelValueIfExistInKeyValues(text, key, mode);
        EXPECT_EQ(made, 0);
    }
    EXPECT_TRUE(reported.empty());

    // The first failure is logged and the later matches stay.
    reset();
    // Failing on first raises 26001 inside the remover; the call reports it under its own name and
    // stops, so second is never tried.
    failOn = "first";
    modReg::DelValueIfExistInKeyValues(file, key, 1);
    EXPECT_EQ(removed, (std::vector<std::string>{"first"}));
    EXPECT_TRUE(ValueThere(key, "second"));
    EXPECT_EQ(reported, (std::vector<std::string>{"DelValueIfExistInKeyValues 26001"}));

    // Without a removal engine the call logs and deletes nothing.
    reset();
    reported.clear();
    modReg::SetRegValueRemoverFactory(nullptr);
    modReg::DelValueIfExistInKeyValues(file, key, 1);
    EXPECT_TRUE(ValueThere(key, "first"));
    EXPECT_EQ(reported, (std::vector<std::string>{"DelValueIfExistInKeyValues 429"}));
}

TEST_F(ModRegWildcardTest, DeleteRegKeyTreeGoesDepthFirst) {
    const std::string T = "HKEY_CURRENT_USER\\Software\\T";
    PutText(T, "v", "1");
    PutText(T + "\\A", "a", "2");
    PutText(T + "\\A\\B", "b", "3");
    PutText(T + "\\C", "c", "4");
    ResetDeletions();
    modReg::DeleteRegKeyTree(T);
    // Each key loses its own values first, then each sub-key in name order goes fully (its values,
    // its children, then itself), so A's tree goes before C's and T itself goes last. Key records
    // use the path below the hive.
    EXPECT_EQ(Deletions(), (std::vector<std::string>{"value v", "value a", "value b", "key Software\\T\\A\\B",
                                                    "key Software\\T\\A", "value c", "key Software\\T\\C",
                                                    "key Software\\T"}));
    EXPECT_FALSE(KeyThere(T));
    EXPECT_TRUE(KeyThere("HKEY_CURRENT_USER\\Software"));
    EXPECT_TRUE(reported.empty());
}

TEST_F(ModRegWildcardTest, DeleteRegKeyTreeTakesTreesDeeperThanWindowsAllows) {
    // An older registry may hold a tree deeper than keys can now be made.
    const std::string T = "HKEY_CURRENT_USER\\Software\\T";
    std::string deepest = T;
    // Builds a chain of 1000 nested d keys under T.
    for (int level = 0; level < 1000; ++level) deepest += "\\d";
    // MakeKeyBeyondLimits creates a chain deeper than ordinary key creation allows.
    MakeKeyBeyondLimits(deepest);
    PutText(T + "\\d", "v", "1");
    // The whole chain must go with no report.
    modReg::DeleteRegKeyTree(T);
    EXPECT_FALSE(KeyThere(T));
    EXPECT_TRUE(KeyThere("HKEY_CURRENT_USER\\Software"));
    EXPECT_TRUE(reported.empty());
}

TEST_F(ModRegWildcardTest, DeleteRegKeyTreeRefusesRootsAndStopsAtWhatCannotGo) {
    PutText("HKEY_CURRENT_USER\\Software\\X", "x", "1");
    PutText("HKEY_LOCAL_MACHINE\\SOFTWARE\\Y", "y", "1");
    // Hive roots, a top-level key such as Software and a path ending in an empty segment are
    // refused with one report; the short HKCU spelling and HKEY_CURRENT_CONFIG are refused
    // silently.
    const struct {
        const char* path;
        bool logged;
    } refused[] = {
        {"HKEY_CURRENT_USER", true},
        {"HKEY_CURRENT_USER\\", true},
        {"HKEY_CURRENT_USER\\Software", true},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\\\", true},
        {"HKCU\\Software\\X", false},
        {"HKEY_CURRENT_CONFIG\\Software\\X", false},
    };
    for (const auto& c : refused) {
        reported.clear();
        ResetDeletions();
        modReg::DeleteRegKeyTree(c.path);
        EXPECT_TRUE(Deletions().empty()) << c.path;
        EXPECT_EQ(reported.size(), c.logged ? 1u : 0u) << c.path;
    }
    EXPECT_TRUE(ValueThere("HKEY_CURRENT_USER\\Software\\X", "x"));
    EXPECT_TRUE(ValueThere("HKEY_LOCAL_MACHINE\\SOFTWARE\\Y", "y"));

    // A sub-key the user may not delete: its siblings go, then the walk ends with a logged line.
    const std::string T = "HKEY_LOCAL_MACHINE\\SOFTWARE\\T";
    PutText(T + "\\Locked", "l", "1");
    PutText(T + "\\Zfree", "z", "1");
    ASSERT_EQ(win::SetKeyReadOnlyForUser(T + "\\Locked", true), 0);
    reported.clear();
    modReg::DeleteRegKeyTree(T);
    EXPECT_TRUE(KeyThere(T + "\\Locked"));
    EXPECT_FALSE(KeyThere(T + "\\Zfree"));
    ASSERT_FALSE(reported.empty());
    // The last report comes from DeleteRegKeyTree with error 5, raised at the locked sub-key.
    EXPECT_EQ(reported.back(), "DeleteRegKeyTree 5");
}

TEST_F(ModRegWildcardTest, EveryEnumerationYieldsOncePerCall) {
    const std::string K = "HKEY_CURRENT_USER\\Software\\Y";
    PutText(K, "k1", "1");
    PutText(K + "\\S", "s1", "1");
    PutText(K + "\\S\\T", "t1", "1");
    // The single root K has sub-key S, which has sub-key T; the yield counts in the cases follow
    // from this shape.
    std::vector<std::string> keys{K};
    vantrell::REG_ENTRIES entries;
    const struct {
        const char* name;
        std::function<void()> call;
        int yields;
    } cases[] = {
        {"EnumRegValues", [&] { modReg::EnumRegValues(keys, entries); }, 1},
        {"EnumerateRegKey", [&] { modReg::EnumerateRegKey(keys, entries, true); }, 1},
        // K, S, S\T
        {"EnumerateAllRegKeys", [&] { modReg::EnumerateAllRegKeys(keys, entries); }, 3},
        // K, S, S\T, and the value listings of S and S\T
        {"EnumerateAllRegValues", [&] { modReg::EnumerateAllRegValues(keys, entries); }, 5},
        // K, the trees below S and S\T, the value listings of S, S\T and K
        {"EnumerateAllRegKeys_Values", [&] { modReg::EnumerateAllRegKeys_Values(keys, entries); }, 6},
        // one sub-key listing per expanded segment, one value listing
        {"GetWildRegValues", [&] {
             std::string path = K + "\\*\\*";
             modReg::GetWildRegValues(path, "*");
         }, 3},
    };
    // The counter is reset per case so each count covers one call only.
    for (const auto& c : cases) {
        ResetYieldCount();
        c.call();
        EXPECT_EQ(YieldCount(), c.yields) << c.name;
    }
}

TEST_F(ModRegWildcardTest, TheYieldComesBeforeAnythingIsRead) {
    // A message posted before the call is handled inside it, while the list is still empty.
    const std::string K = "HKEY_CURRENT_USER\\Software\\Y";
    PutText(K, "k1", "1");
    // These are static because the window procedure is a captureless lambda turned into a function
    // pointer, which can reach only statics.
    static vantrell::REG_ENTRIES* watched = nullptr;
    static int seenSize = -1;
    static int handled = 0;
    vantrell::REG_ENTRIES entries;
    watched = &entries;
    seenSize = -1;
    handled = 0;
    win::WNDCLASS wc{};
    wc.lpszClassName = "RegYieldProbe";
    wc.lpfnWndProc = [](win::HWND hwnd, win::UINT msg, win::WPARAM wp, win::LPARAM lp) -> win::LRESULT {
        if (msg == win::WM_APP) {
            ++handled;
            seenSize = static_cast<int>(watched->size());
            return 0;
        }
        return win::DefWindowProc(hwnd, msg, wp, lp);
    };
    win::RegisterClass(&wc);
    const win::HWND probe = win::CreateWindowEx(0, "RegYieldProbe", "", 0, 0, 0, 0, 0, {}, {}, {}, {});
    ASSERT_NE(probe, 0u);
    // The message is posted before the call, so only a message pump run inside EnumRegValues can
    // deliver it.
    ASSERT_TRUE(win::PostMessage(probe, win::WM_APP, 0, 0));
    std::vector<std::string> keys{K};
    modReg::EnumRegValues(keys, entries);
    EXPECT_EQ(handled, 1);
    // A size of 0 when the message was handled shows the yield ran before any entry was added; the
    // single value k1 gives size 1 afterwards.
    EXPECT_EQ(seenSize, 0);
    EXPECT_EQ(entries.size(), 1u);
    win::DestroyWindow(probe);
}

}  // namespace
