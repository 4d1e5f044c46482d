/*
 * Carries out the registry object's operations on its fields. Each operation turns ClassKey into a
 * root handle with Root, opens or creates SectionKey through a KeyGuard that closes the key on
 * every way out, and acts on ValueKey. Reading Value decodes the data by its stored type and
 * records that type in ValueType. Writing Value then chooses its storage from ValueType, so a read
 * before a write keeps the value's kind. The association helpers change the same fields and call
 * Value once for each entry, under two roots.
 */
#include "engine/platform/cRegistry.h"

#include <algorithm>
#include <cstring>

#include "common/ErrorTrap.h"
#include "common/VBRuntime.h"
#include "os/processes/Environment.h"
#include "os/registry/Registry.h"
#include "os/types/RuntimeError.h"
#include "os/types/WinError.h"

namespace {

// Access mask for keys that are created, or opened to delete a value. It is passed unchanged to
// RegCreateKeyEx and RegOpenKeyEx.
constexpr win::REGSAM kMaskValues = 0x3F;

// Owns one open key and closes it on any way out, a raised error included. Code that saw an open
// fail sets `key` back to nullptr first, so that the destructor never closes a handle the call did
// not give.
class KeyGuard {
public:
    KeyGuard() = default;
    ~KeyGuard() {
        if (key != nullptr) win::RegCloseKey(key);
    }
    // Copying is deleted so that exactly one guard closes each handle.
    KeyGuard(const KeyGuard&) = delete;
    KeyGuard& operator=(const KeyGuard&) = delete;
    win::HKEY key = nullptr;
};

// Every registry failure carries kErrorSource, so a caller can tell these errors from the engine's
// other errors.
[[noreturn]] void RaiseRegistry(long number, const std::string& description) {
    win::Raise(number, cRegistry::kErrorSource, description);
}

// Text form of a variant for messages and string writes: text as it is, both integer kinds in
// decimal (for example -5 gives "-5"), and empty as "". A byte vector raises Type mismatch.
std::string VariantText(const RegVariant& value) {
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    if (const auto* number = std::get_if<std::int32_t>(&value)) return std::to_string(*number);
    if (const auto* number = std::get_if<std::int16_t>(&value)) return std::to_string(*number);
    if (std::holds_alternative<std::monostate>(value)) return "";
    win::Raise(win::vbErrTypeMismatch, "", "Type mismatch");
}

// "%" followed, two or more characters further on, by another "%".
bool LooksExpandable(const std::string& text) {
    // Traced: "%PATH%" has its first '%' at 0 and the search from 2 finds 5, giving true. "%%"
    // finds nothing from 2 and gives false. "%A%" finds 2 and gives true.
    const size_t first = text.find('%');
    if (first == std::string::npos) return false;
    return text.find('%', first + 2) != std::string::npos;
}

// Trims the path, then adds a quote at each end that lacks one. `C:\a.exe` becomes `"C:\a.exe"`. A
// lone `"` is left alone at the front but is shorter than 2, so it becomes `""`.
std::string Quoted(std::string path) {
    path = VBRuntime::Trim(path);
    if (path.empty() || path.front() != '"') path.insert(path.begin(), '"');
    if (path.size() < 2 || path.back() != '"') path.push_back('"');
    return path;
}

}  // namespace

// Looks the name up, then compares the handle it gets with each root's handle form, built the way
// Root builds it. A handle that is none of the four gives 0.
win::LONG cRegistry::RootFromName(const std::string& name) {
    const win::HKEY key = win::RootKeyFromName(name, false);
    for (const win::LONG root : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS})
        if (key == reinterpret_cast<win::HKEY>(static_cast<std::uintptr_t>(static_cast<std::uint32_t>(root)))) return root;
    return 0;
}

