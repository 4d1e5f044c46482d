/*
 * Matches archived paths against a selection and keeps job options as a small list searched by
 * name. Selection only stores the items it is given; its matching normalizes each file item on
 * every call, compares case-insensitively, and uses Below to decide whether a path lies in a
 * folder. JobOptions finds an option by a linear search that ignores case, and Set never changes
 * an option's type from its default, except that a number may set a Boolean. BackupJob and
 * RestoreJob only supply those defaults, which their typed getters then read.
 */
#include "components/BackupKitJobs.h"

#include "os/machine/Paths.h"
#include "os/types/Text.h"

namespace vantrell::backupkit {

namespace {

// A folder item selects `path` when the path lies below it: directly, or at any depth with
// `recurse`.
bool Below(std::string_view folder, std::string_view path, bool recurse) {
    // For folder "C:\A": "C:\A\b" is below it (a backslash follows the folder and none comes
    // after, so even without recurse), "C:\AB" fails the separator test, and "C:\A\b\c" needs
    // recurse. The size test rules out the folder itself and the folder plus a lone backslash.
    if (folder.empty() || path.size() <= folder.size() + 1) return false;
    if (!win::StartsWithNoCase(path, folder) || path[folder.size()] != '\\') return false;
    return recurse || path.find('\\', folder.size() + 1) == std::string_view::npos;
}

std::string Normalized(std::string_view windowsPath) {
    const auto normal = win::NormalizeWindowsPath(windowsPath);
    // Text that does not normalize is compared as written instead of being dropped.
    return normal ? *normal : std::string(windowsPath);
}

}  // namespace

void Selection::AddFiles(std::string path, bool recurse) { files_.push_back({std::move(path), recurse}); }

void Selection::AddRegistryKey(std::string keyPath) { keys_.push_back(std::move(keyPath)); }

void Selection::Clear() {
    files_.clear();
    keys_.clear();
}

bool Selection::SelectsFile(std::string_view windowsPath) const {
    for (const FileItem& item : files_) {
        // A "*" anywhere in the list selects everything, whatever the other items say.
        if (item.path == kSelectAll) return true;
        const std::string path = Normalized(item.path);
        if (win::EqualsNoCase(path, windowsPath) || Below(path, windowsPath, item.recurse)) return true;
    }
    return false;
}

bool Selection::SelectsRegistryKey(std::string_view keyPath) const {
    for (const std::string& key : keys_) {
        if (key == kSelectAll) return true;
        std::string k = key;
        while (!k.empty() && k.back() == '\\') k.pop_back();
        if (win::EqualsNoCase(k, keyPath) || Below(k, keyPath, true)) return true;
    }
    return false;
}

JobOptions::Option* JobOptions::Find(std::string_view name) {
    for (Option& o : options_)
        if (win::EqualsNoCase(o.name, name)) return &o;
    return nullptr;
}

const JobOptions::Option* JobOptions::Find(std::string_view name) const {
    for (const Option& o : options_)
        if (win::EqualsNoCase(o.name, name)) return &o;
    return nullptr;
}

bool JobOptions::Set(std::string_view name, const OptionValue& value) {
    Option* o = Find(name);
    if (o == nullptr) return false;
    // The same alternative index means the same type. A number given for a Boolean becomes true
    // when nonzero (2 gives true), and any other mismatch, such as text for a number, leaves the
    // option unchanged and returns false.
    if (o->value.index() == value.index()) {
        o->value = value;
        return true;
    }
    if (std::holds_alternative<bool>(o->value) && std::holds_alternative<long>(value)) {
        o->value = std::get<long>(value) != 0;
        return true;
    }
    return false;
}

std::optional<OptionValue> JobOptions::Get(std::string_view name) const {
    const Option* o = Find(name);
    if (o == nullptr) return std::nullopt;
    return o->value;
}

// These dereference Find's result and read the stored type directly, so they rely on names from
// the constructor's defaults, whose types Set never changes.
bool JobOptions::Flag(std::string_view name) const { return std::get<bool>(Find(name)->value); }
long JobOptions::Number(std::string_view name) const { return std::get<long>(Find(name)->value); }
std::string JobOptions::Text(std::string_view name) const { return std::get<std::string>(Find(name)->value); }

// The L suffixes store these defaults as the variant's long alternative, the type that Number
// reads.
BackupJob::BackupJob()
    : JobOptions({{"ArchiveFolder", std::string()},
                  {"ArchiveName", std::string()},
                  {"CompressionLevel", 6L},
                  {"Password", std::string()},
                  {"FailOnMissingItem", false},
                  {"SplitSize", 0L}}) {}

RestoreJob::RestoreJob()
    : JobOptions({{"ArchiveName", std::string()},
                  {"Password", std::string()},
                  {"DestinationFolder", std::string()},
                  {"ReplaceExisting", false},
                  {"RecreateFolders", false},
                  {"RestoreAttributes", false}}) {}

}  // namespace vantrell::backupkit
