#include "file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "base/text.h"


namespace tool {

namespace fs = std::filesystem;

std::string os_error_text(int error_number) {
  return std::system_category().message(error_number) + " (os error " + std::to_string(error_number) + ")";
}

namespace {

base::Error os_error(int error_number) { return base::error(os_error_text(error_number)); }

bool is_folder(const fs::path& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// One mkdir: 0 on success (or when a folder stands there), else the error.
int make_folder(const fs::path& folder) {
  if (::mkdir(folder.c_str(), 0777) == 0) return 0;
  const int error_number = errno;
  return is_folder(folder) ? 0 : error_number;
}

}  // namespace

base::Status create_folders(const fs::path& folder) {
  if (folder.empty()) return base::ok_status();
  const int first = make_folder(folder);
  if (first == 0) return base::ok_status();
  if (first != ENOENT) return os_error(first);
  const fs::path parent = folder.parent_path();
  if (parent.empty() || parent == folder) return os_error(first);
  if (auto made = create_folders(parent); !made) return made;
  if (const int second = make_folder(folder); second != 0) return os_error(second);
  return base::ok_status();
}

base::Status refuse_nul_in_name(std::string_view name) {
  if (name.find('\0') == std::string_view::npos) return base::ok_status();
  return base::error("file name contained an unexpected NUL byte");
}

base::Status write_file(const fs::path& path, std::string_view contents) {
  if (auto checked = refuse_nul_in_name(path.native()); !checked) return checked;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return os_error(errno);
  while (!contents.empty()) {
    const ssize_t written = ::write(fd, contents.data(), contents.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      const int error_number = errno;
      ::close(fd);
      return os_error(error_number);
    }
    contents.remove_prefix(static_cast<std::size_t>(written));
  }
  // A failed close can be the first report of a failed write (NFS, quota).
  if (::close(fd) != 0 && errno != EINTR) return os_error(errno);
  return base::ok_status();
}

std::string path_to_text(const fs::path& path) { return base::utf8_lossy(path.native()); }

}  // namespace tool