win::HKEY cRegistry::Root() const {
    // ClassKey is a signed 32-bit value. Going through uint32 before widening zero-extends it, so
    // HKEY_LOCAL_MACHINE (-2147483646) becomes the handle 0x80000002 and not a sign-extended
    // 64-bit pattern.
    return reinterpret_cast<win::HKEY>(static_cast<std::uintptr_t>(static_cast<std::uint32_t>(classKey_)));
}

void cRegistry::Machine(const std::string& sName) {
    // Names of two characters or fewer, "" included, select this computer. One that already starts
    // with `\\` is kept as it is, and any other gets the prefix: "PC1" becomes `\\PC1`.
    if (sName.size() <= 2) {
        machine_.clear();
    } else if (sName.rfind("\\\\", 0) == 0) {
        machine_ = sName;
    } else {
        machine_ = "\\\\" + sName;
    }
}

bool cRegistry::KeyExists() const {
    KeyGuard open;
    // Only whether the key opens with query access is tested. The guard closes it at once.
    return win::RegOpenKeyEx(Root(), sectionKey_.c_str(), 0, win::KEY_QUERY_VALUE, &open.key) == 0;
}

bool cRegistry::CreateKey() {
    KeyGuard open;
    std::string noClass;
    // Creates the key if it is missing and opens it if it exists. Both count as success.
    if (win::RegCreateKeyEx(Root(), sectionKey_.c_str(), 0, noClass.data(), win::REG_OPTION_NON_VOLATILE, kMaskValues,
                            nullptr, &open.key, nullptr) != 0) {
        // Cleared before raising, so the guard does not close a handle the failed call never set.
        open.key = nullptr;
        RaiseRegistry(kErrRegistry, "Failed to create registry Key: '" + sectionKey_);
    }
    return true;
}

bool cRegistry::DeleteKey() {
    // Deletes the key only when it has no sub-keys. The failure is logged and reported as false
    // rather than raised.
    const win::LONG rc = win::RegDeleteKey(Root(), sectionKey_.c_str());
    if (rc == 0) return true;
    // Logged under the deletion's own code, so that every failure leaves a line.
    vantrell::ReportError(win::RuntimeError(rc, kErrorSource, "Failed to delete registry key"), "DeleteKey",
                          "Failed to delete registry Key: '" + RootText() + "',Section: '" + sectionKey_);
    return false;
}

bool cRegistry::DeleteValue() {
    KeyGuard open;
    // Opening with kMaskValues rather than query access, because deleting a value needs write
    // rights on the key.
    if (win::RegOpenKeyEx(Root(), sectionKey_.c_str(), 0, kMaskValues, &open.key) != 0) {
        open.key = nullptr;
        RaiseRegistry(kErrRegistry,
                      "Failed to open key '" + RootText() + "',Section: '" + sectionKey_ + "' for delete access");
    }
    if (win::RegDeleteValue(open.key, valueKey_.c_str()) != 0) {
        RaiseRegistry(kErrRegistry, "Failed to delete registry Key: '" + RootText() + "',Section: '" + sectionKey_ +
                                        "',Key: '" + valueKey_);
    }
    return true;
}

