#pragma once
// The hidden names under which a new file waits beside its target until it
// takes the target's place: "." + the target's name + "." + 16 hex digits +
// ".tmp". The writer holds an exclusive flock on the file for as long as the
// name may stand, so a file of such a name that nobody holds was left by a
// write that died.

#include <filesystem>

namespace platform {

// The folder in which `target` stands: "." for a bare name.
std::filesystem::path folder_of(const std::filesystem::path& target);

// A fresh name of that form beside `target`.
std::filesystem::path temporary_beside(const std::filesystem::path& target);

// Removes the files that writes of `target` left under such names when they
// died; names of any other form, files that a live write holds and what is
// no regular file stay. Whatever fails is left as it is.
void remove_abandoned_temporaries(const std::filesystem::path& target);

}  // namespace platform
