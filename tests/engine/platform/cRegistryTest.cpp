/*
 * Tests cRegistry, which reads and writes registry values through its ClassKey, SectionKey and
 * ValueKey properties, raises win::RuntimeError with Source "Engine.cRegistry" for some failures
 * and reports others through the error reporter. The fixture records each report as "method number
 * extra", At builds an object aimed at a subkey of HKEY_CURRENT_USER, and Raised turns a thrown
 * error into its number and description so that whole messages can be compared. The RegistrySteps
 * helpers set up and check the same keys by their full path K, while the objects under test use
 * the section S.
 */
#include "engine/platform/cRegistry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ErrorTrap.h"
#include "os/processes/Environment.h"
#include "os/registry/Registry.h"
#include "tests/support/RegistrySteps.h"
#include "tests/support/TestMachine.h"

namespace {

using namespace vantrell::test;
using Bytes = std::vector<win::BYTE>;

class CRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The reporter is installed for every test and removed in TearDown, so a lambda that
        // captures this never outlives its fixture.
        vantrell::SetErrorReporter([this](const win::RuntimeError& e, const std::string& method, const std::string& extra) {
            reported.push_back(method + " " + std::to_string(e.Number) + " " + extra);
        });
    }
    void TearDown() override { vantrell::SetErrorReporter(nullptr); }

    // An empty value name aims the object at the key's default value; the association checks read
    // default texts this way.
    cRegistry At(const std::string& section, const std::string& value = "") {
        cRegistry reg;
        reg.ClassKey(cRegistry::HKEY_CURRENT_USER);
        reg.SectionKey(section);
        reg.ValueKey(value);
        return reg;
    }

    // The run-time error a call raises (number, description), or 0 and "".
    template <class F>
    static std::pair<long, std::string> Raised(F&& call) {
        try {
            call();
        } catch (const win::RuntimeError& e) {
            // Every raised error must carry the class as its source; only a 26001 with an empty
            // description may leave the source empty.
            EXPECT_EQ(e.Source, e.Number == 26001 && e.Description.empty() ? "" : "Engine.cRegistry");
            return {e.Number, e.Description};
        }
        return {0, ""};
    }

    // S is the section under HKEY_CURRENT_USER, and K is the same key named from its root for the
    // helpers.
    const std::string S = "Software\\Reg";
    const std::string K = "HKEY_CURRENT_USER\\Software\\Reg";
    TestMachine m;
    std::vector<std::string> reported;
};

TEST_F(CRegistryTest, NewObjectHoldsNothingAndMachineNamesAreNormalised) {
    cRegistry reg;
    EXPECT_EQ(reg.ClassKey(), 0);
    EXPECT_EQ(reg.SectionKey(), "");
    EXPECT_EQ(reg.ValueKey(), "");
    EXPECT_EQ(reg.ValueType(), 0);
    // Default and LastValue are variants that hold std::monostate until set.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(reg.Default()));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(reg.LastValue()));
    const struct {
        const char* name;
        const char* stored;
    } machines[] = {{"", ""}, {"ab", ""}, {"\\\\", ""}, {"srv", "\\\\srv"}, {"\\\\srv", "\\\\srv"}};
    for (const auto& c : machines) {
        reg.Machine(c.name);
        EXPECT_EQ(reg.Machine(), c.stored) << c.name;
    }
}

