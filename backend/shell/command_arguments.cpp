#include "shell/command_call.h"

namespace shell {

namespace {

base::Error argument_error(const CommandCall& call, std::string_view key, const std::string& detail) {
  return base::error("invalid args `" + std::string(key) + "` for command `" + call.name() + "`: " + detail);
}

// The member's JSON text, after checking the payload once per call.
base::Result<std::string_view> member_text(CommandCall& call, std::string_view key) {
  const auto* text = std::get_if<std::string>(&call.payload());
  if (!text) {
    return argument_error(call, key,
                          "command " + call.name() + " expected a value for key " + std::string(key) +
                              " but the IPC call used a bytes payload");
  }
  auto& parsed = call.parsed_arguments();
  if (!parsed) {
    auto checked = json::ArgumentObject::parse(*text);
    if (!checked) return argument_error(call, key, checked.error());
    parsed = std::move(checked).value();
  }
  const auto member = parsed->member(key);
  if (!member) {
    return argument_error(call, key, "command " + call.name() + " missing required key " + std::string(key));
  }
  return *member;
}

template <class T>
base::Result<T> read_argument(CommandCall& call, std::string_view key,
                              base::Result<T> (*decode)(std::string_view)) {
  auto member = member_text(call, key);
  if (!member) return std::move(member).take_error();
  auto value = decode(*member);
  if (!value) return argument_error(call, key, value.error());
  return value;
}

}  // namespace

base::Result<std::string> shell_command_arg(CommandCall& call, std::string_view key, ArgText) {
  return read_argument(call, key, &json::read_text);
}

base::Result<json::Value> shell_command_arg(CommandCall& call, std::string_view key, ArgJson) {
  return read_argument(call, key, &json::read_value);
}

base::Result<std::vector<std::uint8_t>> shell_command_arg(CommandCall& call, std::string_view key, ArgBytes) {
  return read_argument(call, key, &json::read_bytes);
}

}  // namespace shell
