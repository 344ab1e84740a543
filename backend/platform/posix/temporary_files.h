#pragma once
// Replacing a file whole: through a new file beside it that takes its place
// by a rename once all of it is written and flushed. Where the system makes
// files without a name, the new file has none until then, so that a write
// that dies leaves nothing. Elsewhere it has a hidden name from the start,
// "." + the target's name + "." + 16 hex digits + ".tmp". The step that makes
// the name also takes an exclusive flock on the file, held until the name is
// gone, and counts the name as made only if the file still has it once
// locked; a file that cannot be locked fails the write. So a file of such a
// name that nobody holds was left by a write that died (or is one just made,
// which its writer then gives up), and the next write of the target removes
// it.

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string_view>

namespace platform {

// Removes what dead writes of `target` left, then gives `target` exactly
// `contents` that way. The new file takes the owner and permission bits of
// `previous`, the target's when it exists, and otherwise the rights a new
// file gets (0666 less the umask). On failure no new file remains; the
// answer is 0, or the error number.
int replace_through_temporary(const std::filesystem::path& target, const std::optional<struct stat>& previous,
                              std::string_view contents);

}  // namespace platform
