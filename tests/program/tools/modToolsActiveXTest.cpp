/*
 * Checks how the ActiveX readers turn registry registrations into rows of name, status,
 * description, version, path and class identifier. Each test builds registry keys and PE module
 * files on a TestMachine. It then calls LoadRegActiveX on a list key, GetCLSIDlnfo on one class or
 * GetDllnfo on one list entry, and compares whole rows. ReportedErrors replaces the error reporter
 * for its own lifetime, so a test can assert exactly which reader logged what. Registrations
 * plants one class for each status a reader can give, in the order the status table expects its
 * rows.
 */
#include "program/tools/modToolsActiveX.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ErrorTrap.h"
#include "os/registry/Registry.h"
#include "tests/support/PeBuilder.h"
#include "tests/support/RegistrySteps.h"
#include "tests/support/TestMachine.h"

namespace {

using modTools::ACTIVEX_INFO;
using vantrell::test::MakeKey;
using vantrell::test::PutText;
using vantrell::test::PutValue;
using vantrell::test::TestMachine;

// The helper-object list key: each subkey name is a class identifier, and a subkey's default value
// is its display name.
constexpr const char* kBhoKey =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper Objects";
// The toolbar list key: class identifiers are value names here, not subkeys, as the toolbar test
// shows.
constexpr const char* kToolbarKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Internet Explorer\\Toolbar";

// The path is plain concatenation with no check of the identifier, so an identifier holding a
// backslash reaches keys below the class.
std::string ClassKey(const std::string& clsid) { return "HKEY_CLASSES_ROOT\\CLSID\\" + clsid; }

// Errors reported while the test runs.
struct ReportedErrors {
    ReportedErrors() {
        // Each report becomes "method:number", so a GetDllnfo error numbered 9 is recorded as
        // "GetDllnfo:9". The third argument is ignored.
        vantrell::SetErrorReporter([this](const win::RuntimeError& e, const std::string& method, const std::string&) {
            lines.push_back(method + ":" + std::to_string(e.Number));
        });
    }
    // The reporter is reset so that a later test cannot push into the vector of this destroyed
    // object.
    ~ReportedErrors() { vantrell::SetErrorReporter(nullptr); }
    std::vector<std::string> lines;
};

// Writes a built PE image at path. With withVersion false, the image has no version resource, so
// its description and version read as empty.
void PlantModule(const TestMachine& m, const std::string& path, const std::string& description,
                 bool withVersion = true) {
    vantrell::test::PeVersion version;
    version.withVersion = withVersion;
    version.FileDescription = description;
    // The high and low halves of MS give 6 and 0, and those of LS give 0x0B5A = 2906 and 1, which
    // is the "6.0.2906.1" the rows expect.
    version.fileVersionMS = 0x00060000;
    version.fileVersionLS = 0x0B5A0001;
    m.WriteFile(path, vantrell::test::BuildPe(version));
}

// The machine of the status table: one class per row of it, in the order the rows are tested.
struct Registrations {
    explicit Registrations(const TestMachine& m) {
        // Not registered at all.
        MakeKey(std::string(kBhoKey) + "\\{00000000-0000-0000-0000-00000000000A}");
        // A class key without InprocServer32.
        MakeKey(std::string(kBhoKey) + "\\{00000000-0000-0000-0000-00000000000B}");
        MakeKey(ClassKey("{00000000-0000-0000-0000-00000000000B}"));
        // InprocServer32 there, its default value empty.
        MakeKey(std::string(kBhoKey) + "\\{00000000-0000-0000-0000-00000000000C}");
        PutText(ClassKey("{00000000-0000-0000-0000-00000000000C}") + "\\InprocServer32", "", "");
        // A stale path.
        PutText(std::string(kBhoKey) + "\\{00000000-0000-0000-0000-00000000000D}", "", "Stale Helper");
        PutText(ClassKey("{00000000-0000-0000-0000-00000000000D}") + "\\InprocServer32", "", "C:\\gone\\stale.dll");
        // A module with a version resource.
        MakeKey(std::string(kBhoKey) + "\\{00000000-0000-0000-0000-00000000000E}");
        // The path points at a file that PlantModule writes with a version resource, so this row
        // reads Enabled with a description and a version.
        PutText(ClassKey("{00000000-0000-0000-0000-00000000000E}") + "\\InprocServer32", "",
                "C:\\WINDOWS\\system32\\helper.dll");
        PlantModule(m, "C:\\WINDOWS\\system32\\helper.dll", "Helper Module");
        // Then one without: nothing of the first may carry over.
        MakeKey(std::string(kBhoKey) + "\\{00000000-0000-0000-0000-00000000000F}");
        PutText(ClassKey("{00000000-0000-0000-0000-00000000000F}") + "\\InprocServer32", "",
                "C:\\WINDOWS\\system32\\plain.dll");
        // Row F has an empty description and no version resource, so any text left over from row E
        // would show up in the comparison.
        PlantModule(m, "C:\\WINDOWS\\system32\\plain.dll", "", false);
    }
};

TEST(modToolsActiveX, StatusTableOfABrowserHelperObjectListing) {
    TestMachine m;
    Registrations r(m);
    ReportedErrors errors;
    // The fields are, in order: name, status, description, version, path and class identifier.
    // Rows A to D are errors, and C and D are the two unclean-removal cases.
    const std::vector<ACTIVEX_INFO> expected = {
        {"No Name", "ERROR", "Module is not Registred", "", "", "{00000000-0000-0000-0000-00000000000A}"},
        {"No Name", "ERROR", "Module is not correctly registred", "", "", "{00000000-0000-0000-0000-00000000000B}"},
        {"No Name", "ERROR", "Module Path is not found(UnClean Removal)", "", "",
         "{00000000-0000-0000-0000-00000000000C}"},
        {"Stale Helper", "ERROR", "Module is not found(UnClean Removal)", "", "C:\\gone\\stale.dll",
         "{00000000-0000-0000-0000-00000000000D}"},
        {"No Name", "Enabled", "Helper Module", "6.0.2906.1", "C:\\WINDOWS\\system32\\helper.dll",
         "{00000000-0000-0000-0000-00000000000E}"},
        {"No Name", "Enabled", "", "", "C:\\WINDOWS\\system32\\plain.dll", "{00000000-0000-0000-0000-00000000000F}"},
    };
    // The rows come back in the order of the subkeys A to F, and each error status is a row, not
    // an exception.
    const std::vector<ACTIVEX_INFO> got = modTools::LoadRegActiveX(kBhoKey, 0);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], expected[i]) << "row " << i;
    // None of the six cases, the error rows included, reaches the error reporter.
    EXPECT_TRUE(errors.lines.empty());

    // The single-class reader gives the same status, with no display name.
    for (size_t i = 0; i < expected.size(); ++i) {
        // GetCLSIDlnfo reads the class alone, so even row D loses "Stale Helper", which lives only
        // in the list entry. All other fields must match.
        ACTIVEX_INFO single = expected[i];
        single.Name.clear();
        EXPECT_EQ(modTools::GetCLSIDlnfo(expected[i].CLSID), single) << "row " << i;
    }
    EXPECT_TRUE(errors.lines.empty()) << "an unregistered class is no error";
}

