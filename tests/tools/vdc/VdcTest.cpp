// vdc end to end: the real tool, run as a child process on real files.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <vector>

#include "common/DefinitionRecords.h"
#include "common/EngineConfig.h"
#include "components/DefinitionsCipher.h"
#include "common/Md5.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/TestMachine.h"

namespace {

namespace fs = std::filesystem;
using vantrell::test::TestMachine;
using Run = vantrell::test::ProgramRun;

// Binary mode and `rdbuf` give the file's bytes unchanged, including control bytes.
std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Binary mode keeps `\n` as a single byte and writes `\x1F` and similar bytes exactly, which the
// sealing test relies on.
void Write(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Runs vdc with its output in files of the test's folder; `phrase` overrides the pass phrase.
Run Vdc(const TestMachine& m, std::vector<std::string> args, const char* phrase = nullptr) {
    // With no phrase the optional stays empty. A run like that seals and opens with
    // kDefaultDefinitionsPassPhrase, as the sealing and pass-phrase tests show.
    std::optional<std::string> value;
    if (phrase != nullptr) value = phrase;
    return vantrell::test::RunBuiltProgram(m.Folder(), "vdc", std::move(args),
                                           {{vantrell::kDefinitionsPassPhraseVariable, value}});
}

// The threat with `file = 2` belongs in Def2.vd1 and the other in Def1.vd1. The doubled space in
// desc, the repeated `01` line, the empty `40` and the `<n>` escapes must all come back unchanged
// in the dump.
const char* kSource = R"(# a test source
[definitions]
separator = 30
header = test header

[table 1]
0 = field type
1 = File Name
13 = Registry Value
40 = Wildcard

[threat]
name = Alpha.One
type = 01 Spyware
level = 02 High
action = 0
desc = first  threat
01 = alpha.exe
01 = alpha.exe
13 = HKEY_CURRENT_USER\Software\Alpha<14>Run
40 =

[threat]
file = 2
name = Beta.Two
type = 02 Adware
level = 04 Low
action = 3
desc = <32>padded<32>
40 = %SYS%\beta*.dll
)";

TEST(Vdc, BuildsBothFilesAndDumpsThemBackAsSource) {
    TestMachine m;
    Write(m.Folder() / "src.defs", kSource);
    const fs::path out = m.Folder() / "out";
    auto run = Vdc(m, {"build", (m.Folder() / "src.defs").string(), "-o", out.string()});
    ASSERT_EQ(run.code, 0) << run.err;
    ASSERT_TRUE(fs::exists(out / "Def1.vd1"));
    ASSERT_TRUE(fs::exists(out / "Def2.vd1"));
    // Def1.vd1 begins with the 8-byte mark VTRLDEFS. The threat's name cannot be found in the
    // bytes after it, so the records are not stored as plain text.
    EXPECT_EQ(Read(out / "Def1.vd1").substr(0, 8), "VTRLDEFS");
    EXPECT_EQ(Read(out / "Def1.vd1").find("Alpha"), std::string::npos);

    run = Vdc(m, {"dump", (out / "Def1.vd1").string()});
    ASSERT_EQ(run.code, 0) << run.err;
    const std::string dump1 = run.out;
    for (const char* line : {"separator = 30\n", "header = test header\n", "13 = Registry Value\n",
                             "name = Alpha.One\n", "desc = first  threat\n", "01 = alpha.exe\n01 = alpha.exe\n",
                             "13 = HKEY_CURRENT_USER\\Software\\Alpha<14>Run\n", "40 = \n"}) {
        EXPECT_NE(dump1.find(line), std::string::npos) << line << "\n" << dump1;
    }
    // Beta, marked `file = 2`, is written only to Def2.vd1.
    EXPECT_EQ(dump1.find("Beta"), std::string::npos);

    // Def2.vd1 is read with the separator and field table of the Def1.vd1 beside it.
    run = Vdc(m, {"dump", (out / "Def2.vd1").string()});
    ASSERT_EQ(run.code, 0) << run.err;
    const std::string dump2 = run.out;
    EXPECT_NE(dump2.find("file = 2\nname = Beta.Two\n"), std::string::npos) << dump2;
    EXPECT_NE(dump2.find("desc = <32>padded<32>\n"), std::string::npos) << dump2;
    EXPECT_NE(dump2.find("40 = %SYS%\\beta*.dll\n"), std::string::npos) << dump2;

    // The dump is a source again: building it gives the same records.
    Write(m.Folder() / "again.defs", dump1 + dump2);
    run = Vdc(m, {"build", (m.Folder() / "again.defs").string(), "-o", (m.Folder() / "again").string()});
    ASSERT_EQ(run.code, 0) << run.err;
    // Rebuilding from the dumped text and dumping again gives identical output, byte for byte.
    EXPECT_EQ(Vdc(m, {"dump", (m.Folder() / "again" / "Def1.vd1").string()}).out, dump1);
    EXPECT_EQ(Vdc(m, {"dump", (m.Folder() / "again" / "Def2.vd1").string()}).out, dump2);
}

TEST(Vdc, SealsTextsByteForByteAndDumpsMalformedOnesUpToTheFault) {
    TestMachine m;
    // `length` gives a 5-digit, zero-padded decimal length. `block2` is 15 + 6 = 21 bytes, giving
    // "00021", and `record` is 16 bytes, giving "00016".
    auto length = [](const std::string& text) {
        const std::string digits = std::to_string(text.size());
        return std::string(5 - digits.size(), '0') + digits;
    };
    const std::string block2 = "0001field type\x1F" "0101f\x1F";
    // The header is a `\x1F` byte, then "00000", then the block's length and the block itself.
    const std::string header = std::string("\x1F") + "00000" + length(block2) + block2;
    const std::string record = std::string("0\x1FGood\x1F" "01\x1F" "02\x1F" "0\x1F" "d");
    const std::string good = length(record) + record + "\n";
    // The last record claims 77 bytes, but only the 9 of "cut short" follow, so it runs past the
    // end of the text.
    const std::string plain = header + good + "00077cut short";
    Write(m.Folder() / "plain.txt", plain);
    // `seal` accepts this malformed text; it enciphers the bytes without checking them.
    auto run = Vdc(m, {"seal", (m.Folder() / "plain.txt").string(), "-o", (m.Folder() / "Bad.vd1").string()});
    ASSERT_EQ(run.code, 0) << run.err;

    // Deciphering with the default phrase in this process gives back exactly the plain text, so
    // nothing was changed by sealing.
    vantrell::DefinitionsCipher cipher;
    ASSERT_TRUE(cipher.SetKey(vantrell::kDefaultDefinitionsPassPhrase));
    std::string back, error;
    ASSERT_TRUE(cipher.Decipher(Read(m.Folder() / "Bad.vd1"), back, error)) << error;
    EXPECT_EQ(back, plain);

    // The dump still prints the good record before it stops at the fault, and exits with 1.
    run = Vdc(m, {"dump", (m.Folder() / "Bad.vd1").string()});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.out.find("name = Good\n"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("runs past the end"), std::string::npos) << run.err;
}

TEST(Vdc, ThePassPhraseIsTheEnginesSetting) {
    TestMachine m;
    // A `\x1F` byte followed by ten zeros: a plain text that is sealed here and dumped below with
    // exit code 0.
    Write(m.Folder() / "plain.txt", "\x1F" "0000000000");
    ASSERT_EQ(Vdc(m, {"seal", (m.Folder() / "plain.txt").string(), "-o", (m.Folder() / "Def1.vd1").string()},
                  "OtherPhrase123").code,
              0);
    EXPECT_EQ(Vdc(m, {"dump", (m.Folder() / "Def1.vd1").string()}, "OtherPhrase123").code, 0);
    // Without the phrase, the default one is used: authentication fails and nothing reaches the
    // normal output.
    const auto run = Vdc(m, {"dump", (m.Folder() / "Def1.vd1").string()});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("fails authentication"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
}

TEST(Vdc, RefusesFaultySourcesAndUsage) {
    TestMachine m;
    struct Case {
        const char* what;
        std::string source;
        const char* error;
    } cases[] = {
        {"unknown key", "[table 1]\n0 = field type\n1 = f\n[threat]\nname = x\ncolour = red\n", "src.defs:6:"},
        {"field beyond the table", "[table 1]\n0 = field type\n1 = f\n[threat]\nname = x\n02 = y\n", "field 2"},
        {"no field table", "[threat]\nname = x\n", "field type"},
        {"separator inside a value", "[table 1]\n0 = field type\n1 = f\n[threat]\n01 = a<31>b\n", "separator"},
        {"unknown section", "[threats]\n", "src.defs:1:"},
        {"table number", "[table 100]\n", "src.defs:1:"},
    };
    for (const auto& c : cases) {
        Write(m.Folder() / "src.defs", c.source);
        const auto run = Vdc(m, {"build", (m.Folder() / "src.defs").string(), "-o", (m.Folder() / "o").string()});
        EXPECT_EQ(run.code, 1) << c.what;
        EXPECT_NE(run.err.find(c.error), std::string::npos) << c.what << ": " << run.err;
        // A refused source writes no Def1.vd1.
        EXPECT_FALSE(fs::exists(m.Folder() / "o" / "Def1.vd1")) << c.what;
    }
    // No arguments, or `build` without `-o`, is a usage error (2). A missing file to dump is an
    // ordinary failure (1).
    EXPECT_EQ(Vdc(m, {}).code, 2);
    EXPECT_EQ(Vdc(m, {"build", "x.defs"}).code, 2);
    EXPECT_EQ(Vdc(m, {"dump", (m.Folder() / "none.vd1").string()}).code, 1);
}

// The definitions that ship: the test threat matches its planted file, and every field a scanner
// reads is used by some entry.
TEST(Vdc, ShippedDefinitions) {
    TestMachine m;
    const fs::path out = m.Folder() / "shipped";
    auto run = Vdc(m, {"build", std::string(VANTRELL_SOURCE_DIR) + "/resources/definitions/vantrell.defs", "-o",
                       out.string()});
    ASSERT_EQ(run.code, 0) << run.err;
    const std::string dump = Vdc(m, {"dump", (out / "Def1.vd1").string()}).out +
                             Vdc(m, {"dump", (out / "Def2.vd1").string()}).out;

    m.WriteFile("C:\\Planted\\vantrell-test-threat.txt", "VANTRELL-HARMLESS-SPYWARE-TEST-FILE!");
    const std::string digest = vantrell::MDFile("C:\\Planted\\vantrell-test-threat.txt");
    EXPECT_NE(dump.find("name = Vantrell.TestThreat\n"), std::string::npos);
    // The entry is the path, 36 and the file's MD5 digest, joined by `|`. 36 is the byte count of
    // the planted text.
    EXPECT_NE(dump.find("50 = %DESKTOP%\\vantrell-test-threat.txt|36|" + digest + "\n"), std::string::npos) << dump;

    std::map<int, int> used;
    std::istringstream lines(dump);
    for (std::string line; std::getline(lines, line);) {
        // Counts lines that begin with a digit and have " = " at offsets 2–4, keyed by the
        // two-character number. For example, "50 = …" adds 1 to `used[50]`, while "0 = field type"
        // and "name = …" are skipped.
        if (line.size() > 5 && std::isdigit(static_cast<unsigned char>(line[0])) && line.substr(2, 3) == " = ") {
            ++used[std::stoi(line.substr(0, 2))];
        }
    }
    // Every field from 1 to FIELD_TYPE_LAST must appear at least once. The exceptions are the two
    // unused fields, the range from FIELD_BAD_HOSTS to FIELD_ACTIVEX, and FIELD_OLD_WILDCARD_PATH.
    for (int field = 1; field <= vantrell::FIELD_TYPE_LAST; ++field) {
        const bool read = field != vantrell::FIELD_UNUSED_11 && field != vantrell::FIELD_UNUSED_38 &&
                          (field < vantrell::FIELD_BAD_HOSTS || field > vantrell::FIELD_ACTIVEX) &&
                          field != vantrell::FIELD_OLD_WILDCARD_PATH;
        if (read) {
            EXPECT_GT(used[field], 0) << "field " << field;
        }
    }
}

}  // namespace
