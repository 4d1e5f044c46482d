/*
 * Holds the single-byte text helpers: case mapping, comparisons that ignore case, trimming,
 * splitting and cutting at a NUL. Case folding changes only ASCII letters, so bytes 0x80 and above
 * compare by their raw value. The equality, prefix and suffix tests all build on CompareNoCase.
 */
#include "os/types/Text.h"

namespace win {

std::string ToUpper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = ToUpperAscii(c);
    return out;
}

std::string ToLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = ToLowerAscii(c);
    return out;
}

std::string_view TrimBlanks(std::string_view text, std::string_view blanks) {
    const size_t first = text.find_first_not_of(blanks);
    // An empty text, or one made only of blanks, gives an empty view.
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Letters are upper-cased, then bytes compare as unsigned values. So "aB" sorts before "a_",
// because 'B' (0x42) is below '_' (0x5F). When one text is a prefix of the other, the shorter one
// sorts first.
int CompareNoCase(std::string_view a, std::string_view b) {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(ToUpperAscii(a[i]));
        const auto cb = static_cast<unsigned char>(ToUpperAscii(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    // The size test short-circuits, so texts of different lengths are never scanned.
    return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

bool LessNoCase(std::string_view a, std::string_view b) { return CompareNoCase(a, b) < 0; }

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && EqualsNoCase(text.substr(text.size() - suffix.size()), suffix);
}

// Every separator splits, so "a,,b" gives "a", "" and "b". A trailing separator adds an empty last
// part, and an empty text gives one empty part.
std::vector<std::string> Split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            parts.emplace_back(text.substr(start));
            return parts;
        }
        parts.emplace_back(text.substr(start, at - start));
        start = at + 1;
    }
}

void SplitInto(std::string_view text, char separator, std::vector<std::string>& parts) {
    size_t count = 0;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(separator, start);
        // When no separator is left, substr with npos takes the rest of the text.
        const std::string_view part = text.substr(start, at == std::string_view::npos ? at : at - start);
        // Existing strings are assigned to in place, so their storage is reused.
        if (count < parts.size()) parts[count].assign(part);
        else parts.emplace_back(part);
        ++count;
        if (at == std::string_view::npos) break;
        start = at + 1;
    }
    // Drops any parts left over from a longer earlier split.
    parts.resize(count);
}

std::string StripAtNul(std::string_view text) {
    const size_t at = text.find('\0');
    return std::string(at == std::string_view::npos ? text : text.substr(0, at));
}

}  // namespace win