TEST(modToolsActiveX, ToolbarValuesNameTheClassesAndTheClassGivesTheName) {
    TestMachine m;
    // The value name is the class identifier and its data is empty, so the row's name comes from
    // the class key's default "Search Bar".
    PutText(kToolbarKey, "{00000000-0000-0000-0000-0000000000A1}", "");
    PutText(ClassKey("{00000000-0000-0000-0000-0000000000A1}"), "", "Search Bar");
    PutText(ClassKey("{00000000-0000-0000-0000-0000000000A1}") + "\\InprocServer32", "", "C:\\bar.dll");
    PutText(kToolbarKey, "{00000000-0000-0000-0000-0000000000A2}", "");
    // A2 has InprocServer32 but no default value, so the row is a path-not-found error. Its name
    // is "" here, where helper-object rows show "No Name".
    MakeKey(ClassKey("{00000000-0000-0000-0000-0000000000A2}") + "\\InprocServer32");
    // A value name with a backslash would climb below another class.
    PutText(kToolbarKey, "{00000000-0000-0000-0000-0000000000A1}\\InprocServer32", "");
    PlantModule(m, "C:\\bar.dll", "Bar");

    const std::vector<ACTIVEX_INFO> got = modTools::LoadRegActiveX(kToolbarKey, 1);
    // Three values give three rows, in the order the values were written.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], (ACTIVEX_INFO{"Search Bar", "Enabled", "Bar", "6.0.2906.1", "C:\\bar.dll",
                                    "{00000000-0000-0000-0000-0000000000A1}"}));
    EXPECT_EQ(got[1], (ACTIVEX_INFO{"", "ERROR", "Module Path is not found(UnClean Removal)", "", "",
                                    "{00000000-0000-0000-0000-0000000000A2}"}));
    EXPECT_EQ(got[2].Status, "ERROR");
    EXPECT_EQ(got[2].Description, "Module is not Registred");
    // A list key that does not exist gives an empty list rather than an error row.
    EXPECT_TRUE(modTools::LoadRegActiveX(kToolbarKey + std::string("\\Missing"), 1).empty());
}

