#include "program/tools/ActiveXSource.h"

#include "common/FileVersionInfo.h"
#include "common/modFileFolderInfo.h"
#include "os/Environment.h"
#include "os/FileSystemObject.h"
#include "program/tools/ReadOnlyRegistry.h"

namespace modTools {

namespace {

constexpr char kClsidRoot[] = "HKEY_CLASSES_ROOT\\CLSID\\";

// The registration of one class as the table of statuses gives it; `info.CLSID` is set.
void FillRegistration(ACTIVEX_INFO& info) {
    const std::string key = kClsidRoot + info.CLSID;
    if (!KeyExists(key)) {
        info.Status = "ERROR";
        info.Description = "Module is not Registred";
        return;
    }
    info.Path = ReadValue(key + "\\InprocServer32", "").value_or("");
    if (info.Path.empty()) {
        info.Status = "ERROR";
        info.Description = KeyExists(key + "\\InprocServer32") ? "Module Path is not found(UnClean Removal)"
                                                                : "Module is not correctly registred";
        return;
    }
    const std::string file = win::ExpandEnvironmentText(info.Path);
    win::FileSystemObject fso;
    if (!fso.FileExists(file)) {
        info.Status = "ERROR";
        info.Description = "Module is not found(UnClean Removal)";
        return;
    }
    info.Status = "Enabled";
    vantrell::FILE_VERSION_INFO version;
    modFileFolder::GetFileInformation(file, version);
    info.Description = version.FileDescription;
    info.Version = version.FileVersion;
}

class RegistryActiveXSource final : public ActiveXSource {
public:
    std::vector<ACTIVEX_INFO> LoadRegActiveX(const std::string& sListKey, int iListMode) override {
        std::vector<ACTIVEX_INFO> records;
        std::vector<std::string> names;
        if (iListMode == 0) {
            names = SubKeyNames(sListKey);
        } else {
            for (const auto& [name, data] : KeyValues(sListKey)) names.push_back(name);
        }
        for (const std::string& c : names) {
            ACTIVEX_INFO info;
            if (iListMode == 0) {
                info.Name = ReadValue(sListKey + "\\" + c, "").value_or("");
                if (info.Name.empty()) info.Name = "No Name";
            } else {
                info.Name = ReadValue(kClsidRoot + c, "").value_or("");
            }
            info.CLSID = c;
            FillRegistration(info);
            records.push_back(std::move(info));
        }
        return records;
    }

    ACTIVEX_INFO GetCLSIDlnfo(const std::string& sClassId) override {
        ACTIVEX_INFO info;
        info.CLSID = sClassId;
        FillRegistration(info);
        return info;
    }
};

ActiveXSource* g_reader = nullptr;

}  // namespace

ActiveXSource& ActiveXReader() {
    static RegistryActiveXSource registry;
    return g_reader != nullptr ? *g_reader : registry;
}

void SetActiveXReader(ActiveXSource* reader) { g_reader = reader; }

}  // namespace modTools
