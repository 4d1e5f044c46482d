#pragma once
// Memory a thread freed stays the process's until its heap gives it back: a heap that grew on one
// thread and emptied on another keeps its pages, and they count against a later peak.

namespace win {

// Gives the pages of every heap that hold nothing back to the system. Costs a walk of the heaps'
// free lists: for the moment a large working set has just been let go, not for every free.
void GiveBackFreedMemory() noexcept;

}  // namespace win
