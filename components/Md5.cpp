#include "components/Md5.h"

#include <openssl/evp.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "os/FileDescriptor.h"
#include "os/FileHandles.h"
#include "os/KernelObject.h"

namespace vantrell {

namespace {

struct DigestContextFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

// Lower-case hexadecimal digits of a finished digest; empty when it cannot be finished.
std::string HexDigest(EVP_MD_CTX* ctx) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx, digest, &length) != 1) return {};

    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * length);
    for (unsigned int i = 0; i < length; ++i) {
        text.push_back(kHex[digest[i] >> 4]);
        text.push_back(kHex[digest[i] & 0x0F]);
    }
    return text;
}

using DigestContext = std::unique_ptr<EVP_MD_CTX, DigestContextFree>;

}  // namespace

// Read through the machine's own file calls, so a link (to a file outside the machine or not)
// is never followed.
std::string MDFile(std::string_view windowsPath) {
    const std::string path(windowsPath);
    const win::HANDLE file = win::CreateFile(path.c_str(), win::GENERIC_READ,
                                             win::FILE_SHARE_READ | win::FILE_SHARE_WRITE, nullptr,
                                             win::OPEN_EXISTING, 0, nullptr);
    if (file == win::INVALID_HANDLE_VALUE) return {};
    DigestContext ctx(EVP_MD_CTX_new());
    bool ok = ctx && EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) == 1;
    std::vector<unsigned char> buffer(256 * 1024);
    while (ok) {
        win::DWORD got = 0;
        ok = win::ReadFile(file, buffer.data(), static_cast<win::DWORD>(buffer.size()), &got, nullptr) &&
             EVP_DigestUpdate(ctx.get(), buffer.data(), got) == 1;
        if (got == 0) break;
    }
    win::CloseHandle(file);
    return ok ? HexDigest(ctx.get()) : std::string();
}

std::string Md5OfHostFile(const std::filesystem::path& hostPath) {
    // A link is not followed here either.
    win::FileDescriptor file(open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (file.Get() < 0) return {};
    struct stat info {};
    if (fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return {};

    DigestContext ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1) return {};
    unsigned char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = read(file.Get(), buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            return {};
        }
        if (EVP_DigestUpdate(ctx.get(), buffer, static_cast<std::size_t>(got)) != 1) return {};
    }
    return HexDigest(ctx.get());
}

}  // namespace vantrell
