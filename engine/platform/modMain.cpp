#include "engine/platform/modMain.h"

#include <string_view>
#include <unordered_map>

#include "common/modMain.h"
#include "engine/platform/EngineFolder.h"
#include "os/files/FileHandles.h"

namespace modMain {

namespace {

// A language file is a few kilobytes; a larger one is looked at as unreadable.
constexpr win::ULONGLONG kMaxLangFileSize = 1u << 20;

std::string LangFile() {
    const std::string sLanguage = "English";
    return EngineFolder() + "\\" + sLanguage + ".inf";
}

// A text read while held, with the default it was read with.
struct HeldText {
    bool read = false;
    std::string sDefault;
    std::string text;
};

// The texts read while held, by key; kept from one hold to the next while the file stays as it was.
struct HeldTexts {
    int holds = 0;
    bool known = false;
    std::string file;     // the file they were read from
    std::string content;  // and what it held
    std::unordered_map<std::string, HeldText> texts;
};

HeldTexts& Held() {
    thread_local HeldTexts held;
    return held;
}

}  // namespace

LangTextsHeld::LangTextsHeld() {
    HeldTexts& held = Held();
    if (held.holds++ > 0) return;
    const std::string file = LangFile();
    std::string content;
    // A file that cannot be read gives every default, as the profile reader does.
    win::ReadWholeFile(file.c_str(), content, kMaxLangFileSize);
    if (held.known && file == held.file && content == held.content) return;
    held.texts.clear();
    held.file = file;
    held.content = std::move(content);
    held.known = true;
}

LangTextsHeld::~LangTextsHeld() { --Held().holds; }

std::string GetLangMessage(const std::string& sKey, const std::string& sDefault) {
    HeldTexts& held = Held();
    if (held.holds == 0) return ReadLangMessage(LangFile(), sKey, sDefault);
    // A key is asked with one default nearly always; another default is read again and kept instead.
    HeldText& entry = held.texts[sKey];
    if (!entry.read || entry.sDefault != sDefault) {
        entry.text = ReadLangMessage(held.file, sKey, sDefault);
        entry.sDefault = sDefault;
        entry.read = true;
    }
    return entry.text;
}

}  // namespace modMain
