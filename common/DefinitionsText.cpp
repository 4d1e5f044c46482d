/*
 * Reads and writes the definitions text: a separator character, two header blocks and then the
 * records, where each block is a five-digit length followed by that many characters and each
 * record block is followed by one end-of-record character. ParseFirst reads the separator and
 * header block 1, then reads the table block with ParseTables, which finds the "field type" table
 * and so the highest field. ParseRecords then splits each record into its five texts and
 * value/field-code pairs, filling either whole DB_THREAT records or the compact Definitions store
 * through overloaded helpers. ParseSecond reads records only, taking the separator and highest
 * field from the first text. Problems become issues: notes let the parse go on, stops end it.
 * WriteDefinitionsText builds the same layout, refusing texts that hold the separator and blocks
 * too long for five digits.
 */
#include "common/DefinitionsText.h"

#include <algorithm>
#include <bit>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/VBRuntime.h"
#include "os/types/Text.h"

namespace vantrell {

namespace {

// Lengths are always written as exactly five decimal digits, so a block holds at most 99999
// characters.
constexpr std::size_t kLengthDigits = 5;
constexpr std::size_t kMaxLength = 99999;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Calls `at(i)` for the index of every separator in `text`, in order. Sixteen characters at a
// time where the processor compares them at once: records are mostly short elements, and a
// search call per element costs more than the scan itself.
template <class At>
void ForEachSeparator(std::string_view text, char separator, At&& at) {
    // The vector loop leaves `i` at the first unscanned character, a multiple of 16, and the plain
    // loop finishes the tail. Without SSE2 the plain loop scans everything.
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi8(separator);
    for (; i + 16 <= text.size(); i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
        // Bit k of `hits` is set when character i+k is the separator. `hits &= hits - 1` clears
        // the lowest set bit, so hits are reported once each in ascending order: for 0b1010 the
        // calls are at(i+1), then at(i+3).
        auto hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, wanted)));
        for (; hits != 0; hits &= hits - 1) at(i + static_cast<std::size_t>(std::countr_zero(hits)));
    }
#endif
    for (; i < text.size(); ++i)
        if (text[i] == separator) at(i);
}

// Splits at every separator; an empty text has no elements at all.
void SplitInto(std::string_view text, char separator, std::vector<std::string_view>& parts) {
    // Cleared rather than recreated, so a vector reused across records keeps its capacity.
    parts.clear();
    // A nonempty text with n separators gives n+1 elements: "a|b|" gives "a", "b" and "".
    if (text.empty()) return;
    std::size_t start = 0;
    ForEachSeparator(text, separator, [&](std::size_t at) {
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    });
    parts.push_back(text.substr(start));
}

// Holds the position in the text and the result that issues go to. Stop marks the parse as
// stopped; Note does not.
class Reader {
public:
    Reader(std::string_view text, DefinitionsParseResult& result) : text_(text), result_(result) {}

    std::size_t pos = 0;  // 0-based

    void Stop(DefinitionsIssueKind kind, std::size_t at, std::int64_t record, std::string detail) {
        // Positions are reported 1-based. A stop carries no element, so its element is -1.
        result_.Issues.push_back({kind, true, at + 1, record, -1, std::move(detail)});
        result_.Stopped = true;
    }
    void Note(DefinitionsIssueKind kind, std::size_t at, std::int64_t record, std::int64_t element, std::string detail) {
        result_.Issues.push_back({kind, false, at + 1, record, element, std::move(detail)});
    }

    // A length of five digits followed by that many characters; advances past both.
    std::optional<std::string_view> Block(std::int64_t record, const char* what) {
        // Requires `pos` to be at most the text's size; every caller ensures this.
        if (text_.size() - pos < kLengthDigits) {
            Stop(DefinitionsIssueKind::BadLength, pos, record,
                 std::string("the length of ") + what + " is cut off by the end of the text");
            return std::nullopt;
        }
        std::size_t length = 0;
        for (std::size_t i = 0; i < kLengthDigits; ++i) {
            const char c = text_[pos + i];
            if (!IsDigit(c)) {
                Stop(DefinitionsIssueKind::BadLength, pos, record,
                     std::string("the length of ") + what + " is not five digits: \"" +
                         std::string(text_.substr(pos, kLengthDigits)) + "\"");
                return std::nullopt;
            }
            // Digits are read from the left: "00012" gives 12.
            length = length * 10 + static_cast<std::size_t>(c - '0');
        }
        // The length is checked against what is left after the digits. With 20 characters from
        // `pos`, 15 remain, so a length of 16 stops the parse.
        if (length > text_.size() - pos - kLengthDigits) {
            Stop(DefinitionsIssueKind::LengthPastEnd, pos, record,
                 std::string(what) + " of " + std::to_string(length) + " characters runs past the end of the text");
            return std::nullopt;
        }
        // `pos` moves only on success. After a stop it still points at the length digits named in
        // the issue.
        pos += kLengthDigits;
        const std::string_view block = text_.substr(pos, length);
        pos += length;
        return block;
    }

