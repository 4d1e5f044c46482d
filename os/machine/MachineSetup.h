#pragma once
// Creating a new machine: the folder tree of drive C:, the machine's settings and its registry.
#include <filesystem>

#include "os/machine/Machine.h"

namespace win {

// Creates a machine in `folder` (which may exist but must not hold a machine yet).
// Throws std::runtime_error on failure.
void InitMachine(const std::filesystem::path& folder, const MachineOptions& options);

// Fills a new machine's registry with what Windows would have (RegistryDefaults.cpp).
void SeedRegistryDefaults(const Machine& machine);

}  // namespace win
