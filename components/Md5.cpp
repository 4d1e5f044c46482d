/*
 * Streams a host file through Md5Digest in 64 KiB reads and returns its digest. It returns an
 * empty string when a link stands at the path, the file is not a regular file, or opening, reading
 * or updating fails.
 */
#include "components/Md5.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "os/road/FileDescriptor.h"

namespace vantrell {

std::string Md5OfHostFile(const std::filesystem::path& hostPath) {
    // A link is not followed here either.
    win::FileDescriptor file(open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (file.Get() < 0) return {};
    struct stat info {};
    if (fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return {};

    Md5Digest digest;
    unsigned char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = read(file.Get(), buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0) {
            // A read interrupted by a signal is retried instead of failing the digest.
            if (errno == EINTR) continue;
            return {};
        }
        if (!digest.Update(buffer, static_cast<std::size_t>(got))) return {};
    }
    return digest.Final();
}

}  // namespace vantrell
