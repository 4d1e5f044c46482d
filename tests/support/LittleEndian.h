#pragma once
// Little-endian numbers appended to the bytes of a file the test builds.
#include <cstdint>
#include <string>

namespace vantrell::test {

inline void Put16(std::string& out, std::uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

inline void Put32(std::string& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

}  // namespace vantrell::test
