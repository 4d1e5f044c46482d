#pragma once
// What the removal wrote and how often it yielded, seen through link-time wrappers; deletions can
// be made to fail for one path, and something can be done right before the host deletes a file.
#include <functional>
#include <string>
#include <vector>

namespace vantrell::test {

struct FileCallLog {
    // Bytes of every WriteFile call, in order.
    std::vector<unsigned> writes;
    unsigned yields = 0;
    // DeleteFile or DeleteFileAsNamed of this Windows path (any case) fails with ERROR_ACCESS_DENIED.
    std::string failDeleteOf;
    // Called with the last name of what the host is about to unlink, by path or in a folder.
    std::function<void(const std::string& name)> beforeUnlink;

    void Clear() {
        writes.clear();
        yields = 0;
        failDeleteOf.clear();
        beforeUnlink = nullptr;
    }
};

FileCallLog& FileCalls();

}  // namespace vantrell::test
