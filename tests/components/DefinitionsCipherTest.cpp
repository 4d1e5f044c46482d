/*
 * Tests DefinitionsCipher, which seals text under a phrase into a framed file (an 8-byte magic, a
 * version byte, salt, nonce, ciphertext, then a tag) and opens it again. The tests check round
 * trips through Decipher and both DecipherInPlace forms, that every tampered, truncated or wrongly
 * keyed input is refused with output emptied or wiped, and that version 1 files with a
 * PBKDF2-stretched key still open. They also check that a fixed version 2 file still opens and
 * that no key, or a 128-bit one, is refused.
 */
#include "components/DefinitionsCipher.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <fstream>

#include "tests/support/TestMachine.h"

namespace {

using vantrell::DefinitionsCipher;
using vantrell::kDefinitionsHeaderSize;
using vantrell::kDefinitionsTagSize;

// Builds 768 bytes holding every value from 0 to 255 three times, so the round trip covers NUL and
// high bytes.
std::string AllBytes() {
    std::string text;
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 256; ++c) text.push_back(static_cast<char>(c));
    return text;
}

// Expects sealing to succeed, so callers need not check it; each call gets its own cipher, which
// the test of fresh salt and nonce relies on.
std::string Seal(std::string_view plain, std::string_view phrase = "Phrase1") {
    DefinitionsCipher cipher;
    EXPECT_TRUE(cipher.SetKey(phrase));
    std::string out, error;
    EXPECT_TRUE(cipher.Encipher(plain, out, error)) << error;
    return out;
}

TEST(DefinitionsCipher, RoundTripsAnyTextAndUsesFreshSaltAndNonce) {
    DefinitionsCipher cipher;
    // The 256 is the key size in bits; NeedsA256BitKey shows that 128 is refused.
    ASSERT_TRUE(cipher.SetKey("Phrase1", 256));
    // Inputs are empty text, a short record, all byte values, and 300000 bytes, to cover zero
    // length and large bodies.
    for (const std::string& plain : {std::string(), std::string("\x1F" "00000"), AllBytes(), std::string(300000, 'x')}) {
        std::string sealed, back, error;
        ASSERT_TRUE(cipher.Encipher(plain, sealed, error)) << error;
        // Ciphertext is the same length as the text, so the file grows by only the header and tag.
        EXPECT_EQ(sealed.size(), kDefinitionsHeaderSize + plain.size() + kDefinitionsTagSize);
        EXPECT_EQ(sealed.substr(0, 8), "VTRLDEFS");
        // Only the first 16 bytes are searched for, and only when the text is longer than that, so
        // short texts cannot match by chance.
        if (plain.size() > 16) {
            EXPECT_EQ(sealed.find(plain.substr(0, 16)), std::string::npos) << "text left in the clear";
        }
        ASSERT_TRUE(cipher.Decipher(sealed, back, error)) << error;
        EXPECT_EQ(back, plain);
        std::string inPlace = sealed;
        ASSERT_TRUE(cipher.DecipherInPlace(inPlace, error)) << error;
        EXPECT_EQ(inPlace, plain);
        std::string framed = sealed;
        std::string_view view;
        // The raw-buffer form decrypts in place and returns a view of the body, with no copy; the
        // next check pins it just past the header.
        ASSERT_TRUE(cipher.DecipherInPlace(framed.data(), framed.size(), view, error)) << error;
        EXPECT_EQ(view, plain);
        EXPECT_EQ(view.data(), framed.data() + kDefinitionsHeaderSize);
    }
    // The same text and phrase must seal differently each time, which only fresh salt or nonce
    // gives.
    EXPECT_NE(Seal("same text"), Seal("same text"));
}

