/*
 * Checks the shipped resources/English.inf against LangText::kAll. ShippedTexts parses the file,
 * failing on lines without CR LF ends, key lines outside Messages and keys given twice. The tests
 * then require every key the program uses to ship with the English text of its first use, no key
 * to ship unused, the alert buttons' keys to share texts, and some keys to serve several texts
 * with different English.
 */
#include "program/modules/LanguageTexts.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace {

// The keys and texts of section Messages of the shipped English.inf.
std::map<std::string, std::string> ShippedTexts() {
    // Opened binary so each line keeps its CR for the line-end check.
    std::ifstream in(std::string(VANTRELL_SOURCE_DIR) + "/resources/English.inf", std::ios::binary);
    EXPECT_TRUE(in) << "resources/English.inf";
    std::map<std::string, std::string> texts;
    bool inMessages = false;
    for (std::string line; std::getline(in, line);) {
        EXPECT_TRUE(!line.empty() && line.back() == '\r') << "CR LF line ends: " << line;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Blank lines and lines starting with ';' are comments and skipped.
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            inMessages = line == "[Messages]";
            continue;
        }
        const size_t equals = line.find('=');
        // A line outside Messages, or without '=', fails here; lines without '=' are then dropped.
        EXPECT_TRUE(inMessages && equals != std::string::npos) << line;
        if (equals == std::string::npos) continue;
        EXPECT_TRUE(texts.emplace(line.substr(0, equals), line.substr(equals + 1)).second) << "twice: " << line;
    }
    return texts;
}

TEST(EnglishInf, ShipsEveryKeyWithTheEnglishTextOfItsFirstUse) {
    const auto shipped = ShippedTexts();
    std::set<std::string> used;
    // kAll may list one key for several texts, so only a key's first use is compared.
    for (const LangText::Text* text : LangText::kAll) {
        ASSERT_TRUE(shipped.count(text->key)) << "key " << text->key << " (" << text->english << ")";
        // Button captions are compared in capitals: their built-in texts are the capitals of the file's.
        std::string upper = shipped.at(text->key);
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const bool firstUse = used.insert(text->key).second;
        // A built-in text equal to the file's in capitals passes: "Ok" in the file matches "OK".
        if (firstUse && upper != text->english) {
            EXPECT_EQ(shipped.at(text->key), text->english) << "key " << text->key;
        }
    }
    // Every used key was asserted present, so equal counts mean the file holds no extra key.
    EXPECT_EQ(used.size(), shipped.size()) << "the file ships no key the program does not use";
}

TEST(EnglishInf, TheAlertButtonsKeysShareTheirTexts) {
    const auto shipped = ShippedTexts();
    EXPECT_EQ(shipped.at("4"), shipped.at("45"));
    EXPECT_EQ(shipped.at("5"), shipped.at("46"));
}

// Each pair uses the same key but needs different English, so the file's text matches only the
// first use.
TEST(LanguageTexts, SharedKeysKeepEachUsesOwnEnglishText) {
    const struct {
        const LangText::Text& a;
        const LangText::Text& b;
    } cases[] = {
        {LangText::ActionsAppliedTitle, LangText::ToolBackedUpTitle},
        {LangText::ProgramTitle, LangText::ProgramTitleWithoutDot},
        {LangText::StartLoadingDefinitions, LangText::DefinitionsNotExist},
        {LangText::NewService, LangText::PrivacyCommandError},
        {LangText::ToSystemTray, LangText::OutlookRestart},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(std::string(c.a.key), c.b.key);
        EXPECT_NE(std::string(c.a.english), c.b.english);
    }
}

}  // namespace
