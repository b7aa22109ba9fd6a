// SPDX-License-Identifier: MIT
#pragma once
// Whole-file writes that never leave a half-written file under the real name: the
// bytes go to a staged file beside it, which then takes the real name in one step.
// Every writer of the game goes through writeStaged and picks, as options, what its
// file needs: one staged name or one of its own per write, whether the bytes (and the
// rename) must reach the disk before it returns, who may read the file, and whether it
// replaces an old file or is published only where none is. And the reading side: a
// whole file in, and a broken one kept aside rather than lost.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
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
// written, and once more when all are in; false stops the write there.
using FileWriteHook = std::function<bool(std::size_t bytesWritten)>;

struct StagedWrite {
    // Fixed: the staged file is "<file>.part", for a file one writer at a time writes
    // (a leftover under that name is removed first, never written through). Unique:
    // "<file>.tmp.<pid>.<n>", made new for each write, so writers at once (two
    // launches, two threads) never share one.
    enum class Name { Fixed, Unique };
    Name name = Name::Fixed;
    bool flushFile = true;     // the bytes are on the disk before the file takes its name
    bool flushFolder = false;  // and the rename itself survives a power cut
    unsigned mode = 0644;      // from its creation on (0600: the owner alone reads it)
    // Replace: takes the place of any old file. OnlyIfAbsent: published only where no
    // file is yet (a hard link, which never replaces), else dropped.
    enum class Publish { Replace, OnlyIfAbsent };
    Publish publish = Publish::Replace;
    FileWriteHook hook;
    std::size_t piece = 64 * 1024;  // bytes per write call, each after a word with the hook
    // What a stop by the hook stands for: a full disk (the staged file is removed, as
    // after a failed write), or the program dying there (the staged file stays, as a
    // crash would leave it).
    bool stopIsCrash = false;
    // A path the player named (a report, a screenshot) is taken as it stands: no folder
    // is made for it, a link there is written through (the file it names is replaced,
    // the link stays), and something that is not a plain file (a device, a pipe) is
    // written into as a shell's ">" would, never replaced. The game's own files replace
    // a link instead: one planted in its folders never leads a write elsewhere.
    bool playerPath = false;
};

struct StagedResult {
    // Empty on success, else what failed: `step` ("creating 'x.part'", "flushing"...)
    // and `why`; text() is the one line a log takes.
    std::string step, why;
    std::string file;
    bool alreadyThere = false;  // OnlyIfAbsent: another writer's file was in place; ours went
    bool ok() const { return step.empty(); }
    std::string text() const { return ok() ? std::string() : "cannot write '" + file + "': " + step + " failed (" + why + ")"; }
};

// Writes `bytes` to `path`, creating its folder when missing (not for a player's path).
// On any failure the old file, if any, is untouched and the staged file removed (but
// after a stop that stands for a crash); a folder in the file's place is an error.
StagedResult writeStaged(const std::filesystem::path& path, std::string_view bytes, const StagedWrite& how = {});

// The staged files of `path` a writer left behind (a crash, a stop): both kinds of
// name, only those last written before `olderThan` ago (0: all). Removes links, never
// what they point at.
void removeStaged(const std::filesystem::path& path, std::chrono::seconds olderThan = {});

// Where a fixed-name write to `path` is staged.
std::filesystem::path stagedPathFor(const std::filesystem::path& path);

// Replaces `path` with `bytes` (a fixed staged name, flushed): "" on success, else one
// line saying what failed.
std::string writeFileReplacing(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes,
                               const FileWriteHook& hook = {}, bool playerPath = false);
std::string writeFileReplacing(const std::filesystem::path& path, std::string_view text, bool playerPath = false);

// The whole of a plain file, at most `maxBytes`: 0, or an errno (ENOENT when there is
// none, EISDIR or EINVAL for what is not a plain file, EFBIG past the size). Never
// blocks on a pipe put in the file's place.
int readFileWhole(const std::filesystem::path& path, std::string& text, std::size_t maxBytes = SIZE_MAX);

// Moves a file that does not hold what it should out of the way, to "<file>.corrupt"
// (or ".corrupt.1", ".corrupt.2"... never over an earlier one), so that a new one can
// be made and the old one is still there for the player. Returns where it went; empty,
// with `error` saying why, when it could not be moved.
std::filesystem::path keepAside(const std::filesystem::path& file, std::string& error);

}  // namespace engine