    std::string_view text_;
    DefinitionsParseResult& result_;
};

// One record as read: its five texts and its values in the order of the text.
struct ReadRecord {
    std::string_view texts[5];
    std::vector<Definitions::ReadValue> values;
};

// Every field seeded with its empty element 0, then the values read.
void AddRecord(std::vector<DB_THREAT>& records, ReadRecord& read, std::size_t fieldCount) {
    // Each field below `fieldCount` gets its empty element 0; the values read follow in text
    // order. ParseRecords drops any field above highestField, so `value.field` is always below
    // `fieldCount`.
    DB_THREAT record;
    std::string* texts[] = {&record.Name, &record.type, &record.Level, &record.Action, &record.Desc};
    for (int i = 0; i < 5; ++i) texts[i]->assign(read.texts[i]);
    record.Fields.resize(fieldCount);
    for (auto& field : record.Fields) field.sValues.resize(1);
    for (const auto& value : read.values) record.Fields[value.field].sValues.emplace_back(value.text);
    records.push_back(std::move(record));
}
// Straight into the compact store: no whole record, seeded fields and all, in between.
void AddRecord(Definitions& records, ReadRecord& read, std::size_t fieldCount) {
    // The overload is picked by the type of `records`. Append also leaves `read.values` ordered by
    // field.
    records.Append(read.texts, fieldCount, read.values);
}

// Room in the compact store, so that its tables are not copied to grow: for texts, as many
// characters as are left to read; for the rest, once the first thirty-second of the text is
// read, as much per character as that stretch added, with an eighth to spare, but never more
// than a character can add (a record takes six characters or more, a value four).
void ReserveTexts(std::vector<DB_THREAT>&, std::size_t) {}
// Texts are slices of what is left to read, so its size bounds the characters they can add.
void ReserveTexts(Definitions& records, std::size_t textBytes) { records.Reserve({0, 0, 0, textBytes}); }
void ReserveAhead(std::vector<DB_THREAT>&, const Definitions::Room&, std::size_t, std::size_t) {}
// Example: if the first 1000 characters added 50 records and 31000 are left, the rate is 0.05 and
// 0.05 × 1.125 × 31000 + 1 gives 1744. That is below 31000 / 6, so 1744 records are reserved.
void ReserveAhead(Definitions& records, const Definitions::Room& before, std::size_t readBytes, std::size_t bytesLeft) {
    const Definitions::Room now = records.Stored();
    const auto expected = [&](std::size_t added, std::size_t most) {
        const double rate = static_cast<double>(added) / static_cast<double>(readBytes);
        return std::min(most, static_cast<std::size_t>(rate * 1.125 * static_cast<double>(bytesLeft)) + 1);
    };
    records.Reserve({expected(now.records - before.records, bytesLeft / 6),
                     expected(now.fields - before.fields, bytesLeft / 4),
                     expected(now.values - before.values, bytesLeft / 4), 0});
}
// Whole records have no tables to measure, so an empty Room stands in and ReserveAhead does
// nothing for them.
Definitions::Room Stored(const std::vector<DB_THREAT>&) { return {}; }
Definitions::Room Stored(const Definitions& records) { return records.Stored(); }

