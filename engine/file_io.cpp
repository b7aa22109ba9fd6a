// SPDX-License-Identifier: MIT
#include "engine/file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace engine {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kPiece = 64 * 1024;

std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

}  // namespace

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
}

int FileDescriptor::close() {
    int err = 0;
    if (fd_ >= 0 && ::close(fd_) != 0) err = errno;
    fd_ = -1;
    return err;
}

fs::path stagedPathFor(const fs::path& path) {
    fs::path staged = path;
    staged += ".part";
    return staged;
}

std::string writeFileReplacing(const fs::path& path, const std::vector<std::uint8_t>& bytes,
                               const FileWriteHook& hook) {
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const fs::path staged = stagedPathFor(path);
    auto dropStaged = [&] {
        std::error_code ignored;
        fs::remove(staged, ignored);
    };
    auto failed = [&](const std::string& step, const std::string& why) {
        dropStaged();
        return "cannot write " + quoted(path) + ": " + step + " failed (" + why + ")";
    };

    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return failed("creating the folder " + quoted(folder), ec.message());

    // The staged copy is always a file of our own making: never opened through a link
    // planted under its name (that would write over the link's target), and a leftover
    // of a crash is removed (the link itself, never what it points at) before a fresh one.
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int raw = ::open(staged.c_str(), flags, 0644);
    if (raw < 0 && errno == EEXIST && ::unlink(staged.c_str()) == 0) raw = ::open(staged.c_str(), flags, 0644);
    FileDescriptor fd(raw);
    if (!fd.valid()) return failed("creating " + quoted(staged), std::strerror(errno));
    std::size_t written = 0;
    for (;;) {
        if (hook && !hook(written)) return failed("writing", "no space left after " + std::to_string(written) + " bytes");
        if (written == bytes.size()) break;
        const std::size_t piece = std::min(kPiece, bytes.size() - written);
        const ssize_t n = ::write(fd.get(), bytes.data() + written, piece);
        if (n < 0) {
            if (errno == EINTR) continue;
            return failed("writing", std::strerror(errno));
        }
        written += static_cast<std::size_t>(n);
    }
    if (::fsync(fd.get()) != 0) return failed("flushing", std::strerror(errno));
    if (int err = fd.close(); err != 0) return failed("closing", std::strerror(err));
    if (::rename(staged.c_str(), path.c_str()) != 0) return failed("replacing the old file", std::strerror(errno));
    return {};
}

}  // namespace engine
