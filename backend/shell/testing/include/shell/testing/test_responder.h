#pragma once
// For tests: a Responder that records the one answer of a call and lets the
// test wait for it (answers of asynchronous commands come from a worker).

#include <chrono>
#include <future>
#include <memory>
#include <ostream>
#include <string>

#include "shell/command_call.h"

namespace shell::testing {

struct Answer {
  bool resolved = false;
  std::string text;  // the JSON answer or the error text

  bool operator==(const Answer&) const = default;
};

inline Answer resolved(std::string json_text) { return {true, std::move(json_text)}; }
inline Answer rejected(std::string error_text) { return {false, std::move(error_text)}; }

class TestResponder final : public Responder {
 public:
  explicit TestResponder(std::promise<Answer> promise) : promise_(std::move(promise)) {}
  void resolve(std::string json_text) override { promise_.set_value(resolved(std::move(json_text))); }
  void reject(std::string error_text) override { promise_.set_value(rejected(std::move(error_text))); }

 private:
  std::promise<Answer> promise_;
};

// A call whose answer arrives in `answer`.
struct TestCall {
  CommandCall call;
  std::future<Answer> answer;

  // The answer, or a rejection naming the time-out when none came.
  Answer wait(std::chrono::seconds limit = std::chrono::seconds(10)) {
    if (answer.wait_for(limit) != std::future_status::ready) return rejected("<no answer>");
    return answer.get();
  }
};

inline TestCall make_call(std::string name, CommandCall::Payload payload, AppHandle app = {},
                          std::vector<std::string> byte_strings = {}) {
  std::promise<Answer> promise;
  auto answer = promise.get_future();
  return {CommandCall(std::move(name), std::move(payload), std::make_unique<TestResponder>(std::move(promise)),
                      std::move(app), std::move(byte_strings)),
          std::move(answer)};
}

inline std::ostream& operator<<(std::ostream& out, const Answer& answer) {
  return out << (answer.resolved ? "resolved " : "rejected ") << answer.text;
}

}  // namespace shell::testing
