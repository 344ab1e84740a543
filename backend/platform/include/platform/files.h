#pragma once
// The file operations of the output files, answered with how the system
// failed. Each platform folder implements them.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct FileFailure {
  enum class Kind {
    system_error,      // the system's error number below
    not_regular_file,  // a pipe, device or other non-regular file stands at the name; it was not opened
  };
  Kind kind = Kind::system_error;
  int error_number = 0;
};

// Creates the folder and every missing folder above it; a folder that is
// there already is no error. Nothing when done.
std::optional<FileFailure> create_folders(const std::filesystem::path& folder);

// Gives the file at `path` (which holds no U+0000) exactly `contents`,
// creating it when it is not there; no folder is created. The bytes go into
// a new file beside it that replaces it only once all of them are written and
// flushed: a failed write leaves the previous file as it was and no new file
// behind. Nor does a write that dies midway, where the file system makes
// files without a name; where it makes none, the next write of the same file
// removes what a dead one left. A symbolic link is followed and stays; an
// existing file keeps its owner and permission bits, and a file that may not
// be written is not replaced. In a folder in which no new file can be made,
// and at a name that no rename may replace (a file mounted there), an
// existing file is rewritten in place once the space for it is reserved; a
// file that would grow where no space can be reserved stays as it was. A name
// at which no regular file stands is refused before anything is touched.
// Nothing when done.
std::optional<FileFailure> write_file(const std::filesystem::path& path, std::string_view contents);

// The path as text; what is no valid Unicode in it becomes U+FFFD.
std::string path_to_text(const std::filesystem::path& path);

}  // namespace platform
