#pragma once
// The definitions cipher: AES-256-GCM under a key derived from the pass phrase.
//
// File layout (all sizes in bytes):
//   magic "VTRLDEFS" (8) | version (1) | salt (16) | nonce (12) | ciphertext (n) | tag (16)
// The key, 32 bytes, is HKDF-SHA256(pass phrase, salt, info "Vantrell definitions") in version 2,
// the one written. Version 1 files, still read, used PBKDF2-HMAC-SHA256 with
// kDefinitionsKdfIterations rounds: a stretch that bought nothing (the phrase ships with the
// program) and cost every start-up a tenth of a second per file. Magic,
// version, salt and nonce are authenticated with the ciphertext, so a wrong phrase, a changed byte
// anywhere or a cut file all fail the tag check and yield no text at all.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vantrell {

inline constexpr char kDefinitionsMagic[] = "VTRLDEFS";
inline constexpr unsigned char kDefinitionsVersion = 2;
inline constexpr unsigned char kDefinitionsStretchedVersion = 1;
inline constexpr int kDefinitionsKdfIterations = 100000;
inline constexpr std::size_t kDefinitionsSaltSize = 16;
inline constexpr std::size_t kDefinitionsNonceSize = 12;
inline constexpr std::size_t kDefinitionsTagSize = 16;
inline constexpr std::size_t kDefinitionsHeaderSize = 8 + 1 + kDefinitionsSaltSize + kDefinitionsNonceSize;
// Larger files are refused rather than read into memory; callers read files with this bound.
inline constexpr std::uintmax_t kDefinitionsMaxFileSize = 256u << 20;

class DefinitionsCipher {
public:
    DefinitionsCipher() = default;
    ~DefinitionsCipher();
    DefinitionsCipher(const DefinitionsCipher&) = delete;
    DefinitionsCipher& operator=(const DefinitionsCipher&) = delete;

    // Readies OpenSSL and fetches the algorithms the cipher uses, once for the process. Callers may
    // do it ahead, on any thread, so that the first file does not pay for it.
    static void FetchAlgorithms();

    // Sets the key from the pass phrase; 256 is the only key length. False for any other length.
    bool SetKey(std::string_view passPhrase, int keyBits = 256);
    bool HasKey() const { return hasKey_; }

    // Enciphers a text with a fresh salt and nonce. False (with error) without a key or when
    // OpenSSL fails.
    bool Encipher(std::string_view plain, std::string& enciphered, std::string& error) const;

    // Deciphers into memory. On failure plain is left empty and error says why.
    bool Decipher(std::string_view enciphered, std::string& plain, std::string& error) const;
    // Deciphers a whole file's bytes where they lie: `text` becomes the plain text, never held
    // twice. On failure text is wiped and emptied, and error says why.
    bool DecipherInPlace(std::string& text, std::string& error) const;
    // The same for a file's `size` bytes at `bytes`, the frame left around the plain text, which
    // `plain` then views: the whole text is not moved down over the header. On failure the bytes
    // are wiped and plain is empty.
    bool DecipherInPlace(char* bytes, std::size_t size, std::string_view& plain, std::string& error) const;

private:
    // Whether the key and the file's frame allow deciphering it; else error says why.
    bool CanDecipher(std::string_view enciphered, std::string& error) const;
    // Deciphers and authenticates the body into `out` (which may be the body itself); on failure
    // out is wiped.
    bool DecipherBody(std::string_view enciphered, unsigned char* out, std::string& error) const;
    std::string passPhrase_;
    bool hasKey_ = false;
};

}  // namespace vantrell
