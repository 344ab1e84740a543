/*
 * Tests argument reading of each kind, the error frame added around decode failures, and byte
 * strings standing in for arrays. It also tests single answers, the rejection of calls dropped
 * unanswered, and shell_spawn_command running bodies on worker threads with enough concurrency
 * that waiting tasks never block later ones.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <latch>
#include <thread>
#include <vector>

#include "shell/command_call.h"
#include "shell/testing/test_responder.h"

namespace {

using shell::testing::make_call;
using shell::testing::rejected;
using shell::testing::resolved;

// Reads one argument of the given kind from a fresh call and flattens the outcome to a string:
// either the error text, or the value prefixed by its kind, with bytes listed in decimal.
template <class Kind>
std::string read(std::string payload, std::string_view key, std::vector<std::string> byte_strings = {}) {
  auto call = make_call("some_command", std::move(payload), {}, std::move(byte_strings));
  auto value = shell::shell_command_arg(call.call, key, Kind{});
  if (!value) return value.error();
  if constexpr (std::is_same_v<Kind, shell::ArgBytes>) {
    std::string listed = "bytes";
    for (const auto byte : *value) listed += " " + std::to_string(byte);
    return listed;
  } else if constexpr (std::is_same_v<Kind, shell::ArgJson>) {
    return "value " + json::write(*value);
  } else {
    return "text " + *value;
  }
}

TEST(ShellCommandArg, ReadsEachKindOrFramesTheError) {
  const std::string frame = "invalid args `k` for command `some_command`: ";
  EXPECT_EQ(read<shell::ArgText>(R"({"k":" A "})", "k"), "text  A ");
  EXPECT_EQ(read<shell::ArgJson>(R"({"k":null})", "k"), "value null");
  EXPECT_EQ(read<shell::ArgBytes>(R"({"k":[1,2,3]})", "k"), "bytes 1 2 3");
  // Keys match exactly, so K and k_ do not count as k, and a payload of null has no k either.
  EXPECT_EQ(read<shell::ArgText>(R"({"K":"x","k_":"y"})", "k"),
            frame + "command some_command missing required key k");
  EXPECT_EQ(read<shell::ArgText>("null", "k"), frame + "command some_command missing required key k");
  EXPECT_EQ(read<shell::ArgText>(R"({"k":5})", "k"), frame + "invalid type: integer `5`, expected a string");
  EXPECT_EQ(read<shell::ArgBytes>(R"({"k":[256]})", "k"), frame + "invalid value: integer `256`, expected u8");
  // The payload is parsed whole on the first read, so syntax errors carry a line and column within
  // the payload; column 8 is the closing brace after the comma.
  EXPECT_EQ(read<shell::ArgJson>(R"({"k":1,})", "k"), frame + "trailing comma at line 1 column 8");
  // Found by the check of the whole payload, so placed in it, not in the member.
  EXPECT_EQ(read<shell::ArgJson>("{\"j\":0,\n\"k\":1e400}", "k"), frame + "number out of range at line 2 column 9");
}

// A member sent apart as a byte string reads exactly as its array would.
TEST(ShellCommandArg, ByteStringsReadAsTheirArrays) {
  const std::string frame = "invalid args `k` for command `some_command`: ";
  // k points at string 1 and j at string 0, so the index in a mark, not the order of the members,
  // picks the string.
  const std::string marked = R"({"k":"\u0000shell-bytes:1","j":"\u0000shell-bytes:0"})";
  const std::vector<std::string> strings = {"A", "\x01\xC3\xBF"};
  // String 1 is byte 1 followed by U+00FF as two UTF-8 bytes, which gives 1 and 255.
  EXPECT_EQ(read<shell::ArgBytes>(marked, "k", strings), "bytes 1 255");
  EXPECT_EQ(read<shell::ArgBytes>(marked, "j", strings), "bytes 65");
  EXPECT_EQ(read<shell::ArgJson>(marked, "k", strings), "value [1,255]");
  // Reading as text decodes the array text [1,255], so the error equals the one for a plain array
  // member.
  EXPECT_EQ(read<shell::ArgText>(marked, "k", strings), read<shell::ArgText>(R"({"k":[1,255]})", "k"));
  // With only one string, index 1 is out of range.
  EXPECT_EQ(read<shell::ArgBytes>(marked, "k", {"A"}), frame + "malformed byte array mark");
  // U+0100 is not a single byte, so converting the string to array text fails.
  EXPECT_EQ(read<shell::ArgBytes>(marked, "k", {"A", "\xC4\x80"}), frame + "malformed byte array in the arguments");
  // Without strings beside it, a mark-like text is plain text; so is one nested deeper.
  EXPECT_EQ(read<shell::ArgText>(R"({"k":"\u0000shell-bytes:0"})", "k"), std::string("text \0shell-bytes:0", 19));
  EXPECT_EQ(read<shell::ArgJson>(R"({"k":["\u0000shell-bytes:0"]})", "k", {"A"}), R"(value ["\u0000shell-bytes:0"])");
}

TEST(ShellCommandArg, RawPayloadHasNoArguments) {
  auto call = make_call("some_command", std::vector<std::uint8_t>{1, 2});
  // A bytes payload has no JSON object to look into, so every key fails before any parse.
  EXPECT_EQ(shell::shell_command_arg(call.call, "k", shell::ArgText{}).error(),
            "invalid args `k` for command `some_command`: command some_command expected a value for key k "
            "but the IPC call used a bytes payload");
}

TEST(ShellRespond, AnswersOnceAsJson) {
  struct Case {
    std::function<void(shell::CommandCall&)> answer;
    shell::testing::Answer expected;
  } cases[] = {
      {[](auto& c) { shell::shell_respond(c, std::nullopt); }, resolved("null")},
      {[](auto& c) { shell::shell_respond(c, std::string("a\"b")); }, resolved(R"("a\"b")")},
      {[](auto& c) { shell::shell_respond(c, std::optional<std::string>()); }, resolved("null")},
      {[](auto& c) { shell::shell_respond(c, std::optional<std::string>("p")); }, resolved(R"("p")")},
      {[](auto& c) { shell::shell_respond(c, json::Value{{"b", 1}, {"a", 2}}); }, resolved(R"({"a":2,"b":1})")},
      {[](auto& c) { shell::shell_reject(c, "failed"); }, rejected("failed")},
  };
  for (auto& c : cases) {
    auto call = make_call("x", "{}");
    c.answer(call.call);
    EXPECT_TRUE(call.call.answered());
    // Sent after the first answer, this rejection finds no responder and is dropped.
    shell::shell_reject(call.call, "second answer");  // dropped
    EXPECT_EQ(call.wait(), c.expected);
  }
}

TEST(CommandCall, DroppedWithoutAnswerIsRejected) {
  auto call = make_call("forgotten", "{}");
  { shell::CommandCall dropped = std::move(call.call); }
  EXPECT_EQ(call.wait(), rejected("command forgotten ended without an answer"));
}

TEST(CommandCall, OverwrittenWithoutAnswerIsRejected) {
  auto first = make_call("first", "{}");
  auto second = make_call("second", "{}");
  // The move assignment rejects first's own call, and first.call then carries second's responder,
  // so answering it resolves second.
  first.call = std::move(second.call);
  EXPECT_EQ(first.wait(), rejected("command first ended without an answer"));
  shell::shell_respond(first.call, std::nullopt);
  EXPECT_EQ(second.wait(), resolved("null"));
}

TEST(ShellSpawnCommand, RunsOnWorkerAndAnswersWithTheResult) {
  const auto caller = std::this_thread::get_id();
  struct Case {
    shell::AsyncCommand command;
    shell::testing::Answer expected;
  } cases[] = {
      {[&](shell::CommandCall& call) -> base::Result<json::Value> {
         // Fails when the body runs on the test's thread, which shows that the command went to a
         // worker.
         if (std::this_thread::get_id() == caller) return base::error("ran on the calling thread");
         auto text = shell::shell_command_arg(call, "k", shell::ArgText{});
         if (!text) return std::move(text).take_error();
         return json::Value(*text + "!");
       },
       resolved(R"("v!")")},
      {[](shell::CommandCall&) -> base::Result<json::Value> { return base::error("body failed"); },
       rejected("body failed")},
      {[](shell::CommandCall& call) -> base::Result<json::Value> {
         auto missing = shell::shell_command_arg(call, "absent", shell::ArgText{});
         if (!missing) return std::move(missing).take_error();
         return json::Value();
       },
       rejected("invalid args `absent` for command `spawned`: command spawned missing required key absent")},
      {[](shell::CommandCall&) -> base::Result<json::Value> { throw std::runtime_error("thrown"); },
       rejected("command spawned failed: thrown")},
      {[](shell::CommandCall&) -> base::Result<json::Value> { throw 7; }, rejected("command spawned failed")},
  };
  for (auto& c : cases) {
    auto call = make_call("spawned", R"({"k":"v"})");
    shell::shell_spawn_command(std::move(call.call), c.command);
    EXPECT_EQ(call.wait(), c.expected);
  }
}

TEST(ShellSpawnCommand, EveryTaskRunsAtOnceHoweverManyWait) {
  // Tasks that each wait until all have started finish only when all run at
  // once: a request that hangs must not hold up the calls after it.
  const std::size_t count = 4 * std::max(4u, std::thread::hardware_concurrency()) + 1;
  std::latch all_started(static_cast<std::ptrdiff_t>(count));
  std::vector<shell::testing::TestCall> calls;
  for (std::size_t i = 0; i < count; ++i) {
    calls.push_back(make_call("waiting", "{}"));
    shell::shell_spawn_command(std::move(calls.back().call), [&](shell::CommandCall&) -> base::Result<json::Value> {
      all_started.count_down();
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      // Each task polls the latch until all tasks have counted down; a task still waiting after
      // ten seconds returns the error alone, and its answer then fails the check below.
      while (!all_started.try_wait()) {
        if (std::chrono::steady_clock::now() > until) return base::error("alone");
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      return json::Value(true);
    });
  }
  for (auto& call : calls) EXPECT_EQ(call.wait(), resolved("true"));
}

}  // namespace