// Records from the reader's position while it stands before the last character of the text:
// the end-of-record character of the last record, or one stray character after it, ends the text.
// `followingBytes` more characters of records are to be read into the same records after these.
template <class Records>
void ParseRecords(Reader& reader, char separator, std::int64_t highestField, Records& records,
                  std::size_t followingBytes, const TextReadUpTo* read) {
    std::vector<std::string_view> elements;
    // A highest field of 12 gives 13 fields, 0 to 12. A highest field of zero or below gives field
    // 0 alone.
    const std::size_t fieldCount = static_cast<std::size_t>(std::max<std::int64_t>(highestField, 0)) + 1;
    ReadRecord record;  // one at a time, its room kept
    const std::size_t start = reader.pos;
    // Counts this text's remaining characters plus those of the text to follow, so reservations
    // cover both parses into the same store.
    const std::size_t bytes = reader.text_.size() - start + followingBytes;
    ReserveTexts(records, bytes);
    const Definitions::Room before = Stored(records);
    bool reserved = false;
    // Where the reader was when it last told how far it had read.
    constexpr std::size_t kTellEvery = std::size_t{1} << 20;
    std::size_t told = start;
    // Stops when one character or none is left: the last record's end-of-record character, or one
    // stray character.
    while (reader.pos + 1 < reader.text_.size()) {
        // Reserves once, after a thirty-second of the characters is read, using the rate of growth
        // seen so far.
        if (!reserved && reader.pos - start > bytes / 32) {
            ReserveAhead(records, before, reader.pos - start, bytes - (reader.pos - start));
            reserved = true;
        }
        const std::size_t recordStart = reader.pos;
        const auto r = static_cast<std::int64_t>(records.size());
        // `r` is the index this record will get. In a second parse it counts the records of the
        // first text too.
        const auto recordText = reader.Block(r, "a record");
        if (!recordText) return;
        // The character after each block is skipped without checking what it is.
        ++reader.pos;  // the end-of-record character, unread
        const std::size_t textStart = recordStart + kLengthDigits;

        // Element 0 (the writer's record number) and element 6 are not read. Elements 1 to 5 are
        // the texts, and values come in pairs from element 7: in "1|N|T|L|A|D||v|03", value "v"
        // goes to field 3.
        SplitInto(*recordText, separator, elements);
        // Counted even when the record lacks texts.
        ++reader.result_.RecordsAdded;

        for (std::size_t i = 1; i <= 5; ++i) record.texts[i - 1] = i < elements.size() ? elements[i] : std::string_view();
        record.values.clear();
        if (elements.size() < 6) {
            reader.Note(DefinitionsIssueKind::MissingTexts, textStart, r, static_cast<std::int64_t>(elements.size()),
                        "the record has " + std::to_string(elements.size()) + " elements, fewer than its five texts");
        }

        for (std::size_t d = 7; d < elements.size(); d += 2) {
            // The value's position in the whole text, found from its offset in the record block.
            const std::size_t at = textStart + static_cast<std::size_t>(elements[d].data() - recordText->data());
            const auto element = static_cast<std::int64_t>(d);
            // An odd value with no code after it ends the record's values.
            if (d + 1 >= elements.size()) {
                reader.Note(DefinitionsIssueKind::ValueWithoutCode, at, r, element,
                            "the value \"" + std::string(elements[d]) + "\" has no field code");
                break;
            }
            const std::string_view code = elements[d + 1];
            // Only the first two characters must be digits; the rest is ignored, so "03x" names
            // field 3.
            if (code.size() < 2 || !IsDigit(code[0]) || !IsDigit(code[1])) {
                reader.Note(DefinitionsIssueKind::BadFieldCode, at, r, element,
                            "the field code \"" + std::string(code) + "\" does not begin with two digits");
                continue;
            }
            const int n = (code[0] - '0') * 10 + (code[1] - '0');
            if (n > highestField) {
                reader.Note(DefinitionsIssueKind::FieldOutOfRange, at, r, element,
                            "the field " + std::to_string(n) + " is above the highest field " +
                                std::to_string(highestField));
                continue;
            }
            record.values.push_back({static_cast<std::uint16_t>(n), elements[d]});
        }
        AddRecord(records, record, fieldCount);
        // Progress is told at most once per 1 MiB read, and only after a whole record. The
        // callback receives a pointer to the position reached and may be empty.
        if (read != nullptr && *read && reader.pos - told >= kTellEvery) {
            told = reader.pos;
            (*read)(reader.text_.data() + told);
        }
    }
}

