#pragma once
// Creating a new machine: the folder tree of drive C:, the machine's settings and its registry.
#include <filesystem>

#include "os/machine/Machine.h"
#include "os/registry/RegFile.h"

namespace win {

// Creates a machine in `folder` (which may exist but must not hold a machine yet).
// Throws std::runtime_error on failure.
void InitMachine(const std::filesystem::path& folder, const MachineOptions& options);

// What Windows has in its registry when the product first runs on `machine`: every key a new
// machine's registry is given, with its values (RegistryDefaults.cpp). The removal's guard reads
// the system's own keys from it.
RegFileContent RegistryDefaults(const Machine& machine);
// Fills a new machine's registry with it.
void SeedRegistryDefaults(const Machine& machine);

}  // namespace win