RegVariant cRegistry::Value() {
    // No remote registry can be reached from here: as a failed connection.
    if (!machine_.empty()) return default_;
    KeyGuard open;
    if (win::RegOpenKeyEx(Root(), sectionKey_.c_str(), 0, win::KEY_QUERY_VALUE, &open.key) != 0) {
        open.key = nullptr;
        return default_;
    }
    win::DWORD type = 0;
    win::DWORD size = 0;
    // The first query, with no buffer, only learns the type and size. ERROR_MORE_DATA is accepted
    // as a size answer as well.
    const win::LONG rc = win::RegQueryValueEx(open.key, valueKey_.c_str(), nullptr, &type, nullptr, &size);
    if (rc != 0 && rc != static_cast<win::LONG>(win::ERROR_MORE_DATA)) return default_;
    // A value of size 0 skips the second query and keeps empty data, so an empty string reads as
    // "".
    std::vector<win::BYTE> data(size);
    win::DWORD read = size;
    // The second query can report fewer bytes than the first when the value shrank in between. The
    // resize below keeps the smaller count.
    if (size > 0 && win::RegQueryValueEx(open.key, valueKey_.c_str(), nullptr, &type, data.data(), &read) != 0)
        return default_;
    data.resize(std::min(read, size));
    // Remembered so that a later write of Value stores the same kind that was read.
    valueType_ = static_cast<win::LONG>(type);
    // Builds a little-endian number from up to four bytes. Bytes 01 02 gives 0x0201 = 513, and
    // missing bytes count as 0.
    auto dword = [&]() -> std::uint32_t {
        std::uint32_t bits = 0;
        for (size_t i = 0; i < data.size() && i < 4; ++i) bits |= static_cast<std::uint32_t>(data[i]) << (8 * i);
        return bits;
    };
    switch (type) {
        case win::REG_SZ:
        case win::REG_MULTI_SZ:
        case win::REG_EXPAND_SZ: {
            // REG_MULTI_SZ keeps the NULs between its strings. Only the final one is removed
            // below.
            std::string text(data.begin(), data.end());
            // The final NUL goes; data stored without one keeps its last character.
            if (!text.empty() && text.back() == '\0') text.pop_back();
            return type == win::REG_EXPAND_SZ ? ExpandEnvironmentText(text) : text;
        }
        case win::REG_DWORD:
            return static_cast<std::int32_t>(dword());
        case win::REG_DWORD_BIG_ENDIAN:
            // Stored bytes 00 00 01 02 give dword() = 0x02010000, which reversed is 0x00000102 =
            // 258.
            return static_cast<std::int32_t>(ReverseDwordBytes(dword()));
        default:
            // Every other type, REG_BINARY among them, is returned as its raw bytes.
            return data;
    }
}

void cRegistry::Value(const RegVariant& vValue) {
    // The message prefix is built once. `describe` adds the value's text only when a failure is
    // raised.
    const std::string setText = "Failed to set registry value Key: '" + RootText() + "',Section: '" + sectionKey_ +
                                "',Key: '" + valueKey_ + "' to value: '";
    auto describe = [&]() {
        std::string text;
        try {
            text = VariantText(vValue);
        } catch (const win::RuntimeError&) {
            // A byte vector has no text form, so the message shows "(binary)" instead of raising a
            // second error.
            text = "(binary)";
        }
        return setText + text + "'";
    };
    if (!machine_.empty()) {
        RaiseRegistry(kErrRegistry, describe() + ": the registry of " + machine_ +
                                        " cannot be reached, only this computer's registry is available");
    }
    KeyGuard open;
    std::string noClass;
    // The key is created when missing, so writing a value never needs CreateKey first.
    if (win::RegCreateKeyEx(Root(), sectionKey_.c_str(), 0, noClass.data(), win::REG_OPTION_NON_VOLATILE, kMaskValues,
                            nullptr, &open.key, nullptr) != 0) {
        open.key = nullptr;
        RaiseRegistry(kErrRegistry, describe());
    }
    win::LONG rc = 0;
    // Chosen by ValueType, not by which alternative `vValue` holds. The variant must match the
    // kind that ValueType selects.
    switch (valueType_) {
        case win::REG_SZ:
        case win::REG_EXPAND_SZ: {
            const std::string text = VariantText(vValue);
            // The written type follows the text itself, so a text with %...% is stored as
            // REG_EXPAND_SZ even when ValueType was REG_SZ. The size passed includes the
            // terminating NUL.
            const win::DWORD type = LooksExpandable(text) ? win::REG_EXPAND_SZ : win::REG_SZ;
            rc = win::RegSetValueEx(open.key, valueKey_.c_str(), 0, type, reinterpret_cast<const win::BYTE*>(text.c_str()),
                                    static_cast<win::DWORD>(text.size() + 1));
            break;
        }
        case win::REG_BINARY: {
            const auto* bytes = std::get_if<std::vector<win::BYTE>>(&vValue);
            if (bytes == nullptr) win::Raise(kErrRegistry, "", "");
            // An empty vector still passes a valid pointer, with length 0, so an empty binary
            // value is stored.
            const win::BYTE none = 0;
            rc = win::RegSetValueEx(open.key, valueKey_.c_str(), 0, win::REG_BINARY,
                                    bytes->empty() ? &none : bytes->data(), static_cast<win::DWORD>(bytes->size()));
            break;
        }
        case win::REG_DWORD:
        case win::REG_DWORD_BIG_ENDIAN: {
            std::int32_t number = 0;
            bool isNumber = true;
            // A 16-bit number is sign-extended: -1 becomes FF FF FF FF. The four bytes are copied
            // in the machine's order, under REG_DWORD for both DWORD kinds.
            if (const auto* n32 = std::get_if<std::int32_t>(&vValue)) number = *n32;
            else if (const auto* n16 = std::get_if<std::int16_t>(&vValue)) number = *n16;
            else isNumber = false;
            if (isNumber) {
                win::BYTE bytes[4];
                std::memcpy(bytes, &number, 4);
                rc = win::RegSetValueEx(open.key, valueKey_.c_str(), 0, win::REG_DWORD, bytes, 4);
            }
            break;
        }
        default:
            // Any other ValueType has no write path. The nonzero code makes the check below raise
            // kErrSetValue.
            rc = static_cast<win::LONG>(win::vbErrTypeMismatch);
            break;
    }
    // The key is closed before any raise and then cleared, so the guard does not close it a second
    // time.
    win::RegCloseKey(open.key);
    open.key = nullptr;
    if (rc != 0) RaiseRegistry(kErrSetValue, describe());
    // Recorded only after a successful write. A raise leaves the previous LastValue.
    lastValue_ = vValue;
}