// Each entry starts with digits giving its code. Leading zeros are stripped and the code is padded
// to four digits: the first two give the element, the last two the table. "0203Severity" sets
// element 2 of table 3, and "5Name" becomes "0005", element 0 of table 5.
void ParseTables(std::string_view block, std::size_t blockStart, char separator, DefinitionsHeader& header,
                 Reader& reader) {
    std::vector<std::string_view> entries;
    SplitInto(block, separator, entries);
    auto& tables = header.DefinitionTables;
    // The element after the last separator is not an entry.
    for (std::size_t i = 0; i + 1 < entries.size(); ++i) {
        const std::string_view entry = entries[i];
        std::size_t digits = 0;
        while (digits < entry.size() && IsDigit(entry[digits])) ++digits;
        std::string_view number = entry.substr(0, digits);
        while (number.size() > 1 && number.front() == '0') number.remove_prefix(1);
        std::string code(number.size() < 4 ? 4 - number.size() : 0, '0');
        code.append(number.empty() ? std::string_view("0") : number);
        const std::size_t e = static_cast<std::size_t>((code[0] - '0') * 10 + (code[1] - '0'));
        const std::size_t t = static_cast<std::size_t>((code[code.size() - 2] - '0') * 10 + (code.back() - '0'));
        // Element 0 starts table t by resizing to t+1 tables, which also drops any tables already
        // above t.
        if (e == 0) tables.resize(t + 1);
        if (t >= tables.size()) {
            reader.Note(DefinitionsIssueKind::TableNotStarted,
                        blockStart + static_cast<std::size_t>(entry.data() - block.data()), -1,
                        static_cast<std::int64_t>(i),
                        "the entry \"" + std::string(entry) + "\" names table " + std::to_string(t) +
                            ", which has not been started");
            continue;
        }
        auto& values = tables[t].sValues;
        // Setting element e drops any higher elements already set and fills gaps with empty names.
        values.resize(e + 1);
        // The writer refuses names that hold their own code, so removing the code takes away only
        // the prefix.
        values[e] = VBRuntime::Replace(entry, code, "");
    }
    header.FieldTable = -1;
    header.HighestField = 0;
    // The last table whose element 0 reads "field type" in any case wins. With 13 elements, the
    // highest field is 12.
    for (std::size_t t = 0; t < tables.size(); ++t) {
        const auto& values = tables[t].sValues;
        if (!values.empty() && win::ToLower(values[0]) == "field type") {
            header.FieldTable = static_cast<std::int64_t>(t);
            header.HighestField = static_cast<std::int64_t>(values.size()) - 1;
        }
    }
}

}  // namespace

// Example: "at position 12, record 3, element 7: ...", with record and element left out when
// negative.
std::string DefinitionsIssue::Describe() const {
    std::string text = "at position " + std::to_string(Position);
    if (Record >= 0) text += ", record " + std::to_string(Record);
    if (Element >= 0) text += ", element " + std::to_string(Element);
    text += ": " + Detail;
    if (StopsParsing) text += "; the rest of the text is not read";
    return text;
}

namespace {

template <class Records>
DefinitionsParseResult ParseFirst(std::string_view text, DefinitionsHeader& header, Records& records,
                                  std::size_t followingBytes, const TextReadUpTo* read) {
    DefinitionsParseResult result;
    Reader reader(text, result);
    // Reset first, so a parse that stops keeps nothing from an earlier header.
    header = DefinitionsHeader{};
    if (text.empty()) {
        reader.Stop(DefinitionsIssueKind::NoText, 0, -1, "the text is empty");
        return result;
    }
    // The first character is the separator.
    header.FieldSeparator = text[0];
    reader.pos = 1;
    const auto block1 = reader.Block(-1, "header block 1");
    if (!block1) return result;
    header.HeaderBlock1.assign(*block1);
    // Block 2's content starts after its five digits. Issues inside it are positioned from there.
    const std::size_t block2Start = reader.pos + kLengthDigits;
    const auto block2 = reader.Block(-1, "header block 2");
    if (!block2) return result;
    ParseTables(*block2, block2Start, header.FieldSeparator, header, reader);
    // With no field table, HighestField stays 0, so every value whose code is above field 0 is
    // noted and dropped.
    if (header.FieldTable < 0) {
        reader.Note(DefinitionsIssueKind::NoFieldTable, block2Start, -1, -1,
                    "there is no \"field type\" table; definitions keep field 0 alone");
    }
    ParseRecords(reader, header.FieldSeparator, header.HighestField, records, followingBytes, read);
    return result;
}

template <class Records>
DefinitionsParseResult ParseSecond(std::string_view text, char separator, std::int64_t highestField, Records& records,
                                   const TextReadUpTo* read) {
    DefinitionsParseResult result;
    Reader reader(text, result);
    // A second text has no separator character or header; its records start at position 0.
    ParseRecords(reader, separator, highestField, records, 0, read);
    return result;
}

}  // namespace

DefinitionsParseResult ParseFirstDefinitionsText(std::string_view text, DefinitionsHeader& header,
                                                 std::vector<DB_THREAT>& records) {
    return ParseFirst(text, header, records, 0, nullptr);
}

DefinitionsParseResult ParseFirstDefinitionsText(std::string_view text, DefinitionsHeader& header,
                                                 Definitions& records, std::size_t secondTextBytes,
                                                 const TextReadUpTo& read) {
    return ParseFirst(text, header, records, secondTextBytes, &read);
}

DefinitionsParseResult ParseSecondDefinitionsText(std::string_view text, char separator, std::int64_t highestField,
                                                  std::vector<DB_THREAT>& records) {
    return ParseSecond(text, separator, highestField, records, nullptr);
}

