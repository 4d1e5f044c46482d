#pragma once
// How one found item of a threat is removed and how it goes into a quarantine archive, by the
// location kind of its definitions field.
#include <string>

#include "common/RemovalGuard.h"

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

// The guard the engine's removals answer to: the program's folder and the Engine's registration.
RemovalGuard ProductRemovalGuard();

// Refused: what `guard` refuses, so the engine is never asked and nothing is backed up for it.
RemovalStep RemovalStepOf(const std::string& sKind, const std::string& sItem, RemovalGuard& guard);
BackupStep BackupStepOf(const std::string& sKind, const std::string& sItem);

}  // namespace vantrell::scan
