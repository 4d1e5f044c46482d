#pragma once
// Small registry steps that tests build their machine's registry with; each fails the test when
// the registry refuses it.
#include <string>
#include <vector>

#include "os/registry/Registry.h"
#include "tests/support/TestMachine.h"

namespace vantrell::test {

void MakeKey(const std::string& keyPath);
// Makes a key straight in the machine's registry database, as older versions let a key be made
// whatever its depth: how a registry that predates the limits looks.
void MakeKeyBeyondLimits(const std::string& keyPath);
// Creates the key when needed.
void PutValue(const std::string& keyPath, const std::string& name, win::DWORD type, const std::vector<win::BYTE>& data);
// A REG_SZ value, its terminating NUL stored.
void PutText(const std::string& keyPath, const std::string& name, const std::string& text);
void DeleteValue(const std::string& keyPath, const std::string& name);
bool KeyThere(const std::string& keyPath);
bool ValueThere(const std::string& keyPath, const std::string& name);
// A value as "TYPE:bytes" (the type's number, then its data as stored); "<no key>" or "<no value>".
std::string TypedValueText(const std::string& keyPath, const std::string& name);
// A key and everything below it as registry file text; "<missing>" when it cannot be read.
std::string ExportKey(const std::string& keyPath);
// Removes a key and everything below it.
void DeleteKeyTree(const std::string& keyPath);
// `count` class ids under HKEY_CLASSES_ROOT\CLSID, {00000000-0000-0000-0000-000000000000} upwards,
// each with the default value "Class": a registry as large as a real machine's, in one import.
void MakeClassIds(int count);

// A value of the user's General Settings; a null `text` removes it.
void SetSetting(const char* name, const char* text);

// The engine's logs switched on, written to `folder` (made here) of the test's machine.
void TurnOnLogs(const TestMachine& m, const char* folder = "C:\\Logs");

}  // namespace vantrell::test
