#pragma once
// How one found item of a threat is removed and how it goes into a quarantine archive, by the
// location kind of its definitions field.
#include <string>

namespace vantrell::scan {

struct RemovalStep {
    enum Op { None, File, Folder, Key, Value, HostsLine, NotHandled, Refused } op = None;
    std::string path;  // file, folder or key
    std::string name;  // value name; the line of a hosts entry
    std::string caption;
    bool pump = false;
    bool operator==(const RemovalStep&) const = default;
};

struct BackupStep {
    enum Op { None, FileFolder, Key, KeyValue } op = None;
    std::string path;
    std::string name;
    std::string caption;
    bool operator==(const BackupStep&) const = default;
};

RemovalStep RemovalStepOf(const std::string& sKind, const std::string& sItem);
BackupStep BackupStepOf(const std::string& sKind, const std::string& sItem);

}  // namespace vantrell::scan