bool cRegistry::EnumerateValues(std::vector<std::string>& names, win::LONG& count) {
    // Both outputs are reset first, so a key that cannot be opened or queried returns true with
    // count 0 and no names.
    count = 0;
    names.clear();
    KeyGuard open;
    if (win::RegOpenKeyEx(Root(), sectionKey_.c_str(), 0, win::KEY_QUERY_VALUE, &open.key) != 0) {
        open.key = nullptr;
        return true;
    }
    win::DWORD longest = 0;
    if (win::RegQueryInfoKey(open.key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &longest, nullptr,
                             nullptr, nullptr) != 0)
        return true;
    // RegQueryInfoKey gives the longest value name without its NUL. One extra character makes room
    // for the terminator.
    std::string buffer(longest + 1, '\0');
    for (win::DWORD index = 0;; ++index) {
        // Reset on every pass because RegEnumValue overwrites `size` with the length of the name
        // it returned.
        win::DWORD size = static_cast<win::DWORD>(buffer.size());
        // Stops at the first nonzero result, whether that is the end of the list or another error.
        // The names read so far are kept.
        if (win::RegEnumValue(open.key, index, buffer.data(), &size, nullptr, nullptr, nullptr, nullptr) != 0) break;
        if (names.empty()) names.emplace_back();  // element 0 unused: names count from 1
        // Three values leave `names` with four elements, element 0 blank, and `count` equal to 3.
        names.emplace_back(buffer.data(), std::min<size_t>(size, buffer.size()));
        ++count;
    }
    return true;
}

