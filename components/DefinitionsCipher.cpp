/*
 * Seals and opens definitions files with AES-256-GCM. Encipher writes a version 2 frame with a
 * fresh random salt and nonce. Each decipher call first passes CanDecipher's checks of key, magic,
 * version and size, then calls DecipherBody, which derives the key for the file's own version and
 * authenticates the header together with the body. Derived keys live only in a DerivedKey on the
 * stack and are wiped when it goes out of scope; the pass phrase is held by the object and wiped
 * when it is replaced or destroyed. The cipher and HKDF are fetched once per process into function
 * statics, which FetchAlgorithms can fill early.
 */
#include "components/DefinitionsCipher.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/core_names.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace vantrell {

namespace {

// Lets every early return in Encipher and DecipherBody free the cipher context without explicit
// cleanup.
struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

// Fetched once: an implicit fetch on every use costs more than the work on a small file.
const EVP_CIPHER* Aes256Gcm() {
    // A function-local static is initialised once, even with concurrent first callers; if the
    // fetch fails, the built-in AES-256-GCM getter is used instead.
    static EVP_CIPHER* const cipher = EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr);
    return cipher != nullptr ? cipher : EVP_aes_256_gcm();
}

// May yield null when the fetch fails; Derive then reports failure instead of deriving.
EVP_KDF* Hkdf() {
    static EVP_KDF* const hkdf = EVP_KDF_fetch(nullptr, "HKDF", nullptr);
    return hkdf;
}

// The key never outlives the call that needs it.
class DerivedKey {
public:
    // Wipes the key on every path out of the caller, success or failure.
    ~DerivedKey() { OPENSSL_cleanse(bytes, sizeof bytes); }
    // Version 1 files use PBKDF2-HMAC-SHA256 and every other version uses HKDF; callers pass only
    // the written version or a version CanDecipher accepted.
    bool Derive(unsigned char version, std::string_view passPhrase, const unsigned char* salt) {
        if (version == kDefinitionsStretchedVersion) {
            return PKCS5_PBKDF2_HMAC(passPhrase.data(), static_cast<int>(passPhrase.size()), salt,
                                     static_cast<int>(kDefinitionsSaltSize), kDefinitionsKdfIterations, EVP_sha256(),
                                     sizeof bytes, bytes) == 1;
        }
        // The info string enters HKDF without its terminating NUL, hence sizeof kInfo - 1 below.
        static constexpr char kInfo[] = "Vantrell definitions";
        EVP_KDF* const hkdf = Hkdf();
        if (hkdf == nullptr) return false;
        std::unique_ptr<EVP_KDF_CTX, decltype(&EVP_KDF_CTX_free)> ctx(EVP_KDF_CTX_new(hkdf), &EVP_KDF_CTX_free);
        // A writable array because the UTF-8 parameter constructor takes a non-const pointer; a
        // length of 0 lets OpenSSL measure the string.
        char digest[] = "SHA256";
        const OSSL_PARAM params[] = {
            OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
            OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, const_cast<char*>(passPhrase.data()), passPhrase.size()),
            OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<unsigned char*>(salt), kDefinitionsSaltSize),
            OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<char*>(kInfo), sizeof kInfo - 1),
            OSSL_PARAM_construct_end(),
        };
        // Fails as well when the KDF context could not be allocated.
        return ctx && EVP_KDF_derive(ctx.get(), bytes, sizeof bytes, params) == 1;
    }
    // 32 bytes, the key size AES-256 needs.
    unsigned char bytes[32] = {};
};

// Views text bytes as the unsigned buffers that OpenSSL calls take.
const unsigned char* Bytes(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

}  // namespace

// Calling both getters runs their one-time fetches now rather than on the first file.
void DefinitionsCipher::FetchAlgorithms() {
    Aes256Gcm();
    Hkdf();
}

DefinitionsCipher::~DefinitionsCipher() {
    // Wipes the phrase before the string frees its buffer.
    if (!passPhrase_.empty()) OPENSSL_cleanse(passPhrase_.data(), passPhrase_.size());
}

