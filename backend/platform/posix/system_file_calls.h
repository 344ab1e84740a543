#pragma once
// The system calls of the file writes that the particular system answers in
// its own way: what they need of it beyond POSIX, the rename, whose failure
// decides between replacing a file and rewriting it in place, and the wait
// for a new file's lock, which a signal can break. The folder named after
// the system (linux/) implements them, as a library of its own, so that
// tests can link a stand-in that makes them fail (testing/file_call_faults.h);
// a port adds its own folder.

#include <sys/types.h>

#include <filesystem>

namespace platform::system {

// Reserves the disk space for the first `size` bytes of the open file `fd`
// without changing its size: 0, or the error number (EOPNOTSUPP where the
// file system cannot reserve space).
int reserve_space(int fd, off_t size);

// A new file without a name in `folder`, open for writing, with `mode` less
// the umask; it vanishes when closed unless it was named. Its descriptor, or
// -1 with errno set: EOPNOTSUPP or EISDIR where the system or the file system
// makes no such file.
int open_unnamed_file(const std::filesystem::path& folder, mode_t mode);

// Gives the unnamed file open at `fd` the name `path`: 0, or the error number
// (EEXIST when the name is taken).
int name_unnamed_file(int fd, const std::filesystem::path& path);

// Takes an exclusive flock on the open file `fd`, waiting while another open
// file holds one: 0, or the error number (EINTR when a signal broke the wait).
int lock_exclusively(int fd);

// Renames `from` to `to`, replacing the file that stands there: 0, or the
// error number (EBUSY where a file is mounted on `to`, EXDEV where `to` is
// on another file system).
int rename_file(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace platform::system
