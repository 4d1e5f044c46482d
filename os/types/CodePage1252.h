#pragma once
// Windows-1252, the single-byte code page every string of the product is in, and UTF-16, the form
// that executables and shortcuts store their texts in.
#include <string>
#include <string_view>

namespace win {

// One UTF-16 code unit -> its Windows-1252 byte; '?' for what the code page cannot show.
char Utf16UnitToAnsi(char16_t unit);
// UTF-16 (code units) -> Windows-1252; a surrogate pair becomes one '?'.
std::string Utf16ToAnsi(std::u16string_view text);
std::u16string AnsiToUtf16(std::string_view text);
// One UTF-16 code unit -> its Windows-1252 byte, false for a unit the code page cannot hold. The
// five unassigned bytes come back from the units AnsiToUtf16 gives them, so every byte survives.
bool Utf16UnitToAnsiExact(char16_t unit, char& out);

}  // namespace win