bool cRegistry::EnumerateSections(std::vector<std::string>& names, win::LONG& count) {
    count = 0;
    names.clear();
    KeyGuard open;
    try {
        if (win::RegOpenKeyEx(Root(), sectionKey_.c_str(), 0, win::KEY_ENUMERATE_SUB_KEYS, &open.key) != 0) {
            open.key = nullptr;
            return true;
        }
        // Key names are at most 255 characters; the store refuses longer ones.
        std::string buffer(win::MAX_KEY_NAME + 1, '\0');
        for (win::DWORD index = 0;; ++index) {
            // RegEnumKey writes a NUL-terminated name, so c_str() below cuts it at the terminator.
            if (win::RegEnumKey(open.key, index, buffer.data(), static_cast<win::DWORD>(buffer.size())) != 0) break;
            if (names.empty()) names.emplace_back();
            names.emplace_back(buffer.c_str());
            ++count;
        }
    } catch (const std::exception& error) {
        // An error inside is raised again as kErrEnumerateSections, keeping only the trapped
        // description.
        const win::RuntimeError trapped = vantrell::CurrentError(std::current_exception());
        RaiseRegistry(kErrEnumerateSections, trapped.Description);
    }
    return true;
}

void cRegistry::CreateEXEAssociation(const std::string& sExePath, const std::string& sClassName,
                                     const std::string& sClassDescription, const std::string& sFileExtension,
                                     const std::string& sOpenMenuText, bool bSupportPrint,
                                     const std::string& sPrintMenuText, bool bSupportNew,
                                     const std::string& sNewMenuText, bool bSupportInstall,
                                     const std::string& sInstallMenuText, win::LONG lDefaultIconIndex) {
    const std::string path = Quoted(sExePath);
    // Each entry is written as the key's unnamed default value, as a string.
    valueType_ = win::REG_SZ;
    valueKey_.clear();
    auto orDefault = [](const std::string& text, const std::string& fallback) { return text.empty() ? fallback : text; };
    // Every write goes to HKEY_CLASSES_ROOT and to HKEY_LOCAL_MACHINE\SOFTWARE\Classes. Afterwards
    // ClassKey is left at HKEY_LOCAL_MACHINE, with ValueType REG_SZ and ValueKey empty.
    const std::string shell = sClassName + "\\shell";
    WriteClassesValue("." + sFileExtension, sClassName);
    WriteClassesValue(sClassName, sClassDescription);
    WriteClassesValue(shell + "\\open", orDefault(sOpenMenuText, "&Open"));
    // For `C:\a.exe` this writes `"C:\a.exe" "%1"`. With a single '%' LooksExpandable is false, so
    // the command is stored as REG_SZ.
    WriteClassesValue(shell + "\\open\\command", path + " \"%1\"");
    if (bSupportPrint) {
        WriteClassesValue(shell + "\\print", orDefault(sPrintMenuText, "&Print"));
        WriteClassesValue(shell + "\\print\\command", path + " /p \"%1\"");
    }
    if (bSupportInstall) {
        WriteClassesValue(shell + "\\add", orDefault(sInstallMenuText, "&Install " + sFileExtension));
        WriteClassesValue(shell + "\\add\\command", path + " /a \"%1\"");
    }
    if (bSupportNew) {
        WriteClassesValue(shell + "\\new", orDefault(sNewMenuText, "&New"));
        WriteClassesValue(shell + "\\new\\command", path + " /n \"%1\"");
    }
    // A negative index, the default -1, writes no DefaultIcon. Index 0 writes `"C:\a.exe",0`.
    if (lDefaultIconIndex >= 0)
        WriteClassesValue(sClassName + "\\DefaultIcon", path + "," + std::to_string(lDefaultIconIndex));
}

