/*
 * Makes outside text fit one log line by cutting it and escaping control bytes.
 */
#include "common/LogText.h"

namespace vantrell {

std::string EscapeControlCharacters(std::string_view text, std::size_t maxLength, bool markCut) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    // substr clamps the count, so the default npos takes the whole text.
    const std::string_view taken = text.substr(0, maxLength);
    std::string out;
    out.reserve(taken.size());
    for (const char c : taken) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte == 127) {
            out += "\\x";
            // High nibble then low: byte 9 becomes \x09, byte 127 becomes \x7F.
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else {
            out += c;
        }
    }
    if (markCut && text.size() > taken.size()) out += "...";
    return out;
}

}  // namespace vantrell
