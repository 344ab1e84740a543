/*
 * Drives the LINE commands and the probe against a loopback TLS server that records every request
 * and answers through the fixture's replaceable reply function. line_api_for routes the real host
 * names to that server, so each test sees the method, target, Host header, other headers and body
 * exactly as sent. Cases vary the status and the body, and they include replies that break off or
 * hang. outcome() turns every result into one comparable line of text. Together the tests fix the
 * reading rules: create and list read the body before the status, while upload and delete test the
 * status first.
 */
#include "tool/line_commands.h"

#include <chrono>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "net/testing/stalled_lookup.h"
#include "net/testing/tls_server.h"
#include "tool/line_api.h"
#include "tool/testing/line_api.h"

namespace {

using namespace std::chrono_literals;
using tls_test::ReceivedRequest;
using tls_test::Reply;

const std::string token = "test-channel-token";

// A head whose body never comes: whoever reads it waits for ever.
Reply endless(int status) {
  // Built on broken_off but set to hang instead of ending. A caller that reads the body never
  // returns, and only a caller that skips the body can finish.
  Reply reply = tls_test::broken_off(status, "{", 1000);
  reply.then = Reply::Then::hang;
  return reply;
}

class LineCommands : public ::testing::Test {
 protected:
  // Declared before server, so it exists before the server's handler can call it; tests replace
  // it, and the change applies from the next request on.
  std::function<Reply(const ReceivedRequest&)> reply = [](const ReceivedRequest&) {
    return tls_test::answer(200, R"({"richMenuId":"richmenu-1"})");
  };
  tls_test::TlsServer server{[this](const ReceivedRequest& request) { return reply(request); }};
  // Built from server, which is declared just above and so is constructed first.
  const tool::LineApi api = tool::line_api_for(server);

  // A count other than one fails the test without stopping it; with no requests a default request
  // is returned, so the caller's checks fail instead of crashing.
  ReceivedRequest only_request() {
    const auto requests = server.requests();
    EXPECT_EQ(requests.size(), 1u);
    return requests.empty() ? ReceivedRequest{} : requests.front();
  }
};

// An answer or an error text, whichever a call gave.
template <class T>
std::string outcome(const base::Result<T>& result) {
  // For example, a Status gives "ok", a created id gives "ok: richmenu-1", and a listed value
  // gives its compact JSON text.
  if (!result.ok()) return "error: " + result.error();
  if constexpr (std::is_same_v<T, base::Unit>) {
    return "ok";
  } else if constexpr (std::is_same_v<T, std::string>) {
    return "ok: " + *result;
  } else {
    return "ok: " + json::write(*result);
  }
}

TEST_F(LineCommands, CreateSendsTheBodyAgainSortedAndCompact) {
  // The members arrive in the order in which the page builds them.
  const auto body = json::parse(R"({
    "size": {"width": 2500, "height": 1686},
    "selected": false,
    "name": "営業中 20260101000000",
    "chatBarText": "メニュー",
    "areas": [{"bounds": {"x": 0, "y": 0, "width": 1250, "height": 843},
               "action": {"type": "message", "text": "予約\n\"今すぐ\"", "label": "A"}}]
  })");
  ASSERT_TRUE(body.ok()) << body.error();

  const auto id = tool::create_rich_menu(api, token, *body);
  EXPECT_EQ(outcome(id), "ok: richmenu-1");

  const ReceivedRequest request = only_request();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.target, "/v2/bot/richmenu");
  EXPECT_EQ(request.header("Host"), "api.line.me");
  // EXPECT_TRUE prints no operand values on failure, so the token text stays out of the log.
  EXPECT_TRUE(request.header("Authorization") == "Bearer " + token);
  EXPECT_EQ(request.header("Content-Type"), "application/json");
  // The members come out sorted by key and without spaces; the escaped line break and quotes
  // inside the text keep their escapes.
  EXPECT_EQ(request.body,
            R"({"areas":[{"action":{"label":"A","text":"予約\n\"今すぐ\"","type":"message"},)"
            R"("bounds":{"height":843,"width":1250,"x":0,"y":0}}],)"
            R"("chatBarText":"メニュー","name":"営業中 20260101000000","selected":false,)"
            R"("size":{"height":1686,"width":2500}})");
}

