#pragma once
// enginectl's backup verbs: one BackupEngine run each, every call's result printed.
#include <optional>
#include <string>
#include <vector>

// Whether `command` is a backup verb.
bool IsBackupCommand(const std::string& command);
// Runs the verb; nothing when its arguments do not fit (the caller prints the usage).
std::optional<int> RunBackupCommand(const std::string& command, const std::vector<std::string>& args);
// The usage lines of the backup verbs.
const char* BackupUsage();
