/*
 * Routes a named command call from the page to its body. Synchronous file commands run on the
 * calling thread and answer at once. LINE requests go to shell_spawn_command together with the
 * page number taken at dispatch. Arguments are read in order through with_args, and each result
 * becomes a JSON answer or a rejection. Successful creates, uploads, deletes and writes are
 * reported to CreatedMenus, so its journal follows what LINE holds.
 */
#include "tool/dispatch.h"

#include <array>
#include <optional>
#include <string_view>

#include "created_menus.h"
#include "file_commands.h"

namespace tool {

namespace {

using shell::ArgBytes;
using shell::ArgJson;
using shell::ArgText;
using shell::CommandCall;
using shell::shell_command_arg;
using Answer = base::Result<json::Value>;

// A text result becomes a JSON string, and an error passes through to be rejected.
Answer as_answer(base::Result<std::string> text) {
  if (!text) return std::move(text).take_error();
  return json::Value(std::move(text).value());
}

// A plain success answers with a null JSON value.
Answer as_answer(base::Status done) {
  if (!done) return std::move(done).take_error();
  return json::Value();
}

// An absent text, as from a cancelled dialog, answers null rather than an error.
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
  // Every argument has now been read and bound into body by the outer calls.
  return body();
}

template <typename Body, typename Kind, typename... Rest>
Answer with_args(CommandCall& call, Body&& body, Arg<Kind> first, Arg<Rest>... rest) {
  // Kind{} only selects how shell_command_arg reads the key.
  auto value = shell_command_arg(call, first.key, Kind{});
  if (!value) return std::move(value).take_error();
  // Each level wraps body so that the value read here comes first: for text("a"), text("b"), the
  // innermost call runs body(a, b). value lives in this frame until body returns.
  return with_args(
      call, [&](auto&... later) { return body(*value, later...); }, rest...);
}

// Synchronous bodies run on the calling thread.

Answer run_write_text_file(CommandCall& call, CreatedMenus&) {
  return with_args(
      call, [](auto& path, auto& contents) { return as_answer(write_text_file(path, contents)); }, text("path"),
      text("contents"));
}

// A written file that holds created menus' IDs saves them; a cancelled dialog wrote none.
base::Result<std::string> noting_written(CreatedMenus& menus, const std::string& contents,
                                         base::Result<std::string> path) {
  // Only a successful write is noted, and the result is passed on unchanged.
  if (path) menus.written(contents, *path);
  return path;
}

base::Result<std::optional<std::string>> noting_written(CreatedMenus& menus, const std::string& contents,
                                                        base::Result<std::optional<std::string>> path) {
  // The outer check is for success, the inner one for whether a path was chosen at all.
  if (path && *path) menus.written(contents, **path);
  return path;
}

Answer run_write_output_file(CommandCall& call, CreatedMenus& menus) {
  return with_args(
      call,
      [&](auto& filename, auto& contents) {
        return as_answer(noting_written(menus, contents, write_output_file(call.app(), filename, contents)));
      },
      text("filename"), text("contents"));
}

Answer run_save_output_file_dialog(CommandCall& call, CreatedMenus& menus) {
  return with_args(
      call,
      [&](auto& filename, auto& contents) {
        return as_answer(noting_written(menus, contents, save_output_file_dialog(call.app(), filename, contents)));
      },
      text("filename"), text("contents"));
}

// Asynchronous bodies run in a worker task, where they also read their
// arguments: a large image array is never decoded on the event-loop thread.
// `page` is the page that sent the call.
struct Task {
  const LineApi& api;
  CreatedMenus& menus;
  // Taken on the dispatching thread, because the page may be lost and page_ advanced before the
  // worker runs.
  int page;
};

Answer run_list_rich_menus(CommandCall& call, const Task& task) {
  return with_args(call, [&](auto& token) { return list_rich_menus(task.api, token); }, text("token"));
}

// The new menu is in the journal before the page hears of it.
Answer run_create_rich_menu(CommandCall& call, const Task& task) {
  return with_args(
      call,
      [&](auto& token, auto& body) {
        auto id = create_rich_menu(task.api, token, body);
        if (id) {
          // A body that is not an object, or that has no string name, records the menu with an
          // empty name.
          const auto name = body.is_object() ? body.find("name") : body.end();
          // The template keyword is required because body's type depends on the generic lambda's
          // parameter.
          task.menus.created(task.page, name != body.end() && name->is_string() ? name->template get<std::string>() : "", *id);
        }
        return as_answer(std::move(id));
      },
      text("token"), any_json("body"));
}

Answer run_delete_rich_menu(CommandCall& call, const Task& task) {
  return with_args(
      call,
      [&](auto& token, auto& id) {
        auto deleted = delete_rich_menu(task.api, token, id);
        // The menu is settled only when LINE accepted the delete.
        if (deleted) task.menus.deleted(id);
        return as_answer(std::move(deleted));
      },
      text("token"), text("richMenuId"));
}

Answer run_upload_rich_menu_image(CommandCall& call, const Task& task) {
  return with_args(
      call,
      [&](auto& token, auto& id, auto& image, auto& content_type) {
        auto uploaded = upload_rich_menu_image(task.api, token, id, image, content_type);
        // Marks the menu as uploaded in memory and in the journal.
        if (uploaded) task.menus.uploaded(id);
        return as_answer(std::move(uploaded));
      },
      text("token"), text("richMenuId"), bytes("imageBytes"), text("contentType"));
}

// Takes no arguments, so with_args is not used.
Answer run_check_line_connectivity(CommandCall&, const Task& task) {
  return as_answer(check_line_connectivity(task.api));
}

using SyncBody = Answer (*)(CommandCall&, CreatedMenus&);
using AsyncBody = Answer (*)(CommandCall&, const Task&);

// Each entry sets exactly one of sync and async, and dispatch_command tries sync first.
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
    // string_view equality also compares the lengths.
    if (command.name.size() == name.size() && command.name == name) return &command;
  }
  // An unknown name gets null, and dispatch_command then reports the call as not handled.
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

bool dispatch_command(CommandCall& call, const CommandServices& services) {
  const Command* command = find_command(call.name());
  // The call is left unanswered here for the caller to handle.
  if (!command) return false;
  if (command->sync) {
    // A sync body answers before dispatch_command returns.
    answer(call, command->sync(call, *services.created_menus));
  } else {
    // call is moved into the shell and must not be used after this. services is captured by value,
    // so the line API and CreatedMenus it points to must outlive the task.
    shell::shell_spawn_command(std::move(call), [body = command->async, services, page = services.created_menus->page()](
                                                    CommandCall& moved) {
      return body(moved, Task{*services.line_api, *services.created_menus, page});
    });
  }
  return true;
}

}  // namespace tool
