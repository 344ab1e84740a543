#pragma once
// For tests: a stand-in for the system's implementation of the file writes'
// system calls (system_file_calls.h), linked in its place. The system it
// stands for makes no files without a name, so that every write goes through
// a named temporary; the reservation and the rename are passed on to the
// system unless a test made them fail.

namespace platform::testing {

enum class FileCall { reserve_space, rename_file };

// While it lives, `call` answers `error_number` without reaching the system;
// 0 lets it through.
class FileCallFault {
 public:
  FileCallFault(FileCall call, int error_number);
  ~FileCallFault();
  FileCallFault(const FileCallFault&) = delete;
  FileCallFault& operator=(const FileCallFault&) = delete;

 private:
  FileCall call_;
};

}  // namespace platform::testing
