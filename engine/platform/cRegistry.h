#pragma once
// The engine's registry object: a root (ClassKey), a sub-key path (SectionKey) and a value name
// (ValueKey), then an operation that opens what it needs, works and closes it again. Failures
// raise run-time errors with the source "Engine.cRegistry", except DeleteKey, which logs.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "os/types/WinTypes.h"

// What Value reads and writes: empty, text, a 32-bit or 16-bit integer, or bytes.
using RegVariant = std::variant<std::monostate, std::string, std::int32_t, std::int16_t, std::vector<win::BYTE>>;

class cRegistry {
public:
    static constexpr const char* kErrorSource = "Engine.cRegistry";
    static constexpr long kErrRegistry = 26001;
    static constexpr long kErrSetValue = -2147194455;           // 0x800469A9
    static constexpr long kErrEnumerateSections = -2147194454;  // 0x800469AA
    static constexpr long kErrAssociationList = -2147194452;    // 0x800469AC
    static constexpr long kErrAssociationClass = -2147194451;   // 0x800469AD

    // A remote computer's name ("" is this computer). Remote registries cannot be reached here:
    // with a name set, reading Value gives Default and writing it raises.
    std::string Machine() const { return machine_; }
    void Machine(const std::string& sName);

    bool KeyExists() const;
    bool CreateKey();
    // False (and a logged line) when the key cannot be deleted, e.g. it still has sub-keys.
    bool DeleteKey();
    bool DeleteValue();

    RegVariant Value();
    void Value(const RegVariant& vValue);

    // Names indexed from 1 to `count`; `names` stays empty when there are none. True always.
    bool EnumerateValues(std::vector<std::string>& names, win::LONG& count);
    bool EnumerateSections(std::vector<std::string>& names, win::LONG& count);

    void CreateEXEAssociation(const std::string& sExePath, const std::string& sClassName,
                              const std::string& sClassDescription, const std::string& sFileExtension,
                              const std::string& sOpenMenuText = "", bool bSupportPrint = false,
                              const std::string& sPrintMenuText = "", bool bSupportNew = false,
                              const std::string& sNewMenuText = "", bool bSupportInstall = false,
                              const std::string& sInstallMenuText = "", win::LONG lDefaultIconIndex = -1);
    // Items in threes: verb name, menu text, command.
    void CreateAdditionalEXEAssociations(const std::string& sClassName, const std::vector<std::string>& vItems);

    win::LONG ValueType() const { return valueType_; }
    void ValueType(win::LONG lType) { valueType_ = lType; }
    win::LONG ClassKey() const { return classKey_; }
    void ClassKey(win::LONG lKey) { classKey_ = lKey; }
    std::string SectionKey() const { return sectionKey_; }
    void SectionKey(const std::string& sSection) { sectionKey_ = sSection; }
    std::string ValueKey() const { return valueKey_; }
    void ValueKey(const std::string& sValue) { valueKey_ = sValue; }

    RegVariant ValueEx(win::LONG lClassKey, const std::string& sSectionKey, const std::string& sValueKey,
                       win::LONG lValueType, const RegVariant& vDefault);
    void ValueEx(win::LONG lClassKey, const std::string& sSectionKey, const std::string& sValueKey,
                 win::LONG lValueType, const RegVariant& vDefault, const RegVariant& vValue);

    RegVariant Default() const { return default_; }
    void Default(const RegVariant& vDefault) { default_ = vDefault; }
    RegVariant LastValue() const { return lastValue_; }

    // The four roots as ClassKey holds them.
    static constexpr win::LONG HKEY_CLASSES_ROOT = static_cast<win::LONG>(0x80000000u);
    static constexpr win::LONG HKEY_CURRENT_USER = static_cast<win::LONG>(0x80000001u);
    static constexpr win::LONG HKEY_LOCAL_MACHINE = static_cast<win::LONG>(0x80000002u);
    static constexpr win::LONG HKEY_USERS = static_cast<win::LONG>(0x80000003u);
    // One of the four by its full name in any case; 0 for any other name. Short forms are not
    // taken: the removal routines act on full paths only.
    static win::LONG RootFromName(const std::string& name);

private:
    void WriteClassesValue(const std::string& sSection, const std::string& sText);
    static std::uint32_t ReverseDwordBytes(std::uint32_t lValue);
    static std::string ExpandEnvironmentText(const std::string& sText);

    win::HKEY Root() const;
    std::string RootText() const { return std::to_string(classKey_); }

    win::LONG classKey_ = 0;
    std::string sectionKey_;
    std::string valueKey_;
    RegVariant lastValue_;
    RegVariant default_;
    win::LONG valueType_ = 0;
    std::string machine_;
};
