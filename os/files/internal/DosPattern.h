#pragma once
// DOS wildcard matching, as directory searches apply it to one name.
#include <string_view>

namespace win {

// Matches `name` against `pattern` ignoring ASCII case. "*" is any run of characters and "*.*"
// any name at all; "?" is one character, or none when it stands before a dot or at the end; a
// pattern ending in "." or ".*" also takes names without an extension ("*." takes only those).
bool MatchDosPattern(std::string_view pattern, std::string_view name);

// True when the text holds "*" or "?".
bool HasWildcards(std::string_view pattern);

}  // namespace win
