/*
 * Wraps one pending script message reply together with the JSC context that builds its value;
 * construction takes a reference to each, and destruction drops both.
 */
#include "reply_channel.h"

#include <string>

#include "base/text.h"

namespace shell::gtk {

ReplyChannel::ReplyChannel(WebKitScriptMessageReply* reply, JSCContext* context)
    : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}

ReplyChannel::~ReplyChannel() {
  webkit_script_message_reply_unref(reply_);
  g_object_unref(context_);
}

void ReplyChannel::send(bool ok, std::string_view text) {
  // The text passes through base::utf8_lossy before the sign is put in front, e.g. an ok call with
  // {} sends +{}.
  const std::string message = (ok ? "+" : "-") + base::utf8_lossy(text);
  GBytes* bytes = g_bytes_new(message.data(), message.size());
  JSCValue* value = jsc_value_new_string_from_bytes(context_, bytes);
  webkit_script_message_reply_return_value(reply_, value);
  g_object_unref(value);
  g_bytes_unref(bytes);
}

}  // namespace shell::gtk