TEST(DefinitionsCipher, RefusesWrongPhraseTamperingAndTruncationWithoutText) {
    const std::string plain = "\x1F" "00005hello00000" "00011secret text\n";
    const std::string sealed = Seal(plain);
    // Flipping the low bit of one byte changes it by exactly one; at offset 8 the version 2
    // becomes 3, which the test expects to be refused as a bad version, not as an authentication
    // failure.
    auto flipped = [&](std::size_t at) {
        std::string copy = sealed;
        copy[at] = static_cast<char>(copy[at] ^ 0x01);
        return copy;
    };
    struct Case {
        const char* what;
        std::string input;
        std::string phrase;
        const char* error;
    } cases[] = {
        {"wrong phrase", sealed, "Phrase2", "fails authentication"},
        {"phrase differing in case", sealed, "phrase1", "fails authentication"},
        {"magic changed", flipped(0), "Phrase1", "not a definitions file"},
        {"version changed", flipped(8), "Phrase1", "version"},
        {"salt changed", flipped(9), "Phrase1", "fails authentication"},
        {"nonce changed", flipped(9 + 16), "Phrase1", "fails authentication"},
        {"ciphertext changed", flipped(kDefinitionsHeaderSize + 3), "Phrase1", "fails authentication"},
        {"tag changed", flipped(sealed.size() - 1), "Phrase1", "fails authentication"},
        {"byte appended", sealed + "x", "Phrase1", "fails authentication"},
        {"last byte cut", sealed.substr(0, sealed.size() - 1), "Phrase1", "fails authentication"},
        {"cut to header and tag size", sealed.substr(0, kDefinitionsHeaderSize + kDefinitionsTagSize), "Phrase1",
         "fails authentication"},
        {"cut inside the header", sealed.substr(0, kDefinitionsHeaderSize - 1), "Phrase1", "truncated"},
        {"cut after the magic", sealed.substr(0, 8), "Phrase1", "not a definitions file"},
        {"empty", "", "Phrase1", "not a definitions file"},
    };
    // Each case gets a new cipher keyed with its own phrase, so no state carries over from the
    // case before.
    for (const auto& c : cases) {
        DefinitionsCipher cipher;
        ASSERT_TRUE(cipher.SetKey(c.phrase));
        std::string out = "stale", error;
        EXPECT_FALSE(cipher.Decipher(c.input, out, error)) << c.what;
        // A failed Decipher must clear output that held "stale" before, so no partial plaintext is
        // left.
        EXPECT_TRUE(out.empty()) << c.what;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
        std::string inPlace = c.input;
        error.clear();
        EXPECT_FALSE(cipher.DecipherInPlace(inPlace, error)) << c.what;
        EXPECT_TRUE(inPlace.empty()) << c.what;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
        std::string framed = c.input;
        std::string_view view = "stale";
        error.clear();
        EXPECT_FALSE(cipher.DecipherInPlace(framed.data(), framed.size(), view, error)) << c.what;
        // A failed raw-buffer decipher must zero every byte of the caller's buffer, whatever stage
        // it failed at.
        EXPECT_EQ(framed, std::string(c.input.size(), '\0')) << c.what << ": not wiped";
        EXPECT_TRUE(view.empty()) << c.what;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
    }
}

