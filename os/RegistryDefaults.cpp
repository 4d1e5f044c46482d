#include "os/MachineSetup.h"

namespace win {

void SeedRegistryDefaults(const Machine&) {}

}  // namespace win
