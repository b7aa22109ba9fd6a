// SPDX-License-Identifier: MIT
#pragma once
// Whole-file writes that never leave a half-written file under the real name: the
// bytes go to a file beside it, are flushed to the disk, and only then replace it.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace engine {

// Owns one open descriptor and closes it on every way out.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor();
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // 0 or an errno: a close is where a lost write may first be reported.
    int close();

private:
    int fd_;
};

// Consulted before each piece of the staged file is written, with the bytes already
// written, and once more when all are in; false stops there as a full disk would.
using FileWriteHook = std::function<bool(std::size_t bytesWritten)>;

// Writes `bytes` to `path`, creating its folder when missing. Returns an empty string
// on success, else one line saying what failed (the old file, if any, is untouched and
// the staged copy removed).
std::string writeFileReplacing(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes,
                               const FileWriteHook& hook = {});

// Where a write to `path` is staged.
std::filesystem::path stagedPathFor(const std::filesystem::path& path);

}  // namespace engine
