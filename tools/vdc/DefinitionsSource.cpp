/*
 * Converts between the readable definitions source and the definitions in memory.
 * ReadDefinitionsSource reads lines into three kinds of section ([definitions], [table N] and
 * [threat]) and fills a DefinitionsSource. FormatDefinitionsSource prints header tables and threat
 * records back in that same form. Every value passes through UnescapeSourceText on reading and
 * EscapeSourceText on writing. Both rely on EscapeAt to recognize "<N>", so printed text reads
 * back to the same bytes. The keys of a threat gather in one pending record, which goes into the
 * first or second record list only when the next section starts or the text ends.
 */
#include "tools/vdc/DefinitionsSource.h"

#include <charconv>

#include "os/types/Text.h"

namespace vantrell::vdc {

namespace {

// Spaces and tabs are stripped from both ends, and a carriage return only from the end, so CRLF
// lines lose their "\r". A line that is all blanks becomes empty.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// The whole text must be one decimal int in [low, high]. Trailing characters, a "+" sign or an
// overflow all fail and leave out untouched. Leading zeros are accepted, so "05" gives 5.
bool ParseNumber(std::string_view text, int low, int high, int& out) {
    if (text.empty()) return false;
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high) return false;
    out = value;
    return true;
}

// Length of an escape "<N>" at the start of text, 0 when there is none.
std::size_t EscapeAt(std::string_view text, int& code) {
    // The first ">" must sit at index 2 to 4, which allows one to three digits. For example, "<7>"
    // gives 3 and "<255>" gives 5, while "<1000>", "< 5>" and "<300>" give 0.
    if (text.size() < 3 || text[0] != '<') return 0;
    const std::size_t close = text.find('>');
    if (close == std::string_view::npos || close < 2 || close > 4) return 0;
    if (!ParseNumber(text.substr(1, close - 1), 0, 255, code)) return 0;
    return close + 1;
}

enum class Section { None, Definitions, Table, Threat };

}  // namespace

std::string UnescapeSourceText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // At each position an escape is tried first, so "a<65>b" becomes "aAb". Text that is not a
    // valid escape is copied byte by byte, so "<300>" stays literal.
    for (std::size_t i = 0; i < text.size();) {
        int code = 0;
        if (const std::size_t length = EscapeAt(text.substr(i), code)) {
            out.push_back(static_cast<char>(code));
            i += length;
        } else {
            out.push_back(text[i++]);
        }
    }
    return out;
}

