#pragma once

#include <atomic>
#include <memory>

#include "reply_channel.h"
#include "shell/command_call.h"

namespace shell::gtk {

// Answers one page call from any thread: the answer travels to the main loop,
// which alone may touch the webview.
class PageResponder final : public Responder {
 public:
  explicit PageResponder(std::unique_ptr<ReplyChannel> channel);
  ~PageResponder() override;  // an unanswered call is rejected, never left pending

  void resolve(std::string json_text) override;
  void reject(std::string error_text) override;

 private:
  void answer(bool ok, std::string text);
  std::atomic<ReplyChannel*> channel_;
};

}  // namespace shell::gtk