// DeleteValue raises 26001 whose text names the section and value, whether the key is missing or
// only the value is; on success it returns true.
TEST_F(CRegistryTest, DeleteValueAndDeleteKeyReportAsTheEngineExpects) {
    PutText(K, "v", "1");
    PutText(K + "\\Child", "c", "1");
    EXPECT_EQ(Raised([&] { At(S + "\\Nope", "v").DeleteValue(); }),
              std::make_pair(26001L, std::string("Failed to open key '-2147483647',Section: 'Software\\Reg\\Nope' for delete access")));
    EXPECT_EQ(Raised([&] { At(S, "none").DeleteValue(); }),
              std::make_pair(26001L, std::string("Failed to delete registry Key: '-2147483647',Section: 'Software\\Reg',Key: 'none")));
    EXPECT_TRUE(At(S, "v").DeleteValue());
    EXPECT_FALSE(ValueThere(K, "v"));

    // NT semantics: a key with sub-keys stays, and the failure leaves a line.
    EXPECT_FALSE(At(S).DeleteKey());
    ASSERT_EQ(reported.size(), 1u);
    // rfind with position 0 matches only at the start, so this checks a prefix.
    EXPECT_EQ(reported[0].rfind("DeleteKey ", 0), 0u);
    EXPECT_NE(reported[0].find("Failed to delete registry Key: '-2147483647',Section: 'Software\\Reg"), std::string::npos);
    // Removing the child first lets the parent's delete succeed.
    EXPECT_TRUE(At(S + "\\Child").DeleteKey());
    EXPECT_TRUE(At(S).DeleteKey());
    EXPECT_FALSE(KeyThere(K));
}

TEST_F(CRegistryTest, EnumerationsCountFromOne) {
    PutText(K, "first", "1");
    PutText(K, "second", "2");
    MakeKey(K + "\\B");
    MakeKey(K + "\\a");
    MakeKey(K + "\\Empty");
    std::vector<std::string> names;
    // Starting at -1 shows that the call writes the count.
    win::LONG count = -1;
    EXPECT_TRUE(At(S).EnumerateValues(names, count));
    EXPECT_EQ(count, 2);
    // Index 0 holds an empty name so real names count from 1; count leaves that slot out.
    EXPECT_EQ(names, (std::vector<std::string>{"", "first", "second"}));
    EXPECT_TRUE(At(S).EnumerateSections(names, count));
    EXPECT_EQ(count, 3);
    // The expected order a, B, Empty ignores case.
    EXPECT_EQ(names, (std::vector<std::string>{"", "a", "B", "Empty"}));
    // An empty key and a missing one both succeed with count 0 and no placeholder entry.
    for (const std::string& section : {S + "\\Empty", S + "\\Missing"}) {
        EXPECT_TRUE(At(section).EnumerateValues(names, count));
        EXPECT_EQ(count, 0);
        EXPECT_TRUE(names.empty());
        EXPECT_TRUE(At(section).EnumerateSections(names, count));
        EXPECT_EQ(count, 0);
        EXPECT_TRUE(names.empty());
    }
}

// Each stored type maps to a RegVariant: texts lose their terminating NUL (an unterminated one is
// kept whole), a one-byte DWORD still reads as int32 7, a multi-string keeps its inner NULs and
// one trailing NUL, an expandable string is expanded from the variable set here, big-endian bytes
// 0,0,0,1 read as 1, and binary stays as bytes.
TEST_F(CRegistryTest, ValueReadsEveryType) {
    win::SetEnvironmentVariable("VANTRELL_REGTEST", "expanded");
    PutValue(K, "sz", win::REG_SZ, Bytes{'a', 'b', 'c', 0});
    PutValue(K, "unterminated", win::REG_SZ, Bytes{'a', 'b'});
    PutValue(K, "shortdw", win::REG_DWORD, Bytes{7});
    PutValue(K, "multi", win::REG_MULTI_SZ, Bytes{'o', 'n', 'e', 0, 't', 'w', 'o', 0, 0});
    PutValue(K, "expand", win::REG_EXPAND_SZ,
             Bytes{'%', 'V', 'A', 'N', 'T', 'R', 'E', 'L', 'L', '_', 'R', 'E', 'G', 'T', 'E', 'S', 'T', '%', 0});
    PutValue(K, "dword", win::REG_DWORD, Bytes{16, 0, 0, 0});
    PutValue(K, "big", win::REG_DWORD_BIG_ENDIAN, Bytes{0, 0, 0, 1});
    PutValue(K, "bin", win::REG_BINARY, Bytes{1, 2, 3});
    const struct {
        const char* name;
        RegVariant value;
        win::LONG type;
    } cases[] = {
        {"sz", std::string("abc"), 1},
        {"unterminated", std::string("ab"), 1},
        {"shortdw", std::int32_t{7}, 4},
        {"multi", std::string("one\0two\0", 8), 7},
        {"expand", std::string("expanded"), 2},
        {"dword", std::int32_t{16}, 4},
        {"big", std::int32_t{1}, 5},
        {"bin", Bytes{1, 2, 3}, 3},
        {"missing", std::string("fallback"), 99},
    };
    for (const auto& c : cases) {
        cRegistry reg = At(S, c.name);
        reg.Default(std::string("fallback"));
        // Reading overwrites ValueType with the stored type; for the missing value both 99 and the
        // Default remain.
        reg.ValueType(99);
        EXPECT_EQ(reg.Value(), c.value) << c.name;
        EXPECT_EQ(reg.ValueType(), c.type) << c.name;
    }
    // On an unreachable machine a read falls back to Default, but a write raises 26001 naming that
    // machine.
    cRegistry remote = At(S, "sz");
    remote.Default(std::string("fallback"));
    remote.Machine("otherpc");
    EXPECT_EQ(remote.Value(), RegVariant(std::string("fallback")));
    remote.ValueType(win::REG_SZ);
    const auto [number, text] = Raised([&] { remote.Value(RegVariant(std::string("x"))); });
    EXPECT_EQ(number, 26001);
    EXPECT_NE(text.find("\\\\otherpc cannot be reached"), std::string::npos);
}