// Any length other than 256 is refused before anything changes, so the current key stays in force.
bool DefinitionsCipher::SetKey(std::string_view passPhrase, int keyBits) {
    if (keyBits != 256) return false;
    // The old phrase is wiped before the new one is written over or replaces it.
    if (!passPhrase_.empty()) OPENSSL_cleanse(passPhrase_.data(), passPhrase_.size());
    passPhrase_.assign(passPhrase);
    hasKey_ = true;
    return true;
}

bool DefinitionsCipher::Encipher(std::string_view plain, std::string& enciphered, std::string& error) const {
    enciphered.clear();
    if (!hasKey_) {
        error = "no key has been set";
        return false;
    }
    if (plain.size() > kDefinitionsMaxFileSize) {
        error = "the text is too large";
        return false;
    }
    // One allocation holds the whole frame; a 100-byte text gives 37 + 100 + 16 = 153 bytes.
    std::string out(kDefinitionsHeaderSize + plain.size() + kDefinitionsTagSize, '\0');
    auto* header = reinterpret_cast<unsigned char*>(out.data());
    std::memcpy(header, kDefinitionsMagic, 8);
    header[8] = kDefinitionsVersion;
    unsigned char* salt = header + 9;
    unsigned char* nonce = salt + kDefinitionsSaltSize;
    // Salt and nonce lie next to each other, so one call fills all 28 of their bytes.
    if (RAND_bytes(salt, static_cast<int>(kDefinitionsSaltSize + kDefinitionsNonceSize)) != 1) {
        error = "no random bytes for the salt and nonce";
        return false;
    }
    DerivedKey key;
    if (!key.Derive(kDefinitionsVersion, passPhrase_, salt)) {
        error = "the key cannot be derived";
        return false;
    }
    CipherContext ctx(EVP_CIPHER_CTX_new());
    int length = 0;
    unsigned char* body = header + kDefinitionsHeaderSize;
    // The first update passes the header as additional authenticated data (no output buffer).
    // GCM's final step writes no bytes, so the tag lands right after the body.
    const bool ok =
        ctx && EVP_EncryptInit_ex(ctx.get(), Aes256Gcm(), nullptr, key.bytes, nonce) == 1 &&
        EVP_EncryptUpdate(ctx.get(), nullptr, &length, header, static_cast<int>(kDefinitionsHeaderSize)) == 1 &&
        EVP_EncryptUpdate(ctx.get(), body, &length, Bytes(plain), static_cast<int>(plain.size())) == 1 &&
        EVP_EncryptFinal_ex(ctx.get(), body + length, &length) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kDefinitionsTagSize),
                            body + plain.size()) == 1;
    if (!ok) {
        error = "the text cannot be enciphered";
        return false;
    }
    // The output is assigned only on success; every failure leaves it cleared.
    enciphered = std::move(out);
    return true;
}

bool DefinitionsCipher::Decipher(std::string_view enciphered, std::string& plain, std::string& error) const {
    plain.clear();
    if (!CanDecipher(enciphered, error)) return false;
    // CanDecipher has ensured the size covers header and tag, so this subtraction cannot wrap.
    std::string out(enciphered.size() - kDefinitionsHeaderSize - kDefinitionsTagSize, '\0');
    if (!DecipherBody(enciphered, reinterpret_cast<unsigned char*>(out.data()), error)) return false;
    plain = std::move(out);
    return true;
}

bool DefinitionsCipher::DecipherInPlace(std::string& text, std::string& error) const {
    std::string_view plain;
    if (!DecipherInPlace(text.data(), text.size(), plain, error)) {
        text.clear();
        return false;
    }
    const std::size_t bodySize = plain.size();
    // For the 153-byte example, dropping the 37-byte header leaves 116 bytes, and the resize then
    // cuts the 16-byte tag to leave the 100-byte text.
    text.erase(0, kDefinitionsHeaderSize);
    text.resize(bodySize);
    return true;
}

