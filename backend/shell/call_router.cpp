/*
 * Routes page calls through the access rules to the command handler, and queues them while any
 * dialog holds calls. Holds are counted, so nested dialogs release the queue only at the last
 * release. That release defers draining the queue rather than draining it inside the dialog's own
 * command.
 */
#include "shell/call_router.h"

#include "command_guard.h"

namespace shell {

CallRouter::CallRouter(std::string page_origin, const AccessRules& rules, CommandHandler handler, AppHandle app,
                       Defer defer)
    : page_origin_(std::move(page_origin)),
      rules_(rules),
      handler_(std::move(handler)),
      app_(std::move(app)),
      defer_(std::move(defer)) {}

void CallRouter::route(PageCall call) {
  // A call also queues when others still wait, even with no hold, so it cannot overtake them
  // before the deferred drain runs.
  if (holds_ > 0 || !waiting_.empty()) {
    waiting_.push_back(std::move(call));
    return;
  }
  dispatch(std::move(call));
}

void CallRouter::dispatch(PageCall call) {
  // Only an exact match with the page's own origin counts as local.
  const bool local = call.origin == page_origin_;
  if (decide_page_call(rules_, local, call.name) == CallDecision::refused) {
    call.responder->reject(refused_call_text(call.name));
    return;
  }
  CommandCall command(call.name, std::move(call.args), std::move(call.responder), app_,
                      std::move(call.byte_strings));
  run_guarded(command, [&] {
    const bool handled = handler_ && handler_(command);
    if (!handled && !command.answered()) shell_reject(command, "Command " + call.name + " not found");
  });
}

void CallRouter::hold_calls() { ++holds_; }

void CallRouter::release_calls() {
  // Deferred: the dialog's own command is still running and answers first.
  if (holds_ > 0 && --holds_ == 0 && !waiting_.empty()) defer_([this] { dispatch_waiting(); });
}

void CallRouter::dispatch_waiting() {
  // Holds are rechecked on each turn: a dispatched call that opens a dialog stops the drain and
  // leaves the rest queued.
  while (holds_ == 0 && !waiting_.empty()) {
    PageCall call = std::move(waiting_.front());
    waiting_.pop_front();
    dispatch(std::move(call));
  }
}

}  // namespace shell