TEST(modToolsActiveX, ReadOnlyRegistrationsAreReadAndEnvironmentPathsExpanded) {
    TestMachine m;
    const std::string clsid = "{00000000-0000-0000-0000-0000000000B1}";
    MakeKey(std::string(kBhoKey) + "\\" + clsid);
    // A REG_EXPAND_SZ value spelling %SystemRoot%\exp.dll, including its terminating zero.
    PutValue(ClassKey(clsid) + "\\InprocServer32", "", win::REG_EXPAND_SZ,
             {'%', 'S', 'y', 's', 't', 'e', 'm', 'R', 'o', 'o', 't', '%', '\\', 'e', 'x', 'p', '.', 'd', 'l', 'l', 0});
    PlantModule(m, "C:\\WINDOWS\\exp.dll", "Expanded");
    // An ASSERT result of 0 means the key really became read-only. The readers must still produce
    // a full row from both keys.
    ASSERT_EQ(win::SetKeyReadOnlyForUser(ClassKey(clsid), true), 0);
    ASSERT_EQ(win::SetKeyReadOnlyForUser(kBhoKey, true), 0);

    const ACTIVEX_INFO info = modTools::GetCLSIDlnfo(clsid);
    EXPECT_EQ(info.Status, "Enabled");
    EXPECT_EQ(info.Description, "Expanded");
    EXPECT_EQ(info.Path, "%SystemRoot%\\exp.dll") << "the path stays as the registry holds it";
    // ModuleFilePath does the expansion; on this machine SystemRoot resolves to C:\WINDOWS, where
    // the module was planted.
    EXPECT_EQ(modTools::ModuleFilePath(info.Path), "C:\\WINDOWS\\exp.dll");
    // Reading through the list entry reaches the same module as reading the class directly.
    EXPECT_EQ(modTools::GetDllnfo(kBhoKey, clsid).Description, "Expanded");
}

TEST(modToolsActiveX, GetDllnfoMatchesTheIdentifierExactly) {
    TestMachine m;
    Registrations r(m);
    ReportedErrors errors;
    EXPECT_EQ(modTools::GetDllnfo(kBhoKey, "{00000000-0000-0000-0000-00000000000D}").Name, "Stale Helper");
    // The identifier differs only in the case of its last letter, and the lookup finds nothing.
    EXPECT_TRUE(modTools::IsEmptyInfo(modTools::GetDllnfo(kBhoKey, "{00000000-0000-0000-0000-00000000000d}"))) << "case counts";
    // An empty identifier yields empty info, and the error list stays empty.
    EXPECT_TRUE(modTools::IsEmptyInfo(modTools::GetDllnfo(kBhoKey, "")));
    EXPECT_TRUE(errors.lines.empty());
    // A list key without entries is logged.
    EXPECT_TRUE(modTools::IsEmptyInfo(modTools::GetDllnfo(kToolbarKey, "{x}")));
    // Only this lookup against the toolbar key reports an error, and exactly once.
    EXPECT_EQ(errors.lines, std::vector<std::string>{"GetDllnfo:9"});
}

}  // namespace
