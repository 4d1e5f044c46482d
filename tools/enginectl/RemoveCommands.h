#pragma once
// enginectl's removal verbs: one RemoveEngine call each, its result printed.
#include <optional>
#include <string>
#include <vector>

// Whether `command` is a removal verb.
bool IsRemoveCommand(const std::string& command);
// Runs the verb; nothing when its arguments do not fit (the caller prints the usage).
std::optional<int> RunRemoveCommand(const std::string& command, const std::vector<std::string>& args);
// The usage lines of the removal verbs.
const char* RemoveUsage();