// A file as the first version wrote it: the key stretched with PBKDF2.
std::string SealStretched(std::string_view plain, std::string_view phrase) {
    // Builds a version 1 file by hand: a fixed salt and nonce, a PBKDF2 key, and AES-256-GCM with
    // the whole header as additional data.
    std::string out(kDefinitionsHeaderSize + plain.size() + kDefinitionsTagSize, '\0');
    auto* header = reinterpret_cast<unsigned char*>(out.data());
    std::memcpy(header, "VTRLDEFS", 8);
    header[8] = 1;
    // Fills salt and nonce with a fixed pattern, i*7+1, which is 1, 8, 15 up to 190 at i=27, so
    // the file is the same on every run.
    for (std::size_t i = 0; i < 16 + 12; ++i) header[9 + i] = static_cast<unsigned char>(i * 7 + 1);
    unsigned char key[32];
    // Stretches the phrase with PBKDF2-HMAC-SHA256 over the 16-byte salt at offset 9, with 100000
    // rounds, into a 32-byte key.
    EXPECT_EQ(PKCS5_PBKDF2_HMAC(phrase.data(), static_cast<int>(phrase.size()), header + 9, 16, 100000, EVP_sha256(),
                                sizeof key, key),
              1);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int length = 0;
    unsigned char* body = header + kDefinitionsHeaderSize;
    EXPECT_EQ(EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key, header + 9 + 16), 1);
    // Passing the header as additional data authenticates the magic, version, salt and nonce
    // without encrypting them, which is why changing any of them fails authentication.
    EXPECT_EQ(EVP_EncryptUpdate(ctx, nullptr, &length, header, static_cast<int>(kDefinitionsHeaderSize)), 1);
    EXPECT_EQ(EVP_EncryptUpdate(ctx, body, &length, reinterpret_cast<const unsigned char*>(plain.data()),
                                static_cast<int>(plain.size())),
              1);
    EXPECT_EQ(EVP_EncryptFinal_ex(ctx, body + length, &length), 1);
    // The 16-byte GCM tag is written right after the ciphertext, at the end of the buffer.
    EXPECT_EQ(EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, body + plain.size()), 1);
    EVP_CIPHER_CTX_free(ctx);
    return out;
}

TEST(DefinitionsCipher, ReadsFilesOfTheFirstVersionAndNeverMistakesOneVersionForTheOther) {
    const std::string plain = "\x1F" "00005hello";
    const std::string old = SealStretched(plain, "Phrase1");
    DefinitionsCipher cipher;
    ASSERT_TRUE(cipher.SetKey("Phrase1"));
    std::string back, error;
    ASSERT_TRUE(cipher.Decipher(old, back, error)) << error;
    EXPECT_EQ(back, plain);

    // What is written now is the second version; relabelled, neither file opens.
    std::string current = Seal(plain);
    EXPECT_EQ(current[8], 2);
    // The version byte is under the tag, so relabelling a file breaks authentication instead of
    // sending it down the other key path.
    current[8] = 1;
    std::string relabelled = old;
    relabelled[8] = 2;
    for (const std::string& input : {current, relabelled}) {
        back = "stale";
        EXPECT_FALSE(cipher.Decipher(input, back, error));
        EXPECT_TRUE(back.empty());
        EXPECT_NE(error.find("fails authentication"), std::string::npos) << error;
    }
}

// Files already shipped must keep opening: one written by an earlier build, byte for byte.
TEST(DefinitionsCipher, OpensASecondVersionFileWrittenByAnEarlierBuild) {
    // Exactly 64 bytes, since the literal holds NULs; that is the header, 10 bytes of text and the
    // tag.
    const std::string shipped(
        "\x56\x54\x52\x4c\x44\x45\x46\x53\x02\xf5\x00\x53\xa5\x7d\x9e\x86\x8c\x52\xd2\x2e\xbe\x17\x1b\x41\x1e\x40"
        "\x13\x92\x1c\x7b\xb7\x74\x73\xad\xb1\xfd\x3b\xd3\x23\x9f\xcc\x49\x64\x91\xab\x4d\x04\x6d\x75\x6b\x8f\xe7"
        "\x0f\xfb\x4a\x36\xb1\x41\xda\xaf\x57\x6c\x19\x7c",
        64);
    DefinitionsCipher cipher;
    ASSERT_TRUE(cipher.SetKey("Phrase1"));
    std::string back, error;
    ASSERT_TRUE(cipher.Decipher(shipped, back, error)) << error;
    EXPECT_EQ(back, "\x1F" "00005hello");
}

TEST(DefinitionsCipher, NeedsA256BitKey) {
    DefinitionsCipher cipher;
    std::string out, error;
    // With no key set, both sealing and opening must fail, not use a default.
    EXPECT_FALSE(cipher.Encipher("x", out, error));
    EXPECT_FALSE(cipher.Decipher(Seal("x"), out, error));
    EXPECT_FALSE(cipher.SetKey("Phrase1", 128));
    EXPECT_FALSE(cipher.HasKey());
}

}  // namespace
