#include "page_responder.h"

#include <glib.h>

namespace shell::gtk {

namespace {

struct Answer {
  std::unique_ptr<ReplyChannel> channel;
  bool ok;
  std::string text;
};

gboolean send_answer(gpointer data) {
  auto* answer = static_cast<Answer*>(data);
  answer->channel->send(answer->ok, answer->text);
  return G_SOURCE_REMOVE;
}

}  // namespace

PageResponder::PageResponder(std::unique_ptr<ReplyChannel> channel) : channel_(channel.release()) {}

PageResponder::~PageResponder() { answer(false, "the command ended without an answer"); }

void PageResponder::resolve(std::string json_text) { answer(true, std::move(json_text)); }

void PageResponder::reject(std::string error_text) { answer(false, std::move(error_text)); }

void PageResponder::answer(bool ok, std::string text) {
  // Only the first answer of a call counts.
  ReplyChannel* channel = channel_.exchange(nullptr);
  if (!channel) return;
  // Runs at once when called on the main thread, else from the main loop.
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT, send_answer,
      new Answer{std::unique_ptr<ReplyChannel>(channel), ok, std::move(text)},
      [](gpointer data) { delete static_cast<Answer*>(data); });
}

}  // namespace shell::gtk
