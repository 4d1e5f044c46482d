#include "common/Md5.h"

#include <openssl/evp.h>

#include <memory>
#include <vector>

#include "common/modFileFolderInfo.h"
#include "os/files/FileHandles.h"
#include "os/processes/KernelObject.h"

namespace vantrell {

namespace {

// Fetched once: naming the algorithm at every start looks it up again, which costs more than
// digesting a small file.
const EVP_MD* Md5Algorithm() {
    static EVP_MD* const md = EVP_MD_fetch(nullptr, "MD5", nullptr);
    return md != nullptr ? md : EVP_md5();
}

}  // namespace

// Read through the machine's own file calls, so a link (to a file outside the machine or not)
// is never followed.
std::string MDFile(std::string_view windowsPath) {
    const std::string path(windowsPath);
    const win::HANDLE file = win::CreateFile(path.c_str(), win::GENERIC_READ,
                                             win::FILE_SHARE_READ | win::FILE_SHARE_WRITE, nullptr,
                                             win::OPEN_EXISTING, 0, nullptr);
    if (file == win::INVALID_HANDLE_VALUE) return {};
    Md5Digest digest;
    std::vector<unsigned char> buffer(256 * 1024);
    bool ok = true;
    for (;;) {
        win::DWORD got = 0;
        ok = win::ReadFile(file, buffer.data(), static_cast<win::DWORD>(buffer.size()), &got, nullptr) &&
             digest.Update(buffer.data(), got);
        if (!ok || got == 0) break;
    }
    win::CloseHandle(file);
    std::string text = digest.Final();
    return ok ? text : std::string();
}

struct Md5Digest::Context {
    struct Free {
        void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
    };
    std::unique_ptr<EVP_MD_CTX, Free> ctx{EVP_MD_CTX_new()};
};

Md5Digest::Md5Digest() : context_(std::make_unique<Context>()) {
    failed_ = !context_->ctx || EVP_DigestInit_ex(context_->ctx.get(), Md5Algorithm(), nullptr) != 1;
}

Md5Digest::~Md5Digest() = default;

bool Md5Digest::Update(const void* bytes, std::size_t count) {
    if (!failed_ && EVP_DigestUpdate(context_->ctx.get(), bytes, count) != 1) failed_ = true;
    return !failed_;
}

std::string Md5Digest::Final() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    const bool ok = !failed_ && EVP_DigestFinal_ex(context_->ctx.get(), digest, &length) == 1;
    failed_ = !context_->ctx || EVP_DigestInit_ex(context_->ctx.get(), Md5Algorithm(), nullptr) != 1;
    if (!ok) return {};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * length);
    for (unsigned int i = 0; i < length; ++i) {
        text.push_back(kHex[digest[i] >> 4]);
        text.push_back(kHex[digest[i] & 0x0F]);
    }
    return text;
}

}  // namespace vantrell

namespace modFileFolder {

// Here rather than with the other file routines: only this unit reaches OpenSSL.
std::string GetFileMd5(const std::string& sFileName) { return vantrell::MDFile(sFileName); }

}  // namespace modFileFolder
