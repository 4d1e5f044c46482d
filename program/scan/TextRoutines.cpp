/*
 * Byte-wise text helpers that depend on no locale: only ASCII letters change case, and only spaces
 * are trimmed.
 */
#include "program/scan/TextRoutines.h"

namespace vantrell::scan {

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(' ');
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

std::vector<std::string> SplitAt(const std::string& s, const std::string& separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = s.find(separator, start);
        // When no separator is left, at minus start is huge and substr takes the rest, so a text
        // with n separators gives n+1 pieces.
        parts.push_back(s.substr(start, at - start));
        if (at == std::string::npos) return parts;
        start = at + separator.size();
    }
}

}  // namespace vantrell::scan
