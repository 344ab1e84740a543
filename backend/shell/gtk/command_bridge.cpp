#include "shell/gtk/command_bridge.h"

#include <exception>
#include <optional>

#include "bridge_scripts.h"
#include "shell/gtk/page_responder.h"
#include "shell/gtk/page_scheme.h"
#include "shell/gtk/user_scripts.h"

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

}  // namespace

CommandBridge::CommandBridge(const AccessRules& rules, CommandHandler handler, AppHandle app)
    : rules_(rules), handler_(std::move(handler)), app_(std::move(app)) {}

void CommandBridge::attach(WebKitUserContentManager* manager) {
  add_user_script(manager, shell_scripts::bridge_isolated_script, bridge_world);
  add_user_script(manager, shell_scripts::bridge_page_script);
  g_signal_connect(manager, (std::string("script-message-with-reply-received::") + handler_name).c_str(),
                   G_CALLBACK(on_message), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, handler_name, bridge_world);
}

gboolean CommandBridge::on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                   gpointer self) {
  auto& bridge = *static_cast<CommandBridge*>(self);
  auto channel = std::make_unique<ReplyChannel>(reply, jsc_value_get_context(message));
  // [origin, name, arguments as JSON text, byte arrays...], as the isolated
  // world sends it.
  std::vector<std::string> parts;
  if (jsc_value_is_array(message)) {
    JSCValue* length = jsc_value_object_get_property(message, "length");
    const int count = jsc_value_to_int32(length);
    g_object_unref(length);
    for (int i = 0; i < count; ++i) {
      auto part = string_at(message, static_cast<unsigned>(i));
      if (!part) break;
      parts.push_back(std::move(*part));
    }
    if (parts.size() != static_cast<std::size_t>(count)) parts.clear();
  }
  if (parts.size() < 3) {
    channel->send(false, "malformed command call");
    return TRUE;
  }
  PageCall call{std::move(parts[0]), std::move(parts[1]), std::move(parts[2]),
                {std::make_move_iterator(parts.begin() + 3), std::make_move_iterator(parts.end())},
                std::move(channel)};
  if (bridge.holds_ > 0 || !bridge.waiting_.empty()) {
    bridge.waiting_.push_back(std::move(call));
    return TRUE;
  }
  bridge.dispatch(std::move(call));
  return TRUE;
}

void CommandBridge::dispatch(PageCall call) {
  const bool local = call.origin == page_origin;
  if (decide_page_call(rules_, local, call.name) == CallDecision::refused) {
    call.channel->send(false, refused_call_text(call.name));
    return;
  }
  CommandCall command(call.name, std::move(call.args), std::make_unique<PageResponder>(std::move(call.channel)), app_,
                      std::move(call.byte_arrays));
  // An exception must not cross the webview's C frames; it ends as the
  // call's rejection.
  try {
    const bool handled = handler_ && handler_(command);
    if (!handled && !command.answered()) shell_reject(command, "Command " + call.name + " not found");
  } catch (const std::exception& error) {
    if (!command.answered()) shell_reject(command, "command " + call.name + " failed: " + error.what());
  } catch (...) {
    if (!command.answered()) shell_reject(command, "command " + call.name + " failed");
  }
}

void CommandBridge::hold_calls() { ++holds_; }

void CommandBridge::release_calls() {
  if (holds_ > 0 && --holds_ == 0 && !waiting_.empty()) g_idle_add(on_released, this);
}

gboolean CommandBridge::on_released(gpointer self) {
  static_cast<CommandBridge*>(self)->dispatch_waiting();
  return G_SOURCE_REMOVE;
}

void CommandBridge::dispatch_waiting() {
  while (holds_ == 0 && !waiting_.empty()) {
    PageCall call = std::move(waiting_.front());
    waiting_.pop_front();
    dispatch(std::move(call));
  }
}

}  // namespace shell::gtk
