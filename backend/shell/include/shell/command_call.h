#pragma once
// One command call from the page, as the shell hands it to the command
// handler: a name, the argument payload, the means to answer it once, and the
// application handle.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/result.h"
#include "json/json.h"

namespace shell {

// Answers one call exactly once. May be called from any thread; an
// implementation hands the answer back to the page through the main loop.
class Responder {
 public:
  virtual ~Responder() = default;
  virtual void resolve(std::string json_text) = 0;
  virtual void reject(std::string error_text) = 0;
};

// The shell's path service.
class PathService {
 public:
  virtual ~PathService() = default;
  // The user's Documents folder; fails with "unknown path".
  virtual base::Result<std::filesystem::path> documents_dir() const = 0;
  // The folder for what the application keeps of its own between runs
  // (not the user's documents, not the webview's data); fails with "unknown path".
  virtual base::Result<std::filesystem::path> state_dir() const = 0;
};

struct SaveDialogOptions {
  std::string title;
  std::string default_file_name;
  struct Filter {
    std::string name;
    std::vector<std::string> extensions;
  };
  std::vector<Filter> filters;
  // The folder the dialog opens in; empty: the system chooses.
  std::filesystem::path starting_folder;
};

struct DialogCancelled {};
struct DialogFileUrl {
  std::string url;
};
using SaveDialogAnswer = std::variant<DialogCancelled, std::filesystem::path, DialogFileUrl>;

// The dialog plug-in's native dialog service.
class DialogService {
 public:
  virtual ~DialogService() = default;
  // Shows the save dialog with no owner window and blocks until it closes.
  virtual SaveDialogAnswer save_file(const SaveDialogOptions& options) = 0;
};

// The application handle a command may ask for; it cannot fail.
struct AppHandle {
  std::shared_ptr<PathService> path;
  std::shared_ptr<DialogService> dialog;
};

class CommandCall {
 public:
  using Payload = std::variant<std::string /* JSON text of the argument object */,
                               std::vector<std::uint8_t> /* raw bytes */>;

  CommandCall() = default;
  // `byte_strings`: the byte arrays that the page's bridge sent apart from a
  // JSON payload, each marked in it (shell/byte_arrays.h).
  CommandCall(std::string name, Payload payload, std::unique_ptr<Responder> responder, AppHandle app,
              std::vector<std::string> byte_strings = {});
  CommandCall(CommandCall&&) noexcept;
  CommandCall& operator=(CommandCall&&) noexcept;
  ~CommandCall();  // an unanswered call is rejected, never left pending

  const std::string& name() const { return name_; }
  const AppHandle& app() const { return app_; }

  // Used by shell_command_arg, shell_respond and shell_reject.
  const Payload& payload() const { return payload_; }
  const std::vector<std::string>& byte_strings() const { return byte_strings_; }
  std::optional<json::ArgumentObject>& parsed_arguments() { return parsed_; }
  std::unique_ptr<Responder> take_responder() { return std::move(responder_); }
  bool answered() const { return responder_ == nullptr; }

 private:
  std::string name_;
  Payload payload_;
  std::vector<std::string> byte_strings_;
  std::unique_ptr<Responder> responder_;
  AppHandle app_;
  std::optional<json::ArgumentObject> parsed_;
};

// Argument reading by kind. The first call parses the payload; errors read
// "invalid args `<key>` for command `<name>`: <detail>". A member sent apart
// as a byte string reads as the array of numbers it stands for.
struct ArgText {};
struct ArgJson {};
struct ArgBytes {};
base::Result<std::string> shell_command_arg(CommandCall& call, std::string_view key, ArgText);
base::Result<json::Value> shell_command_arg(CommandCall& call, std::string_view key, ArgJson);
base::Result<std::vector<std::uint8_t>> shell_command_arg(CommandCall& call, std::string_view key, ArgBytes);

// Answers: nothing gives null, text a JSON string, optional text a string or
// null, a JSON value goes unchanged.
void shell_respond(CommandCall& call, std::nullopt_t);
void shell_respond(CommandCall& call, const std::string& text);
void shell_respond(CommandCall& call, const std::optional<std::string>& text);
void shell_respond(CommandCall& call, const json::Value& value);
void shell_reject(CommandCall& call, std::string error_text);

// An asynchronous command body: reads its arguments and runs on a worker
// thread; its result answers the call.
using AsyncCommand = std::function<base::Result<json::Value>(CommandCall& call)>;
// Moves the call into a task on the shell's worker threads.
void shell_spawn_command(CommandCall&& call, AsyncCommand command);

// The application's handler of command calls: true when it handled (answered
// or took over) the call; false leaves the call to the shell, which answers
// "Command <name> not found".
using CommandHandler = std::function<bool(CommandCall& call)>;

}  // namespace shell