std::string EscapeSourceText(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        int code = 0;
        // Trim would drop a blank at either end when the text is read back, so such a blank is
        // escaped instead. For example, " x" is written as "<32>x".
        const bool blankAtEdge = (c == ' ' || c == '\t') && (i == 0 || i + 1 == text.size());
        // A "<" is escaped only when the text from it would parse as an escape. For example,
        // "<65>" is written as "<60>65>", which reads back as "<" followed by the literal "65>".
        // Bytes from 128 up pass through unchanged.
        if (c < 32 || c == 127 || blankAtEdge || (c == '<' && EscapeAt(text.substr(i), code) != 0)) {
            out += "<" + std::to_string(c) + ">";
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

// Appends to source rather than replacing it, so several texts can build one source. A table
// element set again overwrites the earlier one, while threats accumulate. On failure, source keeps
// whatever was read before the faulty line.
bool ReadDefinitionsSource(std::string_view text, const std::string& name, DefinitionsSource& source,
                           std::string& error) {
    Section section = Section::None;
    // Points into DefinitionTables. This stays valid because that vector is resized only on a
    // [table] line, and that same line sets the pointer again.
    SINGLE_STRUCT* table = nullptr;
    DB_THREAT* threat = nullptr;
    std::size_t lineNumber = 0;
    // lineNumber counts from 1 and includes blank and comment lines, so the reported position
    // matches the text.
    auto fail = [&](const std::string& reason) {
        error = name + ":" + std::to_string(lineNumber) + ": " + reason;
        return false;
    };
    // A threat is placed in its file when the next section starts, since "file =" may come anywhere.
    DB_THREAT pending;
    int pendingFile = 1;
    bool hasPending = false;
    // A pending threat goes to SecondFileRecords only when "file = 2" was seen, otherwise to
    // FirstFileRecords. The pending record is then reset for the next [threat].
    auto flush = [&] {
        if (hasPending) {
            (pendingFile == 2 ? source.SecondFileRecords : source.FirstFileRecords).push_back(std::move(pending));
            pending = DB_THREAT{};
        }
        hasPending = false;
        threat = nullptr;
    };

    std::size_t start = 0;
    // Using "<=" still reads a last line that has no newline. For text ending in "\n", the extra
    // empty line this yields is skipped.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = Trim(text.substr(start, end - start));
        start = end + 1;
        ++lineNumber;
        // Only whole lines starting with "#" are comments. A "#" after "=" is part of the value.
        if (line.empty() || line.front() == '#') continue;

        if (line.front() == '[') {
            if (line.back() != ']') return fail("a section line must end with ]");
            const std::string_view title = Trim(line.substr(1, line.size() - 2));
            // The previous threat has to be filed before the section changes. Otherwise its
            // pending record would be overwritten by the next [threat].
            flush();
            table = nullptr;
            if (title == "definitions") {
                section = Section::Definitions;
            } else if (title == "threat") {
                section = Section::Threat;
                hasPending = true;
                pendingFile = 1;
                threat = &pending;
            } else if (title.substr(0, 6) == "table ") {
                int number = 0;
                if (!ParseNumber(Trim(title.substr(6)), 0, 99, number)) return fail("a table number runs from 0 to 99");
                // The table vector grows to reach the number, and skipped numbers stay as empty
                // tables. For example, [table 5] on an empty source gives six tables.
                if (source.DefinitionTables.size() <= static_cast<std::size_t>(number)) {
                    source.DefinitionTables.resize(static_cast<std::size_t>(number) + 1);
                }
                section = Section::Table;
                table = &source.DefinitionTables[static_cast<std::size_t>(number)];
            } else {
                return fail("unknown section [" + std::string(title) + "]");
            }
            continue;
        }

        // The line splits at the first "=", so a value may itself contain "=".
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) return fail("expected: key = value");
        // Keys are compared in lower case, so "Name" and "NAME" both work. The value is unescaped
        // after trimming, which keeps the escaped blanks at its ends.
        const std::string key = win::ToLower(Trim(line.substr(0, equals)));
        const std::string value = UnescapeSourceText(Trim(line.substr(equals + 1)));

        switch (section) {
            case Section::None:
                return fail("a value before any section");
            case Section::Definitions:
                if (key == "separator") {
                    int code = 0;
                    // The separator is parsed from the raw text, not from the unescaped value, so
                    // it must be a decimal code such as "31". Zero is refused.
                    if (!ParseNumber(Trim(line.substr(equals + 1)), 1, 255, code)) {
                        return fail("the separator is a character code from 1 to 255");
                    }
                    source.FieldSeparator = static_cast<char>(code);
                } else if (key == "header") {
                    source.HeaderBlock1 = value;
                } else if (key == "files") {
                    if (value != "1" && value != "2") return fail("files is 1 or 2");
                    source.ForceSecondFile = value == "2";
                } else {
                    return fail("unknown key \"" + key + "\" in [definitions]");
                }
                break;
            case Section::Table: {
                int element = 0;
                // Table elements are addressed by decimal number, and setting an element twice
                // keeps the last value.
                if (!ParseNumber(key, 0, 99, element)) return fail("a table element runs from 0 to 99");
                if (table->sValues.size() <= static_cast<std::size_t>(element)) {
                    table->sValues.resize(static_cast<std::size_t>(element) + 1);
                }
                table->sValues[static_cast<std::size_t>(element)] = value;
                break;
            }
            case Section::Threat: {
                int field = 0;
                if (key == "file") {
                    if (value != "1" && value != "2") return fail("file is 1 or 2");
                    pendingFile = value == "2" ? 2 : 1;
                } else if (key == "name") {
                    threat->Name = value;
                } else if (key == "type") {
                    threat->type = value;
                } else if (key == "level") {
                    threat->Level = value;
                } else if (key == "action") {
                    threat->Action = value;
                } else if (key == "desc") {
                    threat->Desc = value;
                } else if (ParseNumber(key, 0, 99, field)) {
                    if (threat->Fields.size() <= static_cast<std::size_t>(field)) {
                        threat->Fields.resize(static_cast<std::size_t>(field) + 1, SINGLE_STRUCT{{""}});
                    }
                    threat->Fields[static_cast<std::size_t>(field)].sValues.push_back(value);
                } else {
                    return fail("unknown key \"" + key + "\" in [threat]");
                }
                break;
            }
        }
    }
    // Without this call the last threat in the text would never be filed.
    flush();
    return true;
}

// A null header prints no [definitions] or [table] sections, which is how a second file is
// printed. fileNumber 2 marks each threat with "file = 2" so it reads back into the second list.
std::string FormatDefinitionsSource(const DefinitionsHeader* header, const std::vector<DB_THREAT>& records,
                                    int fileNumber) {
    std::string out;
    if (header != nullptr) {
        out += "[definitions]\n";
        // The separator is written as its decimal code, the only form the reader accepts.
        out += "separator = " + std::to_string(static_cast<unsigned char>(header->FieldSeparator)) + "\n";
        out += "header = " + EscapeSourceText(header->HeaderBlock1) + "\n";
        for (std::size_t t = 0; t < header->DefinitionTables.size(); ++t) {
            const auto& values = header->DefinitionTables[t].sValues;
            // Empty tables are omitted, but each printed table keeps its real index. Reading the
            // output back therefore restores the same positions.
            if (values.empty()) continue;
            out += "\n[table " + std::to_string(t) + "]\n";
            for (std::size_t e = 0; e < values.size(); ++e) {
                out += std::to_string(e) + " = " + EscapeSourceText(values[e]) + "\n";
            }
        }
    }
    for (const DB_THREAT& record : records) {
        out += "\n[threat]\n";
        if (fileNumber == 2) out += "file = 2\n";
        out += "name = " + EscapeSourceText(record.Name) + "\n";
        out += "type = " + EscapeSourceText(record.type) + "\n";
        out += "level = " + EscapeSourceText(record.Level) + "\n";
        out += "action = " + EscapeSourceText(record.Action) + "\n";
        out += "desc = " + EscapeSourceText(record.Desc) + "\n";
        for (std::size_t n = 0; n < record.Fields.size(); ++n) {
            const auto& values = record.Fields[n].sValues;
            // Index 0 is the placeholder value that the reader creates itself, so printing starts
            // at 1. The number is padded to two digits, so field 5 prints as "05". A field holding
            // only the placeholder prints nothing.
            for (std::size_t v = 1; v < values.size(); ++v) {
                out += (n < 10 ? "0" : "") + std::to_string(n) + " = " + EscapeSourceText(values[v]) + "\n";
            }
        }
    }
    return out;
}

}  // namespace vantrell::vdc