// The stored type follows ValueType and the text: "a%bc%" under REG_SZ becomes REG_EXPAND_SZ,
// "a%b" stays REG_SZ, "%%x" under REG_EXPAND_SZ is stored as REG_SZ, and a number under REG_SZ is
// stored as text. Text under REG_DWORD stores nothing without an error, text under REG_BINARY
// raises 26001, and type 0 raises kErrSetValue.
TEST_F(CRegistryTest, ValueWritesByValueType) {
    const struct {
        const char* name;
        win::LONG valueType;
        RegVariant value;
        long raised;
        win::LONG storedType;  // 0: nothing stored
    } cases[] = {
        {"plain", win::REG_SZ, std::string("a%b"), 0, win::REG_SZ},
        {"expand", win::REG_SZ, std::string("a%bc%"), 0, win::REG_EXPAND_SZ},
        {"near", win::REG_EXPAND_SZ, std::string("%%x"), 0, win::REG_SZ},
        {"number", win::REG_SZ, std::int32_t{42}, 0, win::REG_SZ},
        {"dword", win::REG_DWORD, std::int16_t{-2}, 0, win::REG_DWORD},
        {"dwordText", win::REG_DWORD, std::string("7"), 0, 0},
        {"bin", win::REG_BINARY, Bytes{9, 8}, 0, win::REG_BINARY},
        {"binText", win::REG_BINARY, std::string("9"), 26001, 0},
        {"noType", 0, std::string("x"), cRegistry::kErrSetValue, 0},
    };
    for (const auto& c : cases) {
        cRegistry reg = At(S + "\\New", c.name);
        reg.ValueType(c.valueType);
        EXPECT_EQ(Raised([&] { reg.Value(c.value); }).first, c.raised) << c.name;
        // LastValue holds the written value only when no error was raised.
        EXPECT_EQ(reg.LastValue() == c.value, c.raised == 0) << c.name;
        EXPECT_EQ(ValueThere(K + "\\New", c.name), c.storedType != 0) << c.name;
        if (c.storedType == 0) continue;
        cRegistry back = At(S + "\\New", c.name);
        // The read-back sets ValueType to the type actually stored.
        back.Value();
        EXPECT_EQ(back.ValueType(), c.storedType) << c.name;
    }
    cRegistry dword = At(S + "\\New", "dword");
    // The int16 -2 written as a DWORD reads back as int32 -2.
    EXPECT_EQ(dword.Value(), RegVariant(std::int32_t{-2}));

    // ValueEx stores its five arguments; an empty text writes the default instead.
    cRegistry reg;
    reg.ValueEx(cRegistry::HKEY_CURRENT_USER, S, "viaEx", win::REG_SZ, std::string("dflt"), std::string(""));
    EXPECT_EQ(reg.ValueEx(cRegistry::HKEY_CURRENT_USER, S, "viaEx", win::REG_SZ, std::string()),
              RegVariant(std::string("dflt")));
    EXPECT_EQ(reg.SectionKey(), S);
    EXPECT_EQ(reg.ValueKey(), "viaEx");
}

