#pragma once
// The MD5 digest of a file, as the scanners compare it with the definitions: 32 lower-case
// hexadecimal digits.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace vantrell {

// The digest of the file at a Windows path of the current machine; empty for a file that cannot
// be read (missing, a folder, no permission, outside the machine, a link).
std::string MDFile(std::string_view windowsPath);

// A digest fed with the bytes as they are read, so a caller reads each file once, through its own
// open handle.
class Md5Digest {
public:
    Md5Digest();
    ~Md5Digest();
    Md5Digest(const Md5Digest&) = delete;
    Md5Digest& operator=(const Md5Digest&) = delete;
    // False once anything failed; the digest is then empty.
    bool Update(const void* bytes, std::size_t count);
    // 32 lower-case hexadecimal digits; empty after a failure. Starts a new digest.
    std::string Final();

private:
    struct Context;
    std::unique_ptr<Context> context_;
    bool failed_ = false;
};

}  // namespace vantrell
