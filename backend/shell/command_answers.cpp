/*
 * Answers a call by taking its responder, so the first answer wins and any later one finds no
 * responder and is dropped. Text, optional text and JSON values are written as JSON first.
 */
#include "shell/command_call.h"

namespace shell {

namespace {
// A call is answered once; any later answer is dropped.
void resolve(CommandCall& call, std::string json_text) {
  if (auto responder = call.take_responder()) responder->resolve(std::move(json_text));
}
}  // namespace

void shell_respond(CommandCall& call, std::nullopt_t) { resolve(call, "null"); }

// The text goes out as a JSON string literal with its quotes escaped, not as raw JSON.
void shell_respond(CommandCall& call, const std::string& text) { resolve(call, json::write(json::Value(text))); }

void shell_respond(CommandCall& call, const std::optional<std::string>& text) {
  if (text) {
    shell_respond(call, *text);
  } else {
    shell_respond(call, std::nullopt);
  }
}

void shell_respond(CommandCall& call, const json::Value& value) { resolve(call, json::write(value)); }

void shell_reject(CommandCall& call, std::string error_text) {
  if (auto responder = call.take_responder()) responder->reject(std::move(error_text));
}

}  // namespace shell
