#include "command_bridge.h"

#include <optional>
#include <string>
#include <vector>

#include "bridge_scripts.h"
#include "page_responder.h"
#include "reply_channel.h"
#include "user_scripts.h"

namespace shell::gtk {

namespace {

// The isolated world is where the message handler lives: the page's own
// scripts cannot reach it, nor change what it reads as the frame's origin.
constexpr const char* bridge_world = "shell-bridge";
constexpr const char* handler_name = "__shell__";

// A string element of the message, kept whole: U+0000 included, so that a name
// cannot be cut short into another command's name.
std::optional<std::string> string_at(JSCValue* array, unsigned index) {
  JSCValue* element = jsc_value_object_get_property_at_index(array, index);
  std::optional<std::string> text;
  if (jsc_value_is_string(element)) {
    GBytes* bytes = jsc_value_to_string_as_bytes(element);
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    text.emplace(data ? data : "", size);
    g_bytes_unref(bytes);
  }
  g_object_unref(element);
  return text;
}

// The message's elements when it is an array of strings only; else none.
std::vector<std::string> string_parts(JSCValue* message) {
  std::vector<std::string> parts;
  if (!jsc_value_is_array(message)) return parts;
  JSCValue* length = jsc_value_object_get_property(message, "length");
  const int count = jsc_value_to_int32(length);
  g_object_unref(length);
  for (int i = 0; i < count; ++i) {
    auto part = string_at(message, static_cast<unsigned>(i));
    if (!part) break;
    parts.push_back(std::move(*part));
  }
  if (parts.size() != static_cast<std::size_t>(count)) parts.clear();
  return parts;
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer router) {
  auto channel = std::make_unique<ReplyChannel>(reply, jsc_value_get_context(message));
  // [origin, name, arguments as JSON text, byte arrays...], as the isolated
  // world sends it.
  std::vector<std::string> parts = string_parts(message);
  if (parts.size() < 3) {
    channel->send(false, "malformed command call");
    return TRUE;
  }
  static_cast<CallRouter*>(router)->route(
      PageCall{std::move(parts[0]), std::move(parts[1]), std::move(parts[2]),
               {std::make_move_iterator(parts.begin() + 3), std::make_move_iterator(parts.end())},
               std::make_unique<PageResponder>(std::move(channel))});
  return TRUE;
}

}  // namespace

void attach_command_bridge(WebKitUserContentManager* manager, CallRouter& router) {
  add_user_script(manager, shell_scripts::bridge_isolated_script, bridge_world);
  add_user_script(manager, shell_scripts::bridge_page_script);
  g_signal_connect(manager, (std::string("script-message-with-reply-received::") + handler_name).c_str(),
                   G_CALLBACK(on_message), &router);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, handler_name, bridge_world);
}

}  // namespace shell::gtk