// CreateKey under a key the user may only read raises 26001, naming the section it tried to
// create.
TEST_F(CRegistryTest, KeyMembersAndAssociations) {
    EXPECT_FALSE(At(S + "\\Made").KeyExists());
    EXPECT_TRUE(At(S + "\\Made").CreateKey());
    EXPECT_TRUE(At(S + "\\Made").KeyExists());
    MakeKey(K + "\\Locked");
    ASSERT_EQ(win::SetKeyReadOnlyForUser(K + "\\Locked", true), 0);
    EXPECT_EQ(Raised([&] { At(S + "\\Locked\\Sub").CreateKey(); }),
              std::make_pair(26001L, std::string("Failed to create registry Key: 'Software\\Reg\\Locked\\Sub")));

    cRegistry reg;
    reg.SectionKey("kept");
    // The path is trimmed and quoted, the verbs get "%1", and the last argument becomes the icon
    // index ",2". The keys are written under both HKEY_CLASSES_ROOT and
    // HKEY_LOCAL_MACHINE\SOFTWARE\Classes, ClassKey is left at HKEY_LOCAL_MACHINE, and SectionKey
    // is kept.
    reg.CreateEXEAssociation("  C:\\Tools\\viewer.exe ", "Viewer.Doc", "Viewer document", "vwd", "", true, "", false,
                             "", false, "", 2);
    EXPECT_EQ(reg.ClassKey(), cRegistry::HKEY_LOCAL_MACHINE);
    EXPECT_EQ(reg.SectionKey(), "kept");
    for (const std::string root : {"HKEY_CLASSES_ROOT\\", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\"}) {
        const struct {
            std::string key;
            std::string text;
        } expected[] = {
            {".vwd", "Viewer.Doc"},
            {"Viewer.Doc", "Viewer document"},
            {"Viewer.Doc\\shell\\open", "&Open"},
            {"Viewer.Doc\\shell\\open\\command", "\"C:\\Tools\\viewer.exe\" \"%1\""},
            {"Viewer.Doc\\shell\\print\\command", "\"C:\\Tools\\viewer.exe\" /p \"%1\""},
            {"Viewer.Doc\\DefaultIcon", "\"C:\\Tools\\viewer.exe\",2"},
        };
        for (const auto& e : expected) {
            cRegistry read;
            win::HKEY rootKey = nullptr;
            std::string sub;
            ASSERT_TRUE(win::SplitRegistryPath(root + e.key, rootKey, sub));
            // The root HKEY from SplitRegistryPath is handed to ClassKey as a LONG.
            read.ClassKey(static_cast<win::LONG>(reinterpret_cast<std::uintptr_t>(rootKey)));
            read.SectionKey(sub);
            EXPECT_EQ(read.Value(), RegVariant(e.text)) << root << e.key;
        }
        EXPECT_FALSE(KeyThere(root + "Viewer.Doc\\shell\\new"));
    }

    // Verbs come in triples of verb, caption and command: two items raise kErrAssociationList, and
    // a class missing under the current ClassKey raises kErrAssociationClass.
    EXPECT_EQ(Raised([&] { reg.CreateAdditionalEXEAssociations("Viewer.Doc", {"a", "b"}); }).first,
              cRegistry::kErrAssociationList);
    reg.ClassKey(cRegistry::HKEY_CLASSES_ROOT);
    EXPECT_EQ(Raised([&] { reg.CreateAdditionalEXEAssociations("No.Class", {"a", "b", "c"}); }).first,
              cRegistry::kErrAssociationClass);
    // A valid triple adds the verb under both roots.
    reg.CreateAdditionalEXEAssociations("Viewer.Doc", {"edit", "&Edit", "viewer.exe /e"});
    EXPECT_TRUE(KeyThere("HKEY_CLASSES_ROOT\\Viewer.Doc\\shell\\edit\\command"));
    EXPECT_TRUE(KeyThere("HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\Viewer.Doc\\shell\\edit"));
}

}  // namespace