void cRegistry::CreateAdditionalEXEAssociations(const std::string& sClassName, const std::vector<std::string>& vItems) {
    // Six items, for example, give two verbs. An empty list or a leftover item raises before
    // anything is written.
    if (vItems.empty() || vItems.size() % 3 != 0) {
        RaiseRegistry(kErrAssociationList,
                      "Invalid parameter list passed to CreateAdditionalEXEAssociations - expected Name/Text/Command");
    }
    const std::string section = sectionKey_;
    sectionKey_ = sClassName;
    // The class key is checked under the current ClassKey. SectionKey is restored before a
    // possible raise.
    const bool defined = KeyExists();
    sectionKey_ = section;
    if (!defined) RaiseRegistry(kErrAssociationClass, "Error - attempt to create additional associations before class defined.");
    // The `i + 2` bound keeps the three indexes in range even though the size was checked above.
    for (size_t i = 0; i + 2 < vItems.size(); i += 3) {
        valueType_ = win::REG_SZ;
        valueKey_.clear();
        const std::string verb = sClassName + "\\shell\\" + vItems[i];
        // Failures inside are passed over, as the association is best effort.
        try {
            // The two writes are tried apart, so a failed menu text still lets the command be
            // written.
            WriteClassesValue(verb, vItems[i + 1]);
        } catch (const std::exception&) {
        }
        try {
            WriteClassesValue(verb + "\\command", vItems[i + 2]);
        } catch (const std::exception&) {
        }
    }
}

RegVariant cRegistry::ValueEx(win::LONG lClassKey, const std::string& sSectionKey, const std::string& sValueKey,
                              win::LONG lValueType, const RegVariant& vDefault) {
    // The five fields stay set after the call, so plain Value and the other properties use them
    // afterwards.
    classKey_ = lClassKey;
    sectionKey_ = sSectionKey;
    valueKey_ = sValueKey;
    valueType_ = lValueType;
    default_ = vDefault;
    return Value();
}

void cRegistry::ValueEx(win::LONG lClassKey, const std::string& sSectionKey, const std::string& sValueKey,
                        win::LONG lValueType, const RegVariant& vDefault, const RegVariant& vValue) {
    classKey_ = lClassKey;
    sectionKey_ = sSectionKey;
    valueKey_ = sValueKey;
    valueType_ = lValueType;
    default_ = vDefault;
    const auto* text = std::get_if<std::string>(&vValue);
    // An empty string written as REG_SZ stores the default instead. ("", "x") writes "x".
    if (lValueType == static_cast<win::LONG>(win::REG_SZ) && text != nullptr && text->empty()) {
        Value(vDefault);
    } else {
        Value(vValue);
    }
}

void cRegistry::WriteClassesValue(const std::string& sSection, const std::string& sText) {
    // SectionKey is restored on success and on error, but ClassKey is not. After any call it is
    // left at HKEY_LOCAL_MACHINE.
    const std::string section = sectionKey_;
    classKey_ = HKEY_CLASSES_ROOT;
    sectionKey_ = sSection;
    try {
        Value(RegVariant(sText));
        // The second write goes to the same path under SOFTWARE\Classes of the local machine. A
        // failure in the first write skips it.
        classKey_ = HKEY_LOCAL_MACHINE;
        sectionKey_ = "SOFTWARE\\Classes\\" + sSection;
        Value(RegVariant(sText));
    } catch (...) {
        sectionKey_ = section;
        throw;
    }
    sectionKey_ = section;
}

std::uint32_t cRegistry::ReverseDwordBytes(std::uint32_t lValue) {
    // Swaps the byte order: 0x11223344 becomes 0x44332211. Applying it twice gives the input back.
    return ((lValue & 0xFFu) << 24) | ((lValue & 0xFF00u) << 8) | ((lValue >> 8) & 0xFF00u) | (lValue >> 24);
}

std::string cRegistry::ExpandEnvironmentText(const std::string& sText) {
    // Called without a buffer, it returns the size needed, NUL included. 0 means failure, and the
    // text is then returned unexpanded.
    const win::DWORD needed = win::ExpandEnvironmentStrings(sText.c_str(), nullptr, 0);
    if (needed == 0) return sText;
    std::string buffer(needed, '\0');
    const win::DWORD written = win::ExpandEnvironmentStrings(sText.c_str(), buffer.data(), needed);
    // A count larger than the buffer means the expansion grew between the two calls. The original
    // text is returned then too.
    if (written == 0 || written > needed) return sText;
    // The count includes the NUL, which is removed here.
    buffer.resize(written - 1);
    return buffer;
}
