#include "testing/file_call_faults.h"

#include <fcntl.h>
#include <stdio.h>

#include <atomic>
#include <cerrno>

#include "system_file_calls.h"

namespace platform::testing {

namespace {

std::atomic<int> faults[2];

std::atomic<int>& fault_of(FileCall call) { return faults[static_cast<int>(call)]; }

}  // namespace

FileCallFault::FileCallFault(FileCall call, int error_number) : call_(call) { fault_of(call_) = error_number; }

FileCallFault::~FileCallFault() { fault_of(call_) = 0; }

}  // namespace platform::testing

namespace platform::system {

using testing::FileCall;

int reserve_space(int fd, off_t size) {
  if (const int fault = testing::fault_of(FileCall::reserve_space); fault != 0) return fault;
  return ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) == 0 ? 0 : errno;
}

int open_unnamed_file(const std::filesystem::path&, mode_t) {
  errno = EOPNOTSUPP;
  return -1;
}

int name_unnamed_file(int, const std::filesystem::path&) { return EOPNOTSUPP; }

int rename_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (const int fault = testing::fault_of(FileCall::rename_file); fault != 0) return fault;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace platform::system
