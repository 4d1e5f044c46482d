#pragma once
// What the removal wrote and how often it yielded, seen through link-time wrappers; deletions can
// be made to fail for one path.
#include <string>
#include <vector>

namespace vantrell::test {

struct FileCallLog {
    // Bytes of every WriteFile call, in order.
    std::vector<unsigned> writes;
    unsigned yields = 0;
    // DeleteFile of this Windows path (any case) fails with ERROR_ACCESS_DENIED.
    std::string failDeleteOf;

    void Clear() {
        writes.clear();
        yields = 0;
        failDeleteOf.clear();
    }
};

FileCallLog& FileCalls();

}  // namespace vantrell::test