bool DefinitionsCipher::DecipherInPlace(char* bytes, std::size_t size, std::string_view& plain,
                                        std::string& error) const {
    plain = {};
    const std::string_view enciphered(bytes, size);
    if (!CanDecipher(enciphered, error) ||
        !DecipherBody(enciphered, reinterpret_cast<unsigned char*>(bytes) + kDefinitionsHeaderSize, error)) {
        // Wipes the whole frame, not just the body, on either failure.
        OPENSSL_cleanse(bytes, size);
        return false;
    }
    // The view points into the caller's buffer and is valid only while those bytes live.
    plain = enciphered.substr(kDefinitionsHeaderSize, size - kDefinitionsHeaderSize - kDefinitionsTagSize);
    return true;
}

bool DefinitionsCipher::CanDecipher(std::string_view enciphered, std::string& error) const {
    if (!hasKey_) {
        error = "no key has been set";
        return false;
    }
    // The size test comes first so that the magic and the version byte can be read safely.
    if (enciphered.size() < 9 || std::memcmp(enciphered.data(), kDefinitionsMagic, 8) != 0) {
        error = "not a definitions file";
        return false;
    }
    const auto version = static_cast<unsigned char>(enciphered[8]);
    if (version != kDefinitionsVersion && version != kDefinitionsStretchedVersion) {
        error = "unknown definitions file version " + std::to_string(version);
        return false;
    }
    // Checked after the version, so a short file with an unknown version reports the version.
    if (enciphered.size() < kDefinitionsHeaderSize + kDefinitionsTagSize) {
        error = "the definitions file is truncated";
        return false;
    }
    if (enciphered.size() > kDefinitionsMaxFileSize) {
        error = "the definitions file is too large";
        return false;
    }
    return true;
}

// Derives the frame's offsets from fixed sizes: salt at 9, nonce at 25, body at 37.
bool DefinitionsCipher::DecipherBody(std::string_view enciphered, unsigned char* out, std::string& error) const {
    const auto* header = Bytes(enciphered);
    const unsigned char* salt = header + 9;
    const unsigned char* nonce = salt + kDefinitionsSaltSize;
    const unsigned char* body = header + kDefinitionsHeaderSize;
    const std::size_t bodySize = enciphered.size() - kDefinitionsHeaderSize - kDefinitionsTagSize;
    unsigned char tag[kDefinitionsTagSize];
    // The tag is copied into a writable local buffer for the set-tag call below.
    std::memcpy(tag, body + bodySize, sizeof tag);

    DerivedKey key;
    // The key derivation follows the file's own version byte, so version 1 and version 2 files
    // both open.
    if (!key.Derive(header[8], passPhrase_, salt)) {
        error = "the key cannot be derived";
        return false;
    }
    CipherContext ctx(EVP_CIPHER_CTX_new());
    int length = 0;
    const bool ready =
        ctx && EVP_DecryptInit_ex(ctx.get(), Aes256Gcm(), nullptr, key.bytes, nonce) == 1 &&
        EVP_DecryptUpdate(ctx.get(), nullptr, &length, header, static_cast<int>(kDefinitionsHeaderSize)) == 1 &&
        EVP_DecryptUpdate(ctx.get(), out, &length, body, static_cast<int>(bodySize)) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(sizeof tag), tag) == 1;
    if (!ready) {
        OPENSSL_cleanse(out, bodySize);
        error = "the definitions file cannot be deciphered";
        return false;
    }
    // The final step checks the tag; decrypted bytes already sit in out, so they are wiped here.
    if (EVP_DecryptFinal_ex(ctx.get(), out + length, &length) != 1) {
        // Nothing of an unauthenticated text leaves this routine.
        OPENSSL_cleanse(out, bodySize);
        error = "the definitions file fails authentication (wrong pass phrase, or a damaged file)";
        return false;
    }
    return true;
}

}  // namespace vantrell
