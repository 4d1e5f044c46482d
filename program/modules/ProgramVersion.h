#pragma once
// The program's version, as the main movie shows it ("1.0.0.0": major, minor, 0, revision).
namespace vantrell {
inline constexpr int kVersionMajor = 1;
inline constexpr int kVersionMinor = 0;
inline constexpr int kVersionRevision = 0;
}  // namespace vantrell
