#pragma once
// Large blocks filled in one go (a file read whole, tables reserved for a whole load): each page of
// 4 KB first written is a fault of its own, and a load of megabytes spends most of its time in
// them. Such a block is asked for pages of 2 MB, where the host has them.
#include <cstddef>

namespace win {

// Asks for large pages over the whole 2 MB spans inside [data, data + size); smaller blocks are
// left as they are. Nothing is committed that is not written.
void AdviseLargeBlock(void* data, std::size_t size) noexcept;

}  // namespace win
