#include <variant>

#include "byte_arrays.h"
#include "shell/command_call.h"

namespace shell {

namespace {

base::Error argument_error(const CommandCall& call, std::string_view key, const std::string& detail) {
  return base::error("invalid args `" + std::string(key) + "` for command `" + call.name() + "`: " + detail);
}

// A member that the bridge sent apart from the JSON text: the UTF-8 string of
// its bytes.
struct ByteString {
  std::string_view utf8;
};
using Member = std::variant<std::string_view /* JSON text */, ByteString>;

// The member, after checking the payload once per call.
base::Result<Member> member_of(CommandCall& call, std::string_view key) {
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
  // The bridge sends marks only beside their strings, and then none of the
  // page's own data looks like one; without strings, a mark-like text is text.
  const auto mark = call.byte_strings().empty() ? std::nullopt : byte_string_mark(*member);
  if (!mark) return Member(*member);
  if (*mark >= call.byte_strings().size()) return argument_error(call, key, "malformed byte array mark");
  return Member(ByteString{call.byte_strings()[*mark]});
}

template <class T>
base::Result<T> read_argument(CommandCall& call, std::string_view key,
                              base::Result<T> (*decode)(std::string_view)) {
  auto member = member_of(call, key);
  if (!member) return std::move(member).take_error();
  std::string array_text;  // made only for a byte string read as another kind
  std::string_view text;
  if (const auto* bytes = std::get_if<ByteString>(&*member)) {
    auto made = array_text_of(bytes->utf8);
    if (!made) return argument_error(call, key, made.error());
    array_text = std::move(*made);
    text = array_text;
  } else {
    text = std::get<std::string_view>(*member);
  }
  auto value = decode(text);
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

// Bytes sent apart need no numbers in between.
base::Result<std::vector<std::uint8_t>> shell_command_arg(CommandCall& call, std::string_view key, ArgBytes) {
  auto member = member_of(call, key);
  if (!member) return std::move(member).take_error();
  const auto* bytes = std::get_if<ByteString>(&*member);
  auto value = bytes ? bytes_of(bytes->utf8) : json::read_bytes(std::get<std::string_view>(*member));
  if (!value) return argument_error(call, key, value.error());
  return value;
}

}  // namespace shell