TEST_F(LineCommands, CreateReadsTheBodyFirstAndWantsAStringId) {
  struct Case {
    Reply reply;
    std::string expected;
  };
  // 299 still counts as success and an empty id is accepted; an array body, a null id or a numeric
  // id fails; a body that breaks off fails with the read error even under status 500, because the
  // body is read first.
  const Case cases[] = {
      {tls_test::answer(200, R"({"richMenuId":"richmenu-9","x":1})"), "ok: richmenu-9"},
      {tls_test::answer(299, R"({"richMenuId":""})"), "ok: "},
      {tls_test::answer(200, "{}"), "error: richMenuId was not returned"},
      {tls_test::answer(200, R"({"richMenuId":null})"), "error: richMenuId was not returned"},
      {tls_test::answer(200, R"({"richMenuId":5})"), "error: richMenuId was not returned"},
      {tls_test::answer(201, R"([{"richMenuId":"richmenu-9"}])"), "error: richMenuId was not returned"},
      {tls_test::answer(200, ""), "error: EOF while parsing a value at line 1 column 0"},
      {tls_test::answer(300, R"({"richMenuId":"richmenu-9"})"),
       R"(error: LINE API error 300: {"richMenuId":"richmenu-9"})"},
      {tls_test::answer(400, ""), "error: LINE API error 400: "},
      {tls_test::answer(401, "{ \"message\" : \"Authentication failed\",\n  \"details\": [ ] }\n"),
       "error: LINE API error 401: { \"message\" : \"Authentication failed\",\n  \"details\": [ ] }\n"},
      {tls_test::broken_off(200, R"({"richMenuId":"rich)", 40), "error: error decoding response body"},
      {tls_test::broken_off(500, R"({"message":)", 40), "error: error decoding response body"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply.bytes);
    // The lambda captures c by reference; this is safe because each call finishes within its own
    // iteration.
    reply = [&](const ReceivedRequest&) { return c.reply; };
    EXPECT_EQ(outcome(tool::create_rich_menu(api, token, json::Value::object())), c.expected);
  }
}

TEST_F(LineCommands, ListAnswersWhateverJsonTheApiGave) {
  struct Case {
    Reply reply;
    std::string expected;
  };
  // Any JSON at all is accepted and written back sorted and compact; an empty 200 body fails in
  // the parser.
  const Case cases[] = {
      {tls_test::answer(200, R"({"richmenus":[{"richMenuId":"r1","name":"n"}]})"),
       R"(ok: {"richmenus":[{"name":"n","richMenuId":"r1"}]})"},
      {tls_test::answer(200, R"({"other": true})"), R"(ok: {"other":true})"},
      {tls_test::answer(200, ""), "error: EOF while parsing a value at line 1 column 0"},
      {tls_test::answer(503, "busy"), "error: LINE API error 503: busy"},
      {tls_test::broken_off(200, R"({"richmenus":[)", 100), "error: error decoding response body"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply.bytes);
    reply = [&](const ReceivedRequest&) { return c.reply; };
    EXPECT_EQ(outcome(tool::list_rich_menus(api, token)), c.expected);
  }
  // All the list requests are alike, so checking the first one covers the rest.
  const auto requests = server.requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/v2/bot/richmenu/list");
  EXPECT_EQ(requests[0].header("Host"), "api.line.me");
  EXPECT_TRUE(requests[0].header("Authorization") == "Bearer " + token);
}

TEST_F(LineCommands, UploadSendsTheBytesToTheDataHost) {
  reply = [](const ReceivedRequest&) { return tls_test::answer(200, "{}"); };
  // NUL, 0xFF and CR LF bytes show that the body goes out byte for byte.
  const std::vector<std::uint8_t> image = {0x89, 'P', 'N', 'G', 0, 0xFF, '\r', '\n'};
  EXPECT_EQ(outcome(tool::upload_rich_menu_image(api, token, "rich/menu?1", image, "image/png")), "ok");

  const ReceivedRequest request = only_request();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.header("Host"), "api-data.line.me");
  // The id is escaped as a single path segment: "/" becomes %2F and "?" becomes %3F.
  EXPECT_EQ(request.target, "/v2/bot/richmenu/rich%2Fmenu%3F1/content");
  EXPECT_TRUE(request.header("Authorization") == "Bearer " + token);
  EXPECT_EQ(request.header("Content-Type"), "image/png");
  EXPECT_TRUE(request.body == std::string(image.begin(), image.end()));
}

TEST_F(LineCommands, DeleteNamesTheIdAsOneSegment) {
  EXPECT_EQ(outcome(tool::delete_rich_menu(api, token, "a/b?c")), "ok");
  const ReceivedRequest request = only_request();
  EXPECT_EQ(request.method, "DELETE");
  EXPECT_EQ(request.header("Host"), "api.line.me");
  EXPECT_EQ(request.target, "/v2/bot/richmenu/a%2Fb%3Fc");
  EXPECT_TRUE(request.header("Authorization") == "Bearer " + token);
  EXPECT_EQ(request.body, "");
}

