#pragma once
// Configuration values of the engine: fixed defaults that a setting can override.
#include <string>

namespace vantrell {

// The definitions files are enciphered under this phrase unless VANTRELL_DEFS_PASSPHRASE names
// another (27 letters and digits).
inline constexpr char kDefaultDefinitionsPassPhrase[] = "Vt7DefK3y9Qm2Lx8Rw4Pn6Hs1Zc";
inline constexpr char kDefinitionsPassPhraseVariable[] = "VANTRELL_DEFS_PASSPHRASE";

// The pass phrase of the definitions files: the override when set and not empty, else the default.
std::string DefinitionsPassPhrase();

}  // namespace vantrell
