// SPDX-License-Identifier: MIT
#include "engine/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace engine {

namespace fs = std::filesystem;

namespace {

// Names passed over (taken by a leftover or something planted) before a unique write
// gives up.
constexpr int kUniqueTries = 100;

std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

std::string uniquePrefix(const fs::path& path) { return path.filename().string() + ".tmp"; }

// Unique staged names are "<file>.tmp.<pid>.<n>": n counts this process's writes, so
// no two writers of the process (threads, engines) and no two processes share one.
// The one counter of the process is the one piece of state the writer keeps.
std::atomic<unsigned long> g_uniqueSerial{0};

void syncFolder(const fs::path& folder) {
    // Some file systems refuse to sync a folder; the file is already complete then,
    // so that is no failure.
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.valid()) ::fsync(dir.get());
}

// Into something that is not a plain file (a device, a pipe), as a shell's ">" would:
// there is nothing to stage and nothing that a failure could be allowed to remove.
StagedResult writeInto(const fs::path& path, std::string_view bytes, StagedResult result, std::size_t piece) {
    auto failed = [&](int err) {
        result.step = "writing into " + quoted(path);
        result.why = std::strerror(err);
        return result;
    };
    FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) return failed(errno);
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd.get(), bytes.data() + written, std::min(piece, bytes.size() - written));
        if (n < 0) {
            if (errno == EINTR) continue;
            return failed(errno);
        }
        if (n == 0) return failed(ENOSPC);
        written += static_cast<std::size_t>(n);
    }
    if (int err = fd.close(); err != 0) return failed(err);
    return result;
}

}  // namespace

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
}

int FileDescriptor::close() {
    int err = 0;
    if (fd_ >= 0 && ::close(fd_) != 0) err = errno;
    // Cleared even when the close failed, so the destructor cannot close a number that may since
    // belong to another file.
    fd_ = -1;
    return err;
}

fs::path stagedPathFor(const fs::path& path) {
    fs::path staged = path;
    // Appends to the name itself: "a/save.dat" becomes "a/save.dat.part", in the same folder, so
    // the later rename stays within one directory.
    staged += ".part";
    return staged;
}

StagedResult writeStaged(const fs::path& given, std::string_view bytes, const StagedWrite& how) {
    StagedResult result;
    result.file = given.string();
    fs::path path = given;
    if (how.publish == StagedWrite::Publish::Replace) {
        std::error_code statEc;
        // A link stays a link: the file it names is the one replaced.
        if (how.playerPath && fs::is_symlink(fs::symlink_status(given, statEc))) {
            fs::path target = fs::canonical(given, statEc);
            if (!statEc) path = std::move(target);
        }
        const fs::file_status there = how.playerPath ? fs::status(path, statEc) : fs::symlink_status(path, statEc);
        if (fs::is_directory(there)) {
            result.step = "replacing " + quoted(given);
            result.why = "it is a folder";
            return result;
        }
        if (how.playerPath && fs::exists(there) && !fs::is_regular_file(there))
            return writeInto(path, bytes, std::move(result), std::max<std::size_t>(how.piece, 1));
    }
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    fs::path staged;
    bool keepStaged = false;
    auto failed = [&](std::string step, std::string why) {
        if (!staged.empty() && !keepStaged) {
            std::error_code ignored;
            fs::remove(staged, ignored);
        }
        result.step = std::move(step);
        result.why = std::move(why);
        return result;
    };

    std::error_code ec;
    if (!how.playerPath) {
        fs::create_directories(folder, ec);
        if (ec) return failed("creating the folder " + quoted(folder), ec.message());
    }

    // The staged file is always one of our own making, created exclusively and never
    // opened through a link planted under its name (that would write over the link's
    // target).
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    const auto mode = static_cast<mode_t>(how.mode);
    int raw = -1;
    int err = 0;
    if (how.name == StagedWrite::Name::Fixed) {
        staged = stagedPathFor(path);
        raw = ::open(staged.c_str(), flags, mode);
        err = errno;
        // A leftover of a crash (the link itself, never what it points at) makes way.
        if (raw < 0 && err == EEXIST && ::unlink(staged.c_str()) == 0) {
            raw = ::open(staged.c_str(), flags, mode);
            err = errno;
        }
    } else {
        const std::string prefix = uniquePrefix(path) + "." + std::to_string(::getpid()) + ".";
        for (int attempt = 0; attempt < kUniqueTries && raw < 0; ++attempt) {
            staged = folder / (prefix + std::to_string(g_uniqueSerial.fetch_add(1)));
            raw = ::open(staged.c_str(), flags, mode);
            err = errno;
            if (raw < 0 && err != EEXIST) break;
        }
    }
    FileDescriptor fd(raw);
    if (!fd.valid()) {
        // Nothing of ours is under that name: it is not ours to remove.
        const fs::path shown = staged;
        staged.clear();
        return failed("creating " + quoted(shown), std::strerror(err));
    }

    std::size_t written = 0;
    for (;;) {
        if (how.hook && !how.hook(written)) {
            keepStaged = how.stopIsCrash;
            return failed("writing " + quoted(staged), (how.stopIsCrash ? "stopped after " : "no space left after ") +
                                                           std::to_string(written) + " bytes");
        }
        if (written == bytes.size()) break;
        const std::size_t piece = std::min(std::max<std::size_t>(how.piece, 1), bytes.size() - written);
        const ssize_t n = ::write(fd.get(), bytes.data() + written, piece);
        if (n < 0) {
            if (errno == EINTR) continue;
            return failed("writing " + quoted(staged), std::strerror(errno));
        }
        if (n == 0) return failed("writing " + quoted(staged), std::strerror(ENOSPC));
        written += static_cast<std::size_t>(n);
    }
    if (how.flushFile && ::fsync(fd.get()) != 0) return failed("flushing " + quoted(staged), std::strerror(errno));
    if (int closeErr = fd.close(); closeErr != 0) return failed("closing " + quoted(staged), std::strerror(closeErr));

    if (how.publish == StagedWrite::Publish::Replace) {
        if (::rename(staged.c_str(), path.c_str()) != 0) return failed("replacing the file", std::strerror(errno));
    } else {
        // A hard link publishes the whole file or nothing and never replaces one; where
        // links are not had, a rename still publishes it whole, if no file is there.
        bool placed = ::link(staged.c_str(), path.c_str()) == 0;
        if (!placed && errno != EEXIST) {
            const int linkErr = errno;
            if (linkErr != EPERM && linkErr != EOPNOTSUPP && linkErr != EXDEV)
                return failed("putting the file in place", std::strerror(linkErr));
            std::error_code statEc;
            if (!fs::exists(fs::symlink_status(path, statEc))) {
                if (::rename(staged.c_str(), path.c_str()) != 0)
                    return failed("putting the file in place", std::strerror(errno));
                placed = true;
                staged.clear();  // it is the file now
            }
        }
        if (!staged.empty()) ::unlink(staged.c_str());
        if (!placed) {
            result.alreadyThere = true;
            return result;
        }
    }
    if (how.flushFolder) syncFolder(folder);
    return result;
}

