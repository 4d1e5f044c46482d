#pragma once
// Counts the calling thread's yields to the message loop and records its registry deletions in
// order, through the linker's wrap of the platform calls.
#include <string>
#include <vector>

namespace vantrell::test {

int YieldCount();
void ResetYieldCount();

// "value NAME" and "key SUBKEY" in call order, successful or not; cleared by ResetDeletions.
const std::vector<std::string>& Deletions();
void ResetDeletions();

}  // namespace vantrell::test