DefinitionsParseResult ParseSecondDefinitionsText(std::string_view text, char separator, std::int64_t highestField,
                                                  Definitions& records, const TextReadUpTo& read) {
    return ParseSecond(text, separator, highestField, records, &read);
}

namespace {

bool AppendBlock(std::string& out, std::string_view block, const std::string& what, std::string& error) {
    // A longer block cannot be written as a five-digit length.
    if (block.size() > kMaxLength) {
        error = what + " is " + std::to_string(block.size()) + " characters long, above 99999";
        return false;
    }
    char digits[kLengthDigits + 1];
    std::size_t length = block.size();
    // Digits are filled from the last: 123 becomes "00123".
    for (std::size_t i = kLengthDigits; i-- > 0;) {
        digits[i] = static_cast<char>('0' + length % 10);
        length /= 10;
    }
    out.append(digits, kLengthDigits);
    out.append(block);
    return true;
}

bool CheckText(std::string_view text, char separator, const std::string& what, std::string& error) {
    if (text.find(separator) != std::string_view::npos) {
        error = what + " holds the separator character";
        return false;
    }
    return true;
}

// Correct only for n up to 99; callers check that tables, elements and fields stay within that.
std::string TwoDigits(std::size_t n) { return {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)}; }

}  // namespace

bool WriteDefinitionsText(const DefinitionsTextFile& file, std::string& text, std::string& error) {
    text.clear();
    const char s = file.FieldSeparator;
    std::string out;
    // Only the first text carries the separator character and the header blocks.
    if (file.First) {
        out.push_back(s);
        if (!AppendBlock(out, file.HeaderBlock1, "header block 1", error)) return false;
        // Table numbers are written as two digits, so tables 0 to 99 fit.
        if (file.DefinitionTables.size() > 100) {
            error = "there are more than 100 definition tables";
            return false;
        }
        std::string block2;
        for (std::size_t t = 0; t < file.DefinitionTables.size(); ++t) {
            const auto& values = file.DefinitionTables[t].sValues;
            if (values.size() > 100) {
                error = "table " + std::to_string(t) + " has more than 100 elements";
                return false;
            }
            for (std::size_t e = 0; e < values.size(); ++e) {
                // Element digits first, then table digits, as ParseTables reads them.
                const std::string code = TwoDigits(e) + TwoDigits(t);
                const std::string what = "the name of element " + std::to_string(e) + " of table " + std::to_string(t);
                if (!CheckText(values[e], s, what, error)) return false;
                // A leading digit would be read as part of the code, and a name holding its code
                // would lose it when the code is removed.
                if ((!values[e].empty() && IsDigit(values[e][0])) || values[e].find(code) != std::string::npos) {
                    error = what + " begins with a digit or holds its code " + code;
                    return false;
                }
                block2 += code;
                block2 += values[e];
                block2 += s;
            }
        }
        if (!AppendBlock(out, block2, "header block 2", error)) return false;
    }
    for (std::size_t r = 0; r < file.Records.size(); ++r) {
        const DB_THREAT& record = file.Records[r];
        const std::string what = "record " + std::to_string(r) + " (" + record.Name + ")";
        // Element 0 is the record's 1-based number, which the parser skips.
        std::string body = std::to_string(r + 1);
        for (const std::string* part : {&record.Name, &record.type, &record.Level, &record.Action, &record.Desc}) {
            if (!CheckText(*part, s, what, error)) return false;
            body += s;
            body += *part;
        }
        body += s;  // element 6, unread
        // Element 0 of each field is the placeholder and is not written. A field above 99 is
        // refused only when it has values.
        for (std::size_t n = 0; n < record.Fields.size(); ++n) {
            const auto& values = record.Fields[n].sValues;
            if (values.size() > 1 && n > 99) {
                error = what + " has values in field " + std::to_string(n) + ", above 99";
                return false;
            }
            for (std::size_t v = 1; v < values.size(); ++v) {
                if (!CheckText(values[v], s, what, error)) return false;
                // Each value is followed by its two-digit field code, forming the pairs the parser
                // reads from element 7 on.
                body += s;
                body += values[v];
                body += s;
                body += TwoDigits(n);
            }
        }
        if (!AppendBlock(out, body, what, error)) return false;
        // The parser skips this character after each record block.
        out.push_back(kDefinitionsEndOfRecord);
    }
    // Filled only on success; a failure leaves `text` empty, as it was cleared at the start.
    text = std::move(out);
    return true;
}

}  // namespace vantrell
