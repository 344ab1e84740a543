#include "tool/dispatch.h"

#include <array>
#include <string_view>

#include "file_commands.h"

namespace tool {

namespace {

using shell::ArgBytes;
using shell::ArgJson;
using shell::ArgText;
using shell::CommandCall;
using shell::shell_command_arg;
using Answer = base::Result<json::Value>;

Answer as_answer(base::Result<std::string> text) {
  if (!text) return std::move(text).take_error();
  return json::Value(std::move(text).value());
}

Answer as_answer(base::Status done) {
  if (!done) return std::move(done).take_error();
  return json::Value();
}

Answer as_answer(base::Result<std::optional<std::string>> text) {
  if (!text) return std::move(text).take_error();
  if (!*text) return json::Value();
  return json::Value(std::move(**text));
}

// One argument of a command: its key and how it is read.
template <typename Kind>
struct Arg {
  std::string_view key;
};
constexpr Arg<ArgText> text(std::string_view key) { return {key}; }
constexpr Arg<ArgJson> any_json(std::string_view key) { return {key}; }
constexpr Arg<ArgBytes> bytes(std::string_view key) { return {key}; }

// Reads the arguments in the order given and hands them to `body`; the first
// one that is missing or mistyped answers the call with its error.
template <typename Body>
Answer with_args(CommandCall&, Body&& body) {
  return body();
}

template <typename Body, typename Kind, typename... Rest>
Answer with_args(CommandCall& call, Body&& body, Arg<Kind> first, Arg<Rest>... rest) {
  auto value = shell_command_arg(call, first.key, Kind{});
  if (!value) return std::move(value).take_error();
  return with_args(
      call, [&](auto&... later) { return body(*value, later...); }, rest...);
}

// Synchronous bodies run on the calling thread.

Answer run_write_text_file(CommandCall& call) {
  return with_args(
      call, [](auto& path, auto& contents) { return as_answer(write_text_file(path, contents)); }, text("path"),
      text("contents"));
}

Answer run_write_output_file(CommandCall& call) {
  return with_args(
      call, [&](auto& filename, auto& contents) { return as_answer(write_output_file(call.app(), filename, contents)); },
      text("filename"), text("contents"));
}

Answer run_save_output_file_dialog(CommandCall& call) {
  return with_args(
      call,
      [&](auto& filename, auto& contents) { return as_answer(save_output_file_dialog(call.app(), filename, contents)); },
      text("filename"), text("contents"));
}

// Asynchronous bodies run in a worker task, where they also read their
// arguments: a large image array is never decoded on the event-loop thread.

Answer run_list_rich_menus(CommandCall& call, const LineApi& api) {
  return with_args(call, [&](auto& token) { return list_rich_menus(api, token); }, text("token"));
}

Answer run_create_rich_menu(CommandCall& call, const LineApi& api) {
  return with_args(
      call, [&](auto& token, auto& body) { return as_answer(create_rich_menu(api, token, body)); }, text("token"),
      any_json("body"));
}

Answer run_delete_rich_menu(CommandCall& call, const LineApi& api) {
  return with_args(
      call, [&](auto& token, auto& id) { return as_answer(delete_rich_menu(api, token, id)); }, text("token"),
      text("richMenuId"));
}

Answer run_upload_rich_menu_image(CommandCall& call, const LineApi& api) {
  return with_args(
      call,
      [&](auto& token, auto& id, auto& image, auto& content_type) {
        return as_answer(upload_rich_menu_image(api, token, id, image, content_type));
      },
      text("token"), text("richMenuId"), bytes("imageBytes"), text("contentType"));
}

Answer run_check_line_connectivity(CommandCall&, const LineApi& api) {
  return as_answer(check_line_connectivity(api));
}

using SyncBody = Answer (*)(CommandCall&);
using AsyncBody = Answer (*)(CommandCall&, const LineApi&);

struct Command {
  std::string_view name;
  SyncBody sync;
  AsyncBody async;
};

// In matching order: by length, then as listed. Only an identical byte
// sequence matches.
constexpr std::array<Command, 8> commands{{
    {"list_rich_menus", nullptr, run_list_rich_menus},
    {"write_text_file", run_write_text_file, nullptr},
    {"create_rich_menu", nullptr, run_create_rich_menu},
    {"delete_rich_menu", nullptr, run_delete_rich_menu},
    {"write_output_file", run_write_output_file, nullptr},
    {"upload_rich_menu_image", nullptr, run_upload_rich_menu_image},
    {"save_output_file_dialog", run_save_output_file_dialog, nullptr},
    {"check_line_connectivity", nullptr, run_check_line_connectivity},
}};

const Command* find_command(std::string_view name) {
  for (const Command& command : commands) {
    if (command.name.size() == name.size() && command.name == name) return &command;
  }
  return nullptr;
}

void answer(CommandCall& call, Answer result) {
  if (result) {
    shell::shell_respond(call, *result);
  } else {
    shell::shell_reject(call, result.error());
  }
}

}  // namespace

bool dispatch_command(CommandCall& call, const std::shared_ptr<const LineApi>& line_api) {
  const Command* command = find_command(call.name());
  if (!command) return false;
  if (command->sync) {
    answer(call, command->sync(call));
  } else {
    shell::shell_spawn_command(std::move(call), [body = command->async, line_api](CommandCall& moved) {
      return body(moved, *line_api);
    });
  }
  return true;
}

}  // namespace tool
