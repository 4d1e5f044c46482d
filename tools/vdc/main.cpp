// vdc: the definitions compiler. Builds the enciphered definitions files from their readable
// source, prints an enciphered file readably, and enciphers a ready deciphered text.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "common/DefinitionsText.h"
#include "common/EngineConfig.h"
#include "components/DefinitionsCipher.h"
#include "os/files/SafeWrite.h"
#include "os/types/Text.h"
#include "tools/vdc/DefinitionsSource.h"

namespace fs = std::filesystem;
using namespace vantrell;

namespace {

// Returned by main whenever the command and its operands and options do not fit one of the three
// forms.
int Usage() {
    std::cerr << "usage: vdc build SOURCE... -o DIR\n"
                 "       vdc dump FILE [--first DEF1]\n"
                 "       vdc seal PLAIN -o FILE\n"
                 "The pass phrase is the engine's (" << kDefinitionsPassPhraseVariable << " overrides it).\n";
    return 2;
}

// Reads in binary mode, so enciphered bytes arrive unchanged. Returns false if the file cannot be
// opened or the stream reports badbit.
bool ReadWholeFile(const fs::path& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return !in.bad();
}

// Build, dump and seal all get their key here, so files built by one command can be read by the
// others.
bool MakeCipher(DefinitionsCipher& cipher) { return cipher.SetKey(DefinitionsPassPhrase(), 256); }

// Enciphers a text into a file of the host, written whole through a temporary file.
bool SealTo(const DefinitionsCipher& cipher, std::string_view plain, const fs::path& out, std::string& error) {
    std::string enciphered;
    if (!cipher.Encipher(plain, enciphered, error)) return false;
    std::error_code ec;
    if (!win::ReplaceFileContent(out, enciphered, ec)) {
        error = "cannot write " + out.string() + ": " + ec.message();
        return false;
    }
    return true;
}

// Values in fields the loader would drop are faults of the source, not of the loader.
bool CheckFields(const vdc::DefinitionsSource& source, std::int64_t highestField) {
    // Every offending field is reported before returning, not just the first. Having more than one
    // value means the field holds something beyond the placeholder at index 0.
    bool ok = true;
    for (const auto* records : {&source.FirstFileRecords, &source.SecondFileRecords}) {
        for (const DB_THREAT& record : *records) {
            for (std::size_t n = 0; n < record.Fields.size(); ++n) {
                if (record.Fields[n].sValues.size() > 1 && static_cast<std::int64_t>(n) > highestField) {
                    std::cerr << "vdc: " << record.Name << ": field " << n
                              << " is not in the \"field type\" table (highest " << highestField << ")\n";
                    ok = false;
                }
            }
        }
    }
    return ok;
}

// Sources are read in order into one DefinitionsSource, so later files add threats and can
// override table elements. The first file that cannot be read or parsed stops the build before
// anything is written.
int Build(const std::vector<std::string>& sources, const fs::path& outDir) {
    vdc::DefinitionsSource source;
    for (const auto& name : sources) {
        std::string text;
        if (!ReadWholeFile(name, text)) {
            std::cerr << "vdc: cannot read " << name << "\n";
            return 1;
        }
        std::string error;
        if (!vdc::ReadDefinitionsSource(text, name, source, error)) {
            std::cerr << "vdc: " << error << "\n";
            return 1;
        }
    }
    std::int64_t highestField = -1;
    // The last table whose element 0 is "field type" (any case) sets the limit. For example,
    // elements 0 to 12 give a highest field of 12.
    for (const auto& table : source.DefinitionTables) {
        if (!table.sValues.empty() && win::ToLower(table.sValues[0]) == "field type") {
            highestField = static_cast<std::int64_t>(table.sValues.size()) - 1;
        }
    }
    if (highestField < 0) {
        std::cerr << "vdc: the source has no \"field type\" table\n";
        return 1;
    }
    if (!CheckFields(source, highestField)) return 1;

    DefinitionsCipher cipher;
    if (!MakeCipher(cipher)) return 1;
    std::error_code ec;
    // The error is not checked here. A directory that cannot be made shows up as a write failure
    // in SealTo.
    fs::create_directories(outDir, ec);

    // Only the first file carries the header block and the tables. The second file has just the
    // separator and its records, with First set to false.
    DefinitionsTextFile first;
    first.FieldSeparator = source.FieldSeparator;
    first.HeaderBlock1 = source.HeaderBlock1;
    first.DefinitionTables = source.DefinitionTables;
    first.Records = source.FirstFileRecords;
    std::vector<std::pair<DefinitionsTextFile, std::string>> files{{std::move(first), "Def1.vd1"}};
    if (source.ForceSecondFile || !source.SecondFileRecords.empty()) {
        DefinitionsTextFile second;
        second.First = false;
        second.FieldSeparator = source.FieldSeparator;
        second.Records = source.SecondFileRecords;
        files.emplace_back(std::move(second), "Def2.vd1");
    }
    for (const auto& [file, name] : files) {
        std::string text;
        std::string error;
        // Each file is formatted and then enciphered. A failure stops the loop, and a Def1.vd1
        // already written stays in place.
        if (!WriteDefinitionsText(file, text, error) || !SealTo(cipher, text, outDir / name, error)) {
            std::cerr << "vdc: " << name << ": " << error << "\n";
            return 1;
        }
        std::cout << (outDir / name).string() << ": " << file.Records.size() << " records\n";
    }
    return 0;
}

bool Decipher(const DefinitionsCipher& cipher, const fs::path& path, std::string& plain) {
    std::string error;
    std::string enciphered;
    std::error_code ec;
    // The size is checked before reading, so an oversized file is refused without being loaded.
    // This function prints its own error, so callers only return 1.
    if (fs::file_size(path, ec) > kDefinitionsMaxFileSize || ec || !ReadWholeFile(path, enciphered)) {
        error = "cannot read the file";
    } else if (cipher.Decipher(enciphered, plain, error)) {
        return true;
    }
    std::cerr << "vdc: " << path.string() << ": " << error << "\n";
    return false;
}

// A file named Def2.vd1 is a second file; its first file is Def1.vd1 beside it.
fs::path FirstFileBeside(const fs::path& file) {
    // The filename match ignores case, so a first file named "def1.VD1" is still found. The result
    // is empty when the file is not a second file, no first file exists or the directory cannot be
    // listed.
    if (!win::EqualsNoCase(file.filename().string(), "Def2.vd1")) return {};
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(file.parent_path().empty() ? "." : file.parent_path(), ec)) {
        if (win::EqualsNoCase(entry.path().filename().string(), "Def1.vd1")) return entry.path();
    }
    return {};
}

