/*
 * Asks glibc's malloc_trim to return free heap pages to the system.
 */
#include "os/processes/FreedMemory.h"

#include <malloc.h>

namespace win {

void GiveBackFreedMemory() noexcept { malloc_trim(0); }

}  // namespace win
