#pragma once
// Texts from outside (a movie's command, a found item, a registry value) as one log or list line
// may show them.
#include <cstddef>
#include <string>
#include <string_view>

namespace vantrell {

// The longest text from outside a log line repeats.
inline constexpr std::size_t kLoggedTextMax = 200;

// Every character below 32 and 127 written as "\xNN", so the text stays on one line. Only the
// first `maxLength` characters are taken; with `markCut`, "..." follows a text that was cut.
std::string EscapeControlCharacters(std::string_view text, std::size_t maxLength = std::string_view::npos,
                                    bool markCut = false);

}  // namespace vantrell
