/*
 * Keeps the rule that the page never waits for ever on a call. Whenever a CommandCall gives up a
 * responder it still holds, whether by destruction or by being overwritten through move
 * assignment, that responder rejects with an ended-without-answer message.
 */
#include "shell/command_call.h"

namespace shell {

namespace {
// A call dropped by its handler or task without an answer: the page must not
// wait for ever.
void reject_unanswered(const std::string& name, std::unique_ptr<Responder> responder) {
  if (responder) responder->reject("command " + name + " ended without an answer");
}
}  // namespace

CommandCall::CommandCall(std::string name, Payload payload, std::unique_ptr<Responder> responder, AppHandle app,
                         std::vector<std::string> byte_strings)
    : name_(std::move(name)),
      payload_(std::move(payload)),
      byte_strings_(std::move(byte_strings)),
      responder_(std::move(responder)),
      app_(std::move(app)) {}

// The moved-from call keeps a null responder, so its destructor rejects nothing.
CommandCall::CommandCall(CommandCall&&) noexcept = default;

CommandCall& CommandCall::operator=(CommandCall&& other) noexcept {
  // Without the self check, the call would reject its own pending responder and then move it onto
  // itself.
  if (this != &other) {
    // The call being overwritten is rejected under its own name before the other call's members
    // replace it.
    reject_unanswered(name_, std::move(responder_));
    name_ = std::move(other.name_);
    payload_ = std::move(other.payload_);
    byte_strings_ = std::move(other.byte_strings_);
    responder_ = std::move(other.responder_);
    app_ = std::move(other.app_);
    parsed_ = std::move(other.parsed_);
  }
  return *this;
}

CommandCall::~CommandCall() { reject_unanswered(name_, std::move(responder_)); }

}  // namespace shell
