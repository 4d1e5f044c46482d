#pragma once
// The backup kit's selection, backup job and restore job. Job options can be set by name, as a
// caller holding only the job object does ("ReplaceExisting" = True); names ignore case.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vantrell::backupkit {

// The path that selects everything in an archive (files or registry keys).
inline constexpr char kSelectAll[] = "*";

// What a job works on: files (a file, or a folder with or without what lies below it) and
// registry keys (each with its values and sub-keys).
class Selection {
public:
    struct FileItem {
        std::string path;
        bool recurse = true;
    };

    void AddFiles(std::string path, bool recurse);
    void AddRegistryKey(std::string keyPath);
    void Clear();

    const std::vector<FileItem>& Files() const { return files_; }
    const std::vector<std::string>& RegistryKeys() const { return keys_; }

    // On a restore: whether an archived file or key is selected. A folder item selects the files
    // directly in it, or with `recurse` everything below it; "*" selects all.
    bool SelectsFile(std::string_view windowsPath) const;
    bool SelectsRegistryKey(std::string_view keyPath) const;

private:
    std::vector<FileItem> files_;
    std::vector<std::string> keys_;
};

using OptionValue = std::variant<bool, long, std::string>;

// Options held by name, each with a fixed type and a default.
class JobOptions {
public:
    struct Option {
        std::string name;
        OptionValue value;
    };
    explicit JobOptions(std::vector<Option> defaults) : options_(std::move(defaults)) {}

    // False for an unknown name or a value of another type (a number for a Boolean option is
    // taken as that Boolean, as scripting callers pass it).
    bool Set(std::string_view name, const OptionValue& value);
    std::optional<OptionValue> Get(std::string_view name) const;

protected:
    bool Flag(std::string_view name) const;
    long Number(std::string_view name) const;
    std::string Text(std::string_view name) const;

private:
    Option* Find(std::string_view name);
    const Option* Find(std::string_view name) const;
    std::vector<Option> options_;
};

// Options: "ArchiveFolder" (text, a Windows folder), "ArchiveName" (text), "CompressionLevel"
// (number 0-9, default 6), "Password" (text), "FailOnMissingItem" (Boolean, default False: a
// selected item that does not exist is left out and reported; True: the backup fails),
// "SplitSize" (number; only 0, one archive, is supported).
class BackupJob : public JobOptions {
public:
    BackupJob();
    Selection selection;

    std::string ArchiveFolder() const { return Text("ArchiveFolder"); }
    std::string ArchiveName() const { return Text("ArchiveName"); }
    long CompressionLevel() const { return Number("CompressionLevel"); }
    std::string Password() const { return Text("Password"); }
    bool FailOnMissingItem() const { return Flag("FailOnMissingItem"); }
    long SplitSize() const { return Number("SplitSize"); }
};

// Options: "ArchiveName" (text), "Password" (text), "DestinationFolder" (text, default empty:
// everything goes back where it came from; a Windows folder: files go below it, under their
// drive letter and path), "ReplaceExisting" (Boolean, default False: an existing file or key is
// skipped; True: the replacing events ask, and replace unless told to skip), "RecreateFolders"
// (Boolean, default False: a file whose folder is gone is skipped), "RestoreAttributes" (Boolean,
// default False: restored files get normal attributes and the current time).
class RestoreJob : public JobOptions {
public:
    RestoreJob();
    Selection selection;

    std::string ArchiveName() const { return Text("ArchiveName"); }
    std::string Password() const { return Text("Password"); }
    std::string DestinationFolder() const { return Text("DestinationFolder"); }
    bool ReplaceExisting() const { return Flag("ReplaceExisting"); }
    bool RecreateFolders() const { return Flag("RecreateFolders"); }
    bool RestoreAttributes() const { return Flag("RestoreAttributes"); }
};

}  // namespace vantrell::backupkit
