#pragma once
// For tests: stands in for the native save dialog, gives a prepared answer
// and keeps what it was asked.

#include <vector>

#include "shell/command_call.h"

namespace tool::testing {

class SaveDialogDouble final : public shell::DialogService {
 public:
  explicit SaveDialogDouble(shell::SaveDialogAnswer answer) : answer_(std::move(answer)) {}
  shell::SaveDialogAnswer save_file(const shell::SaveDialogOptions& options) override {
    asked.push_back(options);
    return answer_;
  }
  std::vector<shell::SaveDialogOptions> asked;

 private:
  shell::SaveDialogAnswer answer_;
};

}  // namespace tool::testing
