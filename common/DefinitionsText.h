#pragma once
// The deciphered text of the definitions files: reading it into DB_THREAT records and writing it.
//
// The first file is: separator S (1 character), length L1 (5 digits), header block 1 (L1),
// length L2 (5 digits), header block 2 (L2: the definition tables), then records. The second file
// holds records only. A record is its length Lr (5 digits), its text (Lr), and one end-of-record
// character that is skipped. Reading never goes past the text: a length that is not five digits,
// or that runs past the end, ends the parse of that text with an issue that stops it; the records
// read before it stay.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/DefinitionRecords.h"
#include "common/Definitions.h"

namespace vantrell {

enum class DefinitionsIssueKind {
    NoText,            // the first file's text is empty: no separator, no header (stops)
    BadLength,         // a length is not five decimal digits (stops)
    LengthPastEnd,     // a header block or record runs past the end of the text (stops)
    TableNotStarted,   // a header entry names an element of a table beyond the tables made so far; skipped
    NoFieldTable,      // no "field type" table: definitions get field 0 alone
    MissingTexts,      // a record with fewer elements than its five texts; the missing ones stay empty
    ValueWithoutCode,  // the last value of a record has no field code; dropped
    BadFieldCode,      // a field code that does not begin with two digits; the value is dropped
    FieldOutOfRange,   // a field code above the highest field number; the value is dropped
};

struct DefinitionsIssue {
    DefinitionsIssueKind Kind = DefinitionsIssueKind::NoText;
    bool StopsParsing = false;
    std::size_t Position = 0;     // 1-based position in the text where the faulty part begins
    std::int64_t Record = -1;     // index in the caller's records, -1 outside a record
    std::int64_t Element = -1;    // element of the record or of header block 2, -1 when none
    std::string Detail;

    // One line for a log: what went wrong and where.
    std::string Describe() const;
};

struct DefinitionsHeader {
    char FieldSeparator = '\0';
    std::string HeaderBlock1;
    std::vector<SINGLE_STRUCT> DefinitionTables;  // by table number; element 0 the table's name
    std::int64_t FieldTable = -1;                 // the "field type" table, -1 when there is none
    std::int64_t HighestField = 0;                // highest element number of that table
};

struct DefinitionsParseResult {
    std::vector<DefinitionsIssue> Issues;
    bool Stopped = false;  // a length error ended the parse early
    std::size_t RecordsAdded = 0;
};

// Reads the first file's header and records; records are appended to `records`. Into the
// compact store, `secondTextBytes` is about the size of the second file's text when it is known:
// room for its records is reserved with the first file's.
DefinitionsParseResult ParseFirstDefinitionsText(std::string_view text, DefinitionsHeader& header,
                                                 std::vector<DB_THREAT>& records);
// `read`, when set, is told now and then where the text read so far ends: the text before that
// point is not read again.
using TextReadUpTo = std::function<void(const char* end)>;
DefinitionsParseResult ParseFirstDefinitionsText(std::string_view text, DefinitionsHeader& header,
                                                 Definitions& records, std::size_t secondTextBytes = 0,
                                                 const TextReadUpTo& read = {});

// Reads a second file: records only, under the first file's separator and highest field.
DefinitionsParseResult ParseSecondDefinitionsText(std::string_view text, char separator, std::int64_t highestField,
                                                  std::vector<DB_THREAT>& records);
DefinitionsParseResult ParseSecondDefinitionsText(std::string_view text, char separator, std::int64_t highestField,
                                                  Definitions& records, const TextReadUpTo& read = {});

// What a writer puts into one file. Record values come from Fields(n).sValues from element 1 on;
// element 0 of each field is the loader's placeholder and is not written.
struct DefinitionsTextFile {
    bool First = true;  // the first file carries the separator and the header blocks
    char FieldSeparator = '\x1F';
    std::string HeaderBlock1;
    std::vector<SINGLE_STRUCT> DefinitionTables;
    std::vector<DB_THREAT> Records;
};

inline constexpr char kDefinitionsEndOfRecord = '\n';

// Writes the deciphered text. False, with the reason, for what the format cannot carry: a text
// holding the separator, a block or record longer than 99999 characters, a field or table number
// above 99, a table element name that would not read back as written.
bool WriteDefinitionsText(const DefinitionsTextFile& file, std::string& text, std::string& error);

}  // namespace vantrell
