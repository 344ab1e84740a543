#pragma once
// For tests: a stand-in for the system's implementation of the file writes'
// system calls (system_file_calls.h), linked in its place. The system it
// stands for makes no files without a name, so that every write goes through
// a named temporary; the reservation, the lock and the rename are passed on
// to the system unless a test made them fail.

#include <vector>

namespace platform::testing {

enum class FileCall { reserve_space, lock_exclusively, rename_file };

// While it lives, the calls of `call` answer `error_numbers` in turn without
// reaching the system, the last one from then on; an answer of 0 lets that
// call through.
class FileCallFault {
 public:
  FileCallFault(FileCall call, std::vector<int> error_numbers);
  ~FileCallFault();
  FileCallFault(const FileCallFault&) = delete;
  FileCallFault& operator=(const FileCallFault&) = delete;

 private:
  FileCall call_;
};

}  // namespace platform::testing