// A dot segment would be dropped from the URL, and the delete sent elsewhere.
TEST_F(LineCommands, DotIdsStayInTheRichMenuPath) {
  // Unescaped, "/v2/bot/richmenu/.." would be resolved to "/v2/bot/".
  EXPECT_EQ(outcome(tool::delete_rich_menu(api, token, "..")), "ok");
  EXPECT_EQ(outcome(tool::delete_rich_menu(api, token, ".")), "ok");
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].target, "/v2/bot/richmenu/%2E%2E");
  EXPECT_EQ(requests[1].target, "/v2/bot/richmenu/%2E");
}

TEST_F(LineCommands, UploadAndDeleteTestTheStatusFirst) {
  struct Case {
    Reply reply;
    std::string expected;
  };
  // A 200 that breaks off and a 202 whose body never ends still give "ok", because a success body
  // is never read; a 500 whose body cannot be read reports an empty body.
  const Case cases[] = {
      {tls_test::answer(200, "not json at all"), "ok"},
      {tls_test::answer(299, ""), "ok"},
      {tls_test::broken_off(200, "{", 50), "ok"},
      {endless(202), "ok"},
      {tls_test::answer(300, "moved?"), "error: LINE API error 300: moved?"},
      {tls_test::answer(404, R"({"message": "Not found", "details": []})"),
       R"(error: LINE API error 404: {"message": "Not found", "details": []})"},
      {tls_test::broken_off(500, R"({"message":)", 50), "error: LINE API error 500: "},
  };
  // The same seven cases run against both commands.
  const std::pair<std::string, std::function<base::Status()>> commands[] = {
      {"upload", [&] { return tool::upload_rich_menu_image(api, token, "richmenu-1", {1, 2, 3}, "image/jpeg"); }},
      {"delete", [&] { return tool::delete_rich_menu(api, token, "richmenu-1"); }},
  };
  for (const auto& [name, command] : commands) {
    for (const Case& c : cases) {
      SCOPED_TRACE(name + " " + c.reply.bytes);
      reply = [&](const ReceivedRequest&) { return c.reply; };
      EXPECT_EQ(outcome(command()), c.expected);
    }
  }
}

TEST_F(LineCommands, TokenOrContentTypeWithALineBreakSendsNothing) {
  const std::string broken = "abc\ndef";
  const std::pair<std::string, std::function<std::string()>> calls[] = {
      {"create", [&] { return outcome(tool::create_rich_menu(api, broken, json::Value::object())); }},
      {"upload", [&] { return outcome(tool::upload_rich_menu_image(api, broken, "r", {1}, "image/png")); }},
      {"upload type", [&] { return outcome(tool::upload_rich_menu_image(api, token, "r", {1}, "image/png\r\nX: y")); }},
      {"list", [&] { return outcome(tool::list_rich_menus(api, broken)); }},
      {"delete", [&] { return outcome(tool::delete_rich_menu(api, broken, "r")); }},
  };
  // A line break in a header value makes the request builder refuse the request, so no connection
  // is ever opened; the "upload type" case carries CR LF in the Content-Type header.
  for (const auto& [name, call] : calls) EXPECT_EQ(call(), "error: builder error") << name;
  EXPECT_EQ(server.connections(), 0);
}

TEST_F(LineCommands, TransportFailureNamesTheRequestUrl) {
  tool::LineApi refused = api;
  // The test server's CA is not in the product's list, so no TLS handshake succeeds.
  refused.client.roots = tool::line_api_default()->client.roots;
  // The error names the escaped URL: the id "a b" appears as "a%20b".
  EXPECT_EQ(outcome(tool::upload_rich_menu_image(refused, token, "a b", {1}, "image/png")),
            "error: error sending request for url (https://api-data.line.me/v2/bot/richmenu/a%20b/content)");
  EXPECT_EQ(outcome(tool::delete_rich_menu(refused, token, "richmenu-1")),
            "error: error sending request for url (https://api.line.me/v2/bot/richmenu/richmenu-1)");
  EXPECT_TRUE(server.requests().empty());
}

