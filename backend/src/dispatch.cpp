#include "dispatch.h"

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

// Each command reads its arguments in order; the first failure ends it.
// Synchronous bodies run on the calling thread.

Answer run_write_text_file(CommandCall& call) {
  auto path = shell_command_arg(call, "path", ArgText{});
  if (!path) return std::move(path).take_error();
  auto contents = shell_command_arg(call, "contents", ArgText{});
  if (!contents) return std::move(contents).take_error();
  return as_answer(write_text_file(*path, *contents));
}

Answer run_write_output_file(CommandCall& call) {
  auto filename = shell_command_arg(call, "filename", ArgText{});
  if (!filename) return std::move(filename).take_error();
  auto contents = shell_command_arg(call, "contents", ArgText{});
  if (!contents) return std::move(contents).take_error();
  return as_answer(write_output_file(call.app(), *filename, *contents));
}

Answer run_save_output_file_dialog(CommandCall& call) {
  auto filename = shell_command_arg(call, "filename", ArgText{});
  if (!filename) return std::move(filename).take_error();
  auto contents = shell_command_arg(call, "contents", ArgText{});
  if (!contents) return std::move(contents).take_error();
  return as_answer(save_output_file_dialog(call.app(), *filename, *contents));
}

// Asynchronous bodies run in a worker task, where they also read their
// arguments: a large image array is never decoded on the event-loop thread.

Answer run_list_rich_menus(CommandCall& call, const LineApi& api) {
  auto token = shell_command_arg(call, "token", ArgText{});
  if (!token) return std::move(token).take_error();
  return list_rich_menus(api, *token);
}

Answer run_create_rich_menu(CommandCall& call, const LineApi& api) {
  auto token = shell_command_arg(call, "token", ArgText{});
  if (!token) return std::move(token).take_error();
  auto body = shell_command_arg(call, "body", ArgJson{});
  if (!body) return std::move(body).take_error();
  return as_answer(create_rich_menu(api, *token, *body));
}

Answer run_delete_rich_menu(CommandCall& call, const LineApi& api) {
  auto token = shell_command_arg(call, "token", ArgText{});
  if (!token) return std::move(token).take_error();
  auto id = shell_command_arg(call, "richMenuId", ArgText{});
  if (!id) return std::move(id).take_error();
  return as_answer(delete_rich_menu(api, *token, *id));
}

Answer run_upload_rich_menu_image(CommandCall& call, const LineApi& api) {
  auto token = shell_command_arg(call, "token", ArgText{});
  if (!token) return std::move(token).take_error();
  auto id = shell_command_arg(call, "richMenuId", ArgText{});
  if (!id) return std::move(id).take_error();
  auto bytes = shell_command_arg(call, "imageBytes", ArgBytes{});
  if (!bytes) return std::move(bytes).take_error();
  auto content_type = shell_command_arg(call, "contentType", ArgText{});
  if (!content_type) return std::move(content_type).take_error();
  return as_answer(upload_rich_menu_image(api, *token, *id, *bytes, *content_type));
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
