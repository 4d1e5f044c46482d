#pragma once
// Reads, writes and deletes the program's string values: a root, a key path below it and a value
// name ("*" and "" name the key's default value). The settings, the "txtHwnd" channel, the alert
// pipeline and the tools and privacy pages keep their values with it. No state: a caller makes an
// instance per use.
#include <string>

#include "os/types/WinTypes.h"

namespace vantrell {

class CRegister {
public:
    // With a value name: deletes that value of `sSection`. With an empty `sKey`: deletes the key
    // `sSection` itself (on the NT family only a key without sub-keys); an empty `sSection` is
    // refused then, so that a root is never deleted. True when something was deleted.
    bool REGDeleteSetting(win::HKEY regHKEY, const std::string& sSection, const std::string& sKey);

    // The value's text: a string type up to its first NUL, a DWORD as decimal text, any other type
    // its bytes up to the first NUL. `sDefault` when the key or the value is missing, has no data
    // or cannot be read. The key is opened with full access and, when that is denied, for reading.
    std::string REGGetSetting(win::HKEY regHKEY, const std::string& sSection, const std::string& sKey,
                              const std::string& sDefault);

    // Creates the key when missing and writes `sValue` as REG_SZ with its terminating NUL, so that
    // an empty text reads back as an empty text. True when written.
    bool REGSaveSetting(win::HKEY regHKEY, const std::string& sSection, const std::string& sKey,
                        const std::string& sValue);

private:
    // Drops one leading and then one trailing "\".
    static std::string TrimKeySlashes(const std::string& sKey);
};

}  // namespace vantrell