void removeStaged(const fs::path& path, std::chrono::seconds olderThan) {
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const std::string fixed = stagedPathFor(path).filename().string();
    const std::string unique = uniquePrefix(path);
    const auto now = fs::file_time_type::clock::now();
    std::error_code ec;
    std::vector<fs::path> found;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name != fixed && name.compare(0, unique.size(), unique) != 0) continue;
        // A young file may be another writer's write in progress; a link never is one.
        std::error_code statEc;
        const bool link = fs::symlink_status(it->path(), statEc).type() == fs::file_type::symlink;
        if (olderThan.count() > 0 && !link) {
            const auto when = it->last_write_time(statEc);
            if (statEc || now - when <= olderThan) continue;
        }
        found.push_back(it->path());
    }
    for (const fs::path& p : found) fs::remove(p, ec);
}

std::string writeFileReplacing(const fs::path& path, const std::vector<std::uint8_t>& bytes, const FileWriteHook& hook,
                               bool playerPath) {
    StagedWrite how;
    how.hook = hook;
    how.playerPath = playerPath;
    return writeStaged(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), how).text();
}

std::string writeFileReplacing(const fs::path& path, std::string_view text, bool playerPath) {
    StagedWrite how;
    how.playerPath = playerPath;
    return writeStaged(path, text, how).text();
}

int readFileWhole(const fs::path& path, std::string& text, std::size_t maxBytes) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) return errno;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return errno;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (!S_ISREG(st.st_mode)) return EINVAL;
    std::string read;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (static_cast<std::size_t>(n) > maxBytes - read.size()) return EFBIG;
        read.append(buffer, static_cast<std::size_t>(n));
    }
    text = std::move(read);
    return 0;
}

fs::path keepAside(const fs::path& file, std::string& error) {
    fs::path kept = file;
    kept += ".corrupt";
    std::error_code ec;
    for (int n = 1;; ++n) {
        // A missing name is reported through ec too, as not_found; only other faults count.
        const fs::file_status status = fs::symlink_status(kept, ec);
        if (status.type() == fs::file_type::not_found) {
            ec.clear();
            break;
        }
        if (ec) break;
        kept = file;
        kept += ".corrupt." + std::to_string(n);
    }
    if (!ec) fs::rename(file, kept, ec);
    if (ec) {
        error = ec.message();
        return {};
    }
    return kept;
}

}  // namespace engine
