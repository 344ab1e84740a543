/*
 * Drives CallRouter with a handler that logs names and a defer function that only stores tasks, so
 * each test decides when queued calls are drained. Answers travel through TestResponder promises,
 * and a call counts as answered only if its future is ready at once. The tests cover refusal by
 * origin and name, handler outcomes including exceptions, and the queue's order under single,
 * nested and reentrant dialog holds.
 */
#include "shell/call_router.h"

#include <gtest/gtest.h>

#include <future>
#include <map>
#include <stdexcept>

#include "shell/testing/test_responder.h"

namespace shell {
namespace {

using testing::Answer;
using testing::rejected;
using testing::resolved;

constexpr const char* own_origin = "app://localhost";

// A path service whose every path lookup fails; these tests only pass the handle through.
struct NoPaths final : PathService {
  base::Result<std::filesystem::path> documents_dir() const override { return base::error("unknown path"); }
  base::Result<std::filesystem::path> state_dir() const override { return base::error("unknown path"); }
};

struct SentCall {
  PageCall call;
  std::future<Answer> answer;

  bool answered() const { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }
};

SentCall page_call(std::string name, std::string origin = own_origin, std::string args = "{}",
                   std::vector<std::string> byte_strings = {}) {
  std::promise<Answer> promise;
  auto answer = promise.get_future();
  // The promise moves into the responder, so the answer future becomes ready once the router or
  // handler resolves or rejects the call.
  return {PageCall{std::move(origin), std::move(name), std::move(args), std::move(byte_strings),
                   std::make_unique<testing::TestResponder>(std::move(promise))},
          std::move(answer)};
}

// A router whose handler logs each call it gets and then does what the test
// set for that name (by default it answers null), and whose deferred tasks
// wait until the test runs them.
class CallRouterTest : public ::testing::Test {
 protected:
  using Behaviour = std::function<bool(CommandCall&)>;

  // Routes the call and gives its answer, or "<no answer>" when none has come yet.
  Answer route(std::string name, std::string origin = own_origin) {
    auto sent = page_call(std::move(name), std::move(origin));
    router.route(std::move(sent.call));
    return sent.answered() ? sent.answer.get() : rejected("<no answer>");
  }

  std::future<Answer> route_later(std::string name) {
    auto sent = page_call(std::move(name));
    router.route(std::move(sent.call));
    return std::move(sent.answer);
  }

  void run_deferred() {
    // The tasks are taken out first, so a task that defers another while running leaves it for the
    // next run_deferred.
    auto tasks = std::move(deferred);
    deferred.clear();
    for (auto& task : tasks) task();
  }

