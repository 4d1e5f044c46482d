#include "components/DefinitionsCipher.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/TestMachine.h"

namespace {

using vantrell::DefinitionsCipher;
using vantrell::kDefinitionsHeaderSize;
using vantrell::kDefinitionsTagSize;

std::string AllBytes() {
    std::string text;
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 256; ++c) text.push_back(static_cast<char>(c));
    return text;
}

std::string Seal(std::string_view plain, std::string_view phrase = "Phrase1") {
    DefinitionsCipher cipher;
    EXPECT_TRUE(cipher.SetKey(phrase));
    std::string out, error;
    EXPECT_TRUE(cipher.Encipher(plain, out, error)) << error;
    return out;
}

TEST(DefinitionsCipher, RoundTripsAnyTextAndUsesFreshSaltAndNonce) {
    DefinitionsCipher cipher;
    ASSERT_TRUE(cipher.SetKey("Phrase1", 256));
    for (const std::string& plain : {std::string(), std::string("\x1F" "00000"), AllBytes(), std::string(300000, 'x')}) {
        std::string sealed, back, error;
        ASSERT_TRUE(cipher.Encipher(plain, sealed, error)) << error;
        EXPECT_EQ(sealed.size(), kDefinitionsHeaderSize + plain.size() + kDefinitionsTagSize);
        EXPECT_EQ(sealed.substr(0, 8), "VTRLDEFS");
        if (plain.size() > 16) {
            EXPECT_EQ(sealed.find(plain.substr(0, 16)), std::string::npos) << "text left in the clear";
        }
        ASSERT_TRUE(cipher.Decipher(sealed, back, error)) << error;
        EXPECT_EQ(back, plain);
    }
    EXPECT_NE(Seal("same text"), Seal("same text"));
}

TEST(DefinitionsCipher, RefusesWrongPhraseTamperingAndTruncationWithoutText) {
    const std::string plain = "\x1F" "00005hello00000" "00011secret text\n";
    const std::string sealed = Seal(plain);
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
    for (const auto& c : cases) {
        DefinitionsCipher cipher;
        ASSERT_TRUE(cipher.SetKey(c.phrase));
        std::string out = "stale", error;
        EXPECT_FALSE(cipher.Decipher(c.input, out, error)) << c.what;
        EXPECT_TRUE(out.empty()) << c.what;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
    }
}

TEST(DefinitionsCipher, NeedsA256BitKey) {
    DefinitionsCipher cipher;
    std::string out, error;
    EXPECT_FALSE(cipher.Encipher("x", out, error));
    EXPECT_FALSE(cipher.Decipher(Seal("x"), out, error));
    EXPECT_FALSE(cipher.SetKey("Phrase1", 128));
    EXPECT_FALSE(cipher.HasKey());
}

}  // namespace