int Report(const DefinitionsParseResult& result) {
    for (const auto& issue : result.Issues) std::cerr << "vdc: " << issue.Describe() << "\n";
    // Issues are always printed, but the exit code is 1 only when parsing stopped.
    return result.Stopped ? 1 : 0;
}

int Dump(const fs::path& file, fs::path firstFile) {
    DefinitionsCipher cipher;
    if (!MakeCipher(cipher)) return 1;
    // With no --first, a Def2.vd1 is paired with the Def1.vd1 beside it. Any other file is dumped
    // as a first file.
    if (firstFile.empty()) firstFile = FirstFileBeside(file);
    std::string plain;
    if (firstFile.empty()) {
        if (!Decipher(cipher, file, plain)) return 1;
        DefinitionsHeader header;
        std::vector<DB_THREAT> records;
        const auto result = ParseFirstDefinitionsText(plain, header, records);
        std::cout << vdc::FormatDefinitionsSource(&header, records, 1);
        return Report(result);
    }
    std::string firstPlain;
    if (!Decipher(cipher, firstFile, firstPlain)) return 1;
    DefinitionsHeader header;
    std::vector<DB_THREAT> ignored;
    // Only the header matters here. It supplies the separator and the highest field that the
    // second file is parsed with, and the first file's records and issues are dropped.
    ParseFirstDefinitionsText(firstPlain, header, ignored);
    if (!Decipher(cipher, file, plain)) return 1;
    std::vector<DB_THREAT> records;
    const auto result = ParseSecondDefinitionsText(plain, header.FieldSeparator, header.HighestField, records);
    std::cout << vdc::FormatDefinitionsSource(nullptr, records, 2);
    return Report(result);
}

// The text is enciphered as it is, without being parsed or checked.
int Seal(const fs::path& plainFile, const fs::path& out) {
    std::string plain;
    if (!ReadWholeFile(plainFile, plain)) {
        std::cerr << "vdc: cannot read " << plainFile.string() << "\n";
        return 1;
    }
    DefinitionsCipher cipher;
    std::string error;
    if (!MakeCipher(cipher) || !SealTo(cipher, plain, out, error)) {
        std::cerr << "vdc: " << out.string() << ": " << error << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string command = argv[1];
    std::vector<std::string> operands;
    std::string output;
    std::string first;
    // -o and --first may appear anywhere after the command, and a repeated one keeps the last
    // value. Every other argument is an operand.
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
            output = argv[++i];
        } else if (std::strcmp(argv[i], "--first") == 0 && i + 1 < argc) {
            first = argv[++i];
        } else {
            operands.emplace_back(argv[i]);
        }
    }
    try {
        // Each command also refuses the options it does not take, so "dump -o X" falls through to
        // Usage.
        if (command == "build" && !operands.empty() && !output.empty() && first.empty()) return Build(operands, output);
        if (command == "dump" && operands.size() == 1 && output.empty()) return Dump(operands[0], first);
        if (command == "seal" && operands.size() == 1 && !output.empty() && first.empty()) return Seal(operands[0], output);
    } catch (const std::exception& e) {
        std::cerr << "vdc: " << e.what() << "\n";
        return 1;
    }
    return Usage();
}
