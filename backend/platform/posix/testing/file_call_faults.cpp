#include "testing/file_call_faults.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>

#include <cerrno>
#include <mutex>
#include <utility>

#include "system_file_calls.h"

namespace platform::testing {

namespace {

std::mutex faults_guard;
// One list per FileCall value, indexed by the enumerator's number, so the enum's three values fix
// its size.
std::vector<int> faults[3];  // the answers still to come, by FileCall

std::vector<int>& answers_of(FileCall call) { return faults[static_cast<int>(call)]; }

// The answer of this call of `call`: an error number, or 0 to reach the system.
int next_answer(FileCall call) {
  const std::lock_guard guard(faults_guard);
  std::vector<int>& answers = answers_of(call);
  if (answers.empty()) return 0;
  const int answer = answers.front();
  // The last answer is never removed, so it repeats: with {EINTR, 0} the first call answers EINTR
  // and every later call reaches the system.
  if (answers.size() > 1) answers.erase(answers.begin());
  return answer;
}

}  // namespace

FileCallFault::FileCallFault(FileCall call, std::vector<int> error_numbers) : call_(call) {
  const std::lock_guard guard(faults_guard);
  answers_of(call_) = std::move(error_numbers);
}

FileCallFault::~FileCallFault() {
  const std::lock_guard guard(faults_guard);
  // An empty list answers 0, so clearing it lets every call through again.
  answers_of(call_).clear();
}

}  // namespace platform::testing

namespace platform::system {

using testing::FileCall;

int reserve_space(int fd, off_t size) {
  if (const int fault = testing::next_answer(FileCall::reserve_space); fault != 0) return fault;
  return ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) == 0 ? 0 : errno;
}

int open_unnamed_file(const std::filesystem::path&, mode_t) {
  // EOPNOTSUPP makes Temporary::create take a fresh temporary name instead.
  errno = EOPNOTSUPP;
  return -1;
}

int name_unnamed_file(int, const std::filesystem::path&) { return EOPNOTSUPP; }

int lock_exclusively(int fd) {
  if (const int fault = testing::next_answer(FileCall::lock_exclusively); fault != 0) return fault;
  return ::flock(fd, LOCK_EX) == 0 ? 0 : errno;
}

int rename_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (const int fault = testing::next_answer(FileCall::rename_file); fault != 0) return fault;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace platform::system