// A pasted token can be huge; each request still goes out whole.
TEST_F(LineCommands, RequestWithAHugeTokenGoesOutWhole) {
  // 300,000 bytes, sent in the Authorization header of each of the three requests.
  const std::string huge = std::string(300'000, 'T');
  reply = [](const ReceivedRequest& request) {
    return tls_test::answer(200, request.method == "GET" ? R"({"richmenus":[]})" : "{}");
  };
  struct Call {
    std::string name;
    std::function<std::string()> call;
    std::string outcome;
  };
  const Call calls[] = {
      {"list", [&] { return outcome(tool::list_rich_menus(api, huge)); }, R"(ok: {"richmenus":[]})"},
      {"delete", [&] { return outcome(tool::delete_rich_menu(api, huge, "richmenu-1")); }, "ok"},
      {"upload of no bytes", [&] { return outcome(tool::upload_rich_menu_image(api, huge, "richmenu-1", {}, "image/png")); },
       "ok"},
  };
  for (const Call& c : calls) EXPECT_EQ(c.call(), c.outcome) << c.name;
  const auto requests = server.requests();
  // Exactly one request per call, so a large header neither splits a request nor repeats it.
  ASSERT_EQ(requests.size(), std::size(calls));
  for (const ReceivedRequest& request : requests) EXPECT_TRUE(request.header("Authorization") == "Bearer " + huge);
}

class LineProbe : public LineCommands {};

TEST_F(LineProbe, ReportsBothStatusesWithoutAToken) {
  struct Case {
    int api_status, data_status;
    std::string report;
  };
  const Case cases[] = {
      {401, 404, "api.line.me=401, api-data.line.me=404"},
      {200, 500, "api.line.me=200, api-data.line.me=500"},
  };
  for (const Case& c : cases) {
    // A fresh server for each case. Its replies never end, which shows the probe stops after the
    // response head and reports the status alone.
    tls_test::TlsServer hosts([&](const ReceivedRequest& request) {
      const bool data_host = request.header("Host") == "api-data.line.me";
      return endless(data_host ? c.data_status : c.api_status);
    });
    EXPECT_EQ(outcome(tool::check_line_connectivity(tool::line_api_for(hosts))), "ok: " + c.report);

    const auto requests = hosts.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].header("Host"), "api.line.me");
    EXPECT_EQ(requests[0].target, "/v2/bot/richmenu/list");
    EXPECT_EQ(requests[1].header("Host"), "api-data.line.me");
    EXPECT_EQ(requests[1].target, "/v2/bot/richmenu/test/content");
    for (const ReceivedRequest& request : requests) {
      EXPECT_EQ(request.method, "GET");
      // The probe sends no token; the only header checked besides Host is libcurl's default
      // Accept.
      EXPECT_EQ(request.header("Authorization"), std::nullopt);
      EXPECT_EQ(request.header("Accept"), "*/*");
    }
  }
}

// However the first host fails to answer, the probe answers when its limit
// runs out, and the data host is never contacted.
TEST_F(LineProbe, ApiHostThatGivesNoAnswerEndsTheCallAtTheLimit) {
  reply = [](const ReceivedRequest&) { return tls_test::silence(); };
  const tls_test::StalledLookups stalled;
  tool::LineApi silent = api;
  silent.probe_limit = 500ms;
  tool::LineApi unresolved = silent;
  // Index 0 is the API host's route, which the probe's first request uses.
  unresolved.client.connect_to[0].to_host = tls_test::stalled_host;
  const std::pair<std::string, const tool::LineApi&> cases[] = {
      {"silent after the request", silent},
      {"name lookup that stalls", unresolved},
  };
  for (const auto& [name, probed] : cases) {
    SCOPED_TRACE(name);
    const auto started = std::chrono::steady_clock::now();
    const auto report = tool::check_line_connectivity(probed);
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(outcome(report), "error: error sending request for url (https://api.line.me/v2/bot/richmenu/list)");
    // The bounds show that the limit is applied once to the whole request, whether the wait is in
    // the lookup or after the request is sent.
    EXPECT_GE(waited, 500ms);
    EXPECT_LT(waited, 1500ms);
  }
  // The one request that arrived is the silent case's, to the API host.
  const ReceivedRequest first = only_request();
  EXPECT_EQ(first.header("Host"), "api.line.me");
}

TEST_F(LineProbe, DataHostThatCannotBeResolvedEndsTheCall) {
  tool::LineApi unresolvable = api;
  // A label longer than 63 bytes fails name lookup without any query leaving the machine.
  unresolvable.client.connect_to[1].to_host = std::string(64, 'x') + ".invalid";
  // The API host still answers with the fixture's default reply, so the failure comes from the
  // second probe request only.
  EXPECT_EQ(outcome(tool::check_line_connectivity(unresolvable)),
            "error: error sending request for url (https://api-data.line.me/v2/bot/richmenu/test/content)");
  const ReceivedRequest first = only_request();
  EXPECT_EQ(first.header("Host"), "api.line.me");
}

}  // namespace
