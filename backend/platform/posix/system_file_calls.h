#pragma once
// What the file writes need of the particular system beyond POSIX. The folder
// named after the system (linux/) implements it; a port adds its own.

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

}  // namespace platform::system