  // These rules come from empty lists: under them plugin:dialog|message is refused, while the
  // other names in these tests are allowed.
  const AccessRules rules = shell_access_rules_new({}, {});
  const AppHandle app{std::make_shared<NoPaths>(), nullptr};
  std::map<std::string, Behaviour> behaviour;
  std::vector<std::string> handled;
  std::vector<std::function<void()>> deferred;
  CallRouter router{own_origin, rules,
                    [this](CommandCall& call) {
                      handled.push_back(call.name());
                      if (auto it = behaviour.find(call.name()); it != behaviour.end()) return it->second(call);
                      // A name with no behaviour set answers null and reports the call as handled.
                      shell_respond(call, std::nullopt);
                      return true;
                    },
                    app, [this](std::function<void()> task) { deferred.push_back(std::move(task)); }};
};

TEST_F(CallRouterTest, AnswersByOriginNameAndHandler) {
  behaviour["unknown"] = [](CommandCall&) { return false; };
  behaviour["own_answer"] = [](CommandCall& call) {
    shell_reject(call, "own answer");
    // Returns false after answering, so the router must not add its not-found rejection.
    return false;
  };
  behaviour["throws"] = [](CommandCall&) -> bool { throw std::runtime_error("boom"); };
  // A thrown non-exception reaches the catch-all and gets the message without a reason.
  behaviour["throws_other"] = [](CommandCall&) -> bool { throw 7; };
  // Answers and then throws; the guard does not reject a call that is already answered, so the
  // page sees "first".
  behaviour["answers_then_throws"] = [](CommandCall& call) -> bool {
    shell_respond(call, std::string("first"));
    throw std::runtime_error("late");
  };
  struct Case {
    const char* origin;
    const char* name;
    Answer expected;
    bool reaches_handler;
  } cases[] = {
      {own_origin, "write_output_file", resolved("null"), true},
      {own_origin, "unknown", rejected("Command unknown not found"), true},
      {own_origin, "own_answer", rejected("own answer"), true},
      {own_origin, "throws", rejected("command throws failed: boom"), true},
      {own_origin, "throws_other", rejected("command throws_other failed"), true},
      {own_origin, "answers_then_throws", resolved(R"("first")"), true},
      {own_origin, "plugin:dialog|message", rejected("Command plugin:dialog|message not allowed by ACL"), false},
      {"http://127.0.0.1:8080", "write_output_file", rejected("Command write_output_file not allowed by ACL"), false},
      // The origin is compared whole.
      {"app://localhost.example", "write_output_file", rejected("Command write_output_file not allowed by ACL"),
       false},
      {"", "write_output_file", rejected("Command write_output_file not allowed by ACL"), false},
  };
  // handled is cleared for each case, so reaches_handler checks one call; refused calls are
  // answered by the router alone.
  for (const auto& c : cases) {
    handled.clear();
    EXPECT_EQ(route(c.name, c.origin), c.expected) << c.origin << " " << c.name;
    EXPECT_EQ(handled.size(), c.reaches_handler ? 1u : 0u) << c.origin << " " << c.name;
  }
  EXPECT_TRUE(deferred.empty());
}

TEST_F(CallRouterTest, WithoutAHandlerEveryAllowedCallIsNotFound) {
  // A null handler makes every allowed call fall through to the not-found rejection.
  CallRouter bare(own_origin, rules, nullptr, app, [](std::function<void()>) {});
  auto sent = page_call("write_output_file");
  bare.route(std::move(sent.call));
  EXPECT_EQ(sent.answer.get(), rejected("Command write_output_file not found"));
}

TEST_F(CallRouterTest, TheHandlerGetsTheCallAsSentWithTheAppHandle) {
  std::optional<CommandCall> taken;
  // The name carries an embedded NUL byte, so it must pass through whole and not be cut at that
  // byte.
  behaviour[std::string("take\0x", 6)] = [&](CommandCall& call) {
    // Moving the call out leaves the router's copy without a responder, so destroying that copy at
    // the end of dispatch adds no rejection.
    taken = std::move(call);
    return true;
  };
  // The args text and its byte string pass through unread; the router does not resolve the mark.
  auto sent = page_call(std::string("take\0x", 6), own_origin, R"({"k":"\u0000shell-bytes:0"})", {"\x01\x02"});
  router.route(std::move(sent.call));
  ASSERT_TRUE(taken);
  EXPECT_FALSE(sent.answered());  // a handler that took the call answers when it likes
  EXPECT_EQ(taken->name(), std::string("take\0x", 6));
  EXPECT_EQ(std::get<std::string>(taken->payload()), R"({"k":"\u0000shell-bytes:0"})");
  EXPECT_EQ(taken->byte_strings(), std::vector<std::string>{"\x01\x02"});
  EXPECT_EQ(taken->app().path, app.path);
  shell_respond(*taken, std::string("late"));
  EXPECT_EQ(sent.answer.get(), resolved(R"("late")"));
}

TEST_F(CallRouterTest, CallsWaitInOrderWhileADialogIsOpen) {
  // A hold is open before any call, so all three queue, the refused one too: the access check runs
  // only at dispatch.
  router.hold_calls();
  auto first = route_later("first");
  auto refused = route_later("plugin:dialog|message");
  auto second = route_later("second");
  EXPECT_TRUE(handled.empty());
  EXPECT_NE(refused.wait_for(std::chrono::seconds(0)), std::future_status::ready);

  // Taken up later, not inside the closing of the dialog.
  router.release_calls();
  EXPECT_TRUE(handled.empty());
  auto after_close = route_later("after_close");  // the task has not run yet: it waits behind
  ASSERT_EQ(deferred.size(), 1u);
  run_deferred();
  // The single deferred task drains the calls in arrival order: it handles the allowed ones and
  // refuses the dialog call in its place.
  EXPECT_EQ(handled, (std::vector<std::string>{"first", "second", "after_close"}));
  EXPECT_EQ(refused.get(), rejected("Command plugin:dialog|message not allowed by ACL"));
  for (auto* answer : {&first, &second, &after_close}) EXPECT_EQ(answer->get(), resolved("null"));

  // With the queue empty and no hold, a call dispatches at once and defers nothing.
  route("next");
  EXPECT_EQ(handled.back(), "next");
  EXPECT_TRUE(deferred.empty());
}

TEST_F(CallRouterTest, OnlyTheLastOfNestedDialogsReleasesTheCalls) {
  // With no hold open, release_calls changes nothing, so the two holds below need exactly two
  // releases.
  router.release_calls();  // with no dialog open: nothing to undo
  router.hold_calls();
  router.hold_calls();
  auto waiting = route_later("waiting");
  router.release_calls();
  // The first release leaves one hold in place, so no drain is deferred yet.
  EXPECT_TRUE(deferred.empty());
  router.release_calls();
  run_deferred();
  EXPECT_EQ(handled, std::vector<std::string>{"waiting"});
  EXPECT_EQ(waiting.get(), resolved("null"));
}

TEST_F(CallRouterTest, ADialogOpenedByAWaitingCallHoldsTheCallsBehindIt) {
  behaviour["opens"] = [&](CommandCall& call) {
    router.hold_calls();  // and the dialog stays open after the handler
    shell_respond(call, std::nullopt);
    return true;
  };
  router.hold_calls();
  route_later("opens");
  auto behind = route_later("behind");
  router.release_calls();
  run_deferred();
  // opens calls hold_calls without a matching release, so once the first drain dispatches it the
  // count is one again and behind stays queued.
  EXPECT_EQ(handled, std::vector<std::string>{"opens"});
  // This release closes the dialog that opens left open and defers a second drain.
  router.release_calls();
  run_deferred();
  EXPECT_EQ(handled, (std::vector<std::string>{"opens", "behind"}));
  EXPECT_EQ(behind.get(), resolved("null"));
}

// The save dialog's command: the dialog runs a nested loop inside the
// handler, where the page's next calls arrive.
TEST_F(CallRouterTest, ACallMadeDuringADialogCommandIsHandledAfterIt) {
  std::vector<std::future<Answer>> during;
  // Inside the handler the hold makes "during" queue, and the release then defers the drain, so
  // "during" runs only after the dialog command has answered.
  behaviour["dialog"] = [&](CommandCall& call) {
    router.hold_calls();
    during.push_back(route_later("during"));
    router.release_calls();
    shell_respond(call, std::string("chosen"));
    return true;
  };
  EXPECT_EQ(route("dialog"), resolved(R"("chosen")"));
  EXPECT_EQ(handled, std::vector<std::string>{"dialog"});
  run_deferred();
  EXPECT_EQ(handled, (std::vector<std::string>{"dialog", "during"}));

  // Taken up from the queue, the dialog command keeps the calls behind it
  // waiting behind it, the one made during its dialog last.
  router.hold_calls();
  // Both calls queue behind the hold. The drain dispatches dialog, whose own hold puts during at
  // the back behind queued, and whose release defers another drain while the current loop goes on.
  route_later("dialog");
  route_later("queued");
  router.release_calls();
  run_deferred();
  EXPECT_EQ(handled, (std::vector<std::string>{"dialog", "during", "dialog", "queued", "during"}));
  // The second deferred drain finds the queue already empty.
  run_deferred();
  EXPECT_EQ(handled.size(), 5u);
  for (auto& answer : during) EXPECT_EQ(answer.get(), resolved("null"));
}

}  // namespace
}  // namespace shell
