#pragma once
// Single-byte text helpers. Case folding is ASCII only, as the product's comparisons are.
#include <string>
#include <string_view>
#include <vector>

namespace win {

inline char ToUpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
inline char ToLowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

std::string ToUpper(std::string_view text);
std::string ToLower(std::string_view text);
bool EqualsNoCase(std::string_view a, std::string_view b);
// Strict weak order ignoring ASCII case: the order Windows lists registry sub-keys in.
bool LessNoCase(std::string_view a, std::string_view b);
int CompareNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);
bool EndsWithNoCase(std::string_view text, std::string_view suffix);
std::vector<std::string> Split(std::string_view text, char separator);
// Split into `parts`, whose strings keep their room: for a loop that splits thousands of texts.
void SplitInto(std::string_view text, char separator, std::vector<std::string>& parts);
// The text without the `blanks` it begins and ends with (blanks and tabs unless told otherwise);
// a view into `text`.
std::string_view TrimBlanks(std::string_view text, std::string_view blanks = " \t");
// Cuts a text at its first NUL, as strings coming back from Windows are.
std::string StripAtNul(std::string_view text);
// A caller's optional C string: null reads as empty.
inline std::string TextOrEmpty(const char* text) { return text == nullptr ? std::string() : std::string(text); }

}  // namespace win
