/*
 * Tests the net client against a local TLS test server that answers for the test host, records
 * each request and counts connections. The fixture builds that server with a replaceable reply,
 * settings that route the host to it and trust its roots, and a client from those settings. The
 * tests cover the exact request on the wire, bodies and headers, response heads and bodies,
 * redirects and certificate checks. They also cover the connect, stall, head and request time
 * limits and the proxy variables. Timing tests compare elapsed wall-clock time with each limit.
 */
#include "net/net.h"

#include <chrono>
#include <cstdlib>
#include <map>
#include <random>
#include <set>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "net/testing/connect_proxy.h"
#include "net/testing/dead_port.h"
#include "net/testing/loopback_acceptor.h"
#include "net/testing/tls_server.h"
#include "net/testing/stalled_lookup.h"

namespace {

using namespace std::chrono_literals;
using net::Method;
using tls_test::ReceivedRequest;
using tls_test::Reply;

// libcurl keeps its connect limit on a clock of its own, in whole milliseconds.
constexpr auto libcurl_clock_slack = 20ms;

// 1 MiB that no mistake in the transfer would leave unchanged.
std::vector<std::uint8_t> random_mebibyte(unsigned seed) {
  // 1 << 20 bytes from a seeded generator, so a given seed yields the same bytes on every run.
  std::vector<std::uint8_t> bytes(1 << 20);
  std::mt19937 random(seed);
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
  return bytes;
}

class NetClient : public ::testing::Test {
 protected:
  base::Result<net::Response> send(const net::Client& client, Method method, const std::string& path) {
    return net::net_send(net::net_request(client, method, "https://api.line.me" + path));
  }
  base::Result<net::Response> get(const std::string& path) { return send(client, Method::get, path); }

  std::function<Reply(const ReceivedRequest&)> reply = [](const ReceivedRequest&) {
    return tls_test::answer(200, "fine");
  };
  // The server calls through this lambda on each request, so a test can replace reply after the
  // server exists. Members are initialized in declaration order, so reply is ready before server,
  // settings and client.
  tls_test::TlsServer server{[this](const ReceivedRequest& request) { return reply(request); }};
  net::Settings settings = server.settings_for({"api.line.me"});
  net::Client client = net::net_client_new(settings);
};

TEST_F(NetClient, SendsHttp11WithAcceptAndNoHeaderOfItsOwn) {
  auto response = get("/v2/bot/richmenu/list");
  ASSERT_TRUE(response.ok()) << response.error();
  EXPECT_EQ(net::net_status(*response), 200);

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/v2/bot/richmenu/list");
  EXPECT_EQ(requests[0].version, "HTTP/1.1");
  // Only the header names are collected, so the set comparison fails on any extra header, whatever
  // its value.
  std::set<std::string> names;
  for (const auto& [name, value] : requests[0].headers) names.insert(name);
  // No User-Agent, Accept-Encoding, Cookie or Expect.
  EXPECT_EQ(names, (std::set<std::string>{"Host", "Accept"}));
  EXPECT_EQ(requests[0].header("Host"), "api.line.me");
  EXPECT_EQ(requests[0].header("Accept"), "*/*");
}

TEST_F(NetClient, PostsBytesUnchangedWithTheirHeaders) {
  const std::vector<std::uint8_t> bytes = random_mebibyte(3);

  auto request = net::net_request(client, Method::post, "https://api.line.me/upload");
  net::net_bearer_token(request, "t0ken");
  net::net_header(request, "Content-Type", "image/png");
  net::net_body_bytes(request, bytes);
  auto response = net::net_send(std::move(request));
  ASSERT_TRUE(response.ok()) << response.error();

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_TRUE(requests[0].header("Authorization") == "Bearer t0ken");  // a failure must not print it
  EXPECT_EQ(requests[0].header("Content-Type"), "image/png");
  // A 1 MiB body goes out with no Expect header.
  EXPECT_EQ(requests[0].header("Expect"), std::nullopt);
  EXPECT_TRUE(requests[0].body == std::string(bytes.begin(), bytes.end()));
}

TEST_F(NetClient, DeletesWithoutBody) {
  ASSERT_TRUE(send(client, Method::del, "/v2/bot/richmenu/x").ok());
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "DELETE");
  EXPECT_EQ(requests[0].body, "");
}

TEST_F(NetClient, JsonBodyIsCompactWithItsContentType) {
  auto request = net::net_request(client, Method::post, "https://api.line.me/json");
  net::net_json_body(request, json::Value::parse(R"({ "b": [1, "名"], "a": {"y": null, "x": true} })"));
  ASSERT_TRUE(net::net_send(std::move(request)).ok());
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
  EXPECT_EQ(requests[0].body, R"({"a":{"x":true,"y":null},"b":[1,"名"]})");
}

TEST_F(NetClient, HeaderValuesThatCannotGoOnTheWireSendNothing) {
  struct Case {
    std::string value;
    bool sent;
  };
  // Tab is the one control byte allowed; an empty value is sent as an empty header.
  const Case cases[] = {
      {"image/png", true},          {"", true},           {"tab\there", true},
      {"line\nbreak", false},       {"carriage\r", false}, {std::string("nul\0byte", 8), false},
      {"delete\x7f", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.value));
    // Each case gets a fresh server, so connections() counts only that case's attempts, and a
    // refused header shows zero.
    tls_test::TlsServer fresh([](const ReceivedRequest&) { return tls_test::answer(200); });
    const net::Settings fresh_settings = fresh.settings_for({"api.line.me"});
    const net::Client fresh_client = net::net_client_new(fresh_settings);
    auto request = net::net_request(fresh_client, Method::post, "https://api.line.me/upload");
    net::net_header(request, "Content-Type", c.value);
    net::net_body_bytes(request, {1, 2, 3});
    auto response = net::net_send(std::move(request));
    if (c.sent) {
      ASSERT_TRUE(response.ok()) << response.error();
      ASSERT_EQ(fresh.requests().size(), 1u);
      EXPECT_EQ(fresh.requests()[0].header("Content-Type"), c.value);
    } else {
      ASSERT_FALSE(response.ok());
      EXPECT_EQ(response.error(), "builder error");
      EXPECT_EQ(fresh.connections(), 0);
    }
  }
}

TEST_F(NetClient, ResponseIsHandedOverOnceItsHeadHasArrived) {
  // The body never completes; only the head is there to be had.
  reply = [](const ReceivedRequest&) {
    // The reply promises 10 body bytes and never sends them. The inner block drops the response
    // before the clock is read, so the 4 s bound also covers giving up the unfinished body.
    return Reply{"HTTP/1.1 200 Test\r\nContent-Length: 10\r\n\r\n", Reply::Then::hang};
  };
  const net::Client limited = net::net_client_with_timeout(settings, 5s);
  const auto started = std::chrono::steady_clock::now();
  {
    auto response = send(limited, Method::get, "/head-only");
    ASSERT_TRUE(response.ok()) << response.error();
    EXPECT_EQ(net::net_status(*response), 200);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - started, 4s);
}

TEST_F(NetClient, BodyThatBreaksOffIsAnError) {
  // Both replies send a full head and close before the body is complete: one with fewer bytes than
  // its Content-Length, one without the last chunk. net_send succeeds, and only reading the body
  // fails.
  const std::map<std::string, Reply> cases = {
      {"short of its length", tls_test::broken_off(200, "abc", 10)},
      {"chunks without the last",
       {"HTTP/1.1 200 Test\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n", Reply::Then::close}},
  };
  for (const auto& [name, broken] : cases) {
    SCOPED_TRACE(name);
    // reply captures broken by reference to the map entry, which outlives the call.
    reply = [&](const ReceivedRequest&) { return broken; };
    auto response = get("/broken");
    ASSERT_TRUE(response.ok()) << response.error();
    EXPECT_EQ(net::net_status(*response), 200);
    const auto body = net::net_body_text(*response);
    ASSERT_FALSE(body.ok());
    EXPECT_EQ(body.error(), "error decoding response body");
  }
}

TEST_F(NetClient, BodyIsReadWholeAndDecodedLossily) {
  // The lone 0xFF becomes the three-byte replacement character; the valid sequence after it is
  // kept.
  reply = [](const ReceivedRequest&) { return tls_test::answer(404, "not \xff here \xe6\x97\xa5"); };
  auto response = get("/text");
  ASSERT_TRUE(response.ok()) << response.error();
  EXPECT_EQ(net::net_status(*response), 404);
  const auto body = net::net_body_text(*response);
  ASSERT_TRUE(body.ok()) << body.error();
  EXPECT_EQ(*body, "not \xef\xbf\xbd here \xe6\x97\xa5");
}

TEST_F(NetClient, InformationalHeadIsNotTheAnswer) {
  reply = [](const ReceivedRequest&) {
    // The 1xx head is skipped and the head after it, 300 here, is the one reported. That 300
    // carries no Location and is not followed.
    return Reply{"HTTP/1.1 199 Test\r\n\r\nHTTP/1.1 300 Test\r\nContent-Length: 2\r\n\r\nno"};
  };
  auto response = get("/informational");
  ASSERT_TRUE(response.ok()) << response.error();
  EXPECT_EQ(net::net_status(*response), 300);
  EXPECT_EQ(net::net_body_text(*response).value(), "no");
}

TEST_F(NetClient, RedirectsAreFollowedTenTimesAtMost) {
  struct Case {
    int redirects;
    std::string expected;  // the final body, or the error text
  };
  const Case cases[] = {
      {10, "arrived"},
      {11, "error following redirect for url (https://api.line.me/r/10)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.redirects);
    // Each hop's target is /r/N, and the server answers 302 to /r/N+1 until N reaches the case's
    // count. Ten redirects end at /r/10 with a 200. With eleven, the client refuses to follow the
    // redirect from /r/10, and the error names that URL.
    reply = [&](const ReceivedRequest& request) {
      const int hop = std::stoi(request.target.substr(3));
      if (hop < c.redirects)
        return tls_test::answer(302, "moved", "Location: /r/" + std::to_string(hop + 1) + "\r\nSet-Cookie: s=1\r\n");
      return tls_test::answer(200, "arrived");
    };
    auto response = get("/r/0");
    if (response.ok()) {
      EXPECT_EQ(net::net_status(*response), 200);
      EXPECT_EQ(net::net_body_text(*response).value(), c.expected);
    } else {
      EXPECT_EQ(response.error(), c.expected);
    }
  }
  // No cookie store: what a redirect sets is not sent back.
  for (const ReceivedRequest& request : server.requests()) EXPECT_EQ(request.header("Cookie"), std::nullopt);
}

TEST_F(NetClient, ServerOutsideTheRootListIsRefused) {
  // The built-in root store lacks the test CA, so the handshake fails before any request reaches
  // the server.
  net::Settings builtin = settings;
  builtin.roots = net::net_builtin_root_store();
  auto response = send(net::net_client_new(builtin), Method::get, "/v2/bot/richmenu/list");
  ASSERT_FALSE(response.ok());
  EXPECT_EQ(response.error(), "error sending request for url (https://api.line.me/v2/bot/richmenu/list)");
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(NetClient, RefusedConnectionNamesTheUrl) {
  const tls_test::DeadPort dead;
  // Maps the test host and port 443 to a loopback port where nothing listens; the error names the
  // full URL, query included.
  const net::Settings nowhere{server.roots(), {{"api.line.me", 443, "127.0.0.1", dead.port()}}};
  auto response = send(net::net_client_new(nowhere), Method::get, "/v2/bot/richmenu/list?x=1");
  ASSERT_FALSE(response.ok());
  EXPECT_EQ(response.error(), "error sending request for url (https://api.line.me/v2/bot/richmenu/list?x=1)");
}

TEST_F(NetClient, HeadTimeoutEndsTheWait) {
  // silence keeps the connection open without answering, so only the client's 300 ms limit can end
  // the call.
  reply = [](const ReceivedRequest&) { return tls_test::silence(); };
  const net::Client limited = net::net_client_with_timeout(settings, 300ms);
  const auto started = std::chrono::steady_clock::now();
  auto response = send(limited, Method::get, "/slow");
  const auto waited = std::chrono::steady_clock::now() - started;
  ASSERT_FALSE(response.ok());
  EXPECT_EQ(response.error(), "error sending request for url (https://api.line.me/slow)");
  EXPECT_GE(waited, 300ms);
  EXPECT_LT(waited, 3s);
}

// A server that goes quiet ends the request when the limit for that stage
// runs out: the connect limit before the TLS handshake is done, the stall limit
// after it, with the usual transport error or, for a body, the decoding error.
TEST_F(NetClient, QuietServerEndsTheRequestAtItsLimit) {
  tls_test::LoopbackAcceptor mute("mute server");  // takes the connection and never speaks TLS
  // The handler blocks until the acceptor stops, so the connection stays open and silent.
  mute.start([&](int) { mute.wait_until_stopped(); });
  struct Case {
    std::string name;
    std::uint16_t port;
    Reply reply;
    std::chrono::milliseconds limit;
    std::string outcome;
  };
  const std::string sending_error = "error sending request for url (https://api.line.me/quiet)";
  const Case cases[] = {
      {"no TLS handshake", mute.port(), tls_test::answer(200), 500ms, sending_error},
      {"no answer to the request", server.port(), tls_test::silence(), 1s, sending_error},
      {"no end to the body", server.port(), {"HTTP/1.1 200 Test\r\nContent-Length: 10\r\n\r\n", Reply::Then::hang},
       1s, "error decoding response body"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The server calls this reply during send, while c is still alive.
    reply = [&](const ReceivedRequest&) { return c.reply; };
    // The two limits here, 500 ms and 1 s, are the ones the cases expect to wait: 500 ms before
    // the handshake, 1 s after it.
    net::Settings limited{server.roots(), {{"api.line.me", 443, "127.0.0.1", c.port}}, 500ms, 1s};
    const auto started = std::chrono::steady_clock::now();
    auto response = send(net::net_client_new(limited), Method::get, "/quiet");
    // An error from send is the outcome; otherwise reading the body decides it, so one string
    // covers both stages.
    std::string outcome = response.ok() ? "" : response.error();
    if (response.ok()) {
      const auto body = net::net_body_text(*response);
      outcome = body.ok() ? "body " + *body : body.error();
    }
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(outcome, c.outcome);
    // The slack lets the limit fire up to 20 ms early on libcurl's own clock.
    EXPECT_GE(waited, c.limit - libcurl_clock_slack);
    EXPECT_LT(waited, c.limit + 2500ms);
  }
}

// A name lookup that never comes back holds up neither the connect limit nor
// a client's head time-out: the call answers when its limit runs out.
TEST_F(NetClient, StalledNameLookupEndsAtTheLimit) {
  const tls_test::StalledLookups stalled;
  net::Settings lookup{server.roots(), {{"api.line.me", 443, tls_test::stalled_host, server.port()}}};
  net::Settings short_connect = lookup;
  short_connect.connect_limit = 500ms;
  // One client relies on the connect limit and the other on the head time-out; both must end the
  // stalled lookup near 500 ms.
  const std::pair<std::string, net::Client> clients[] = {
      {"connect limit", net::net_client_new(short_connect)},
      {"head time-out", net::net_client_with_timeout(lookup, 500ms)},
  };
  for (const auto& [name, client] : clients) {
    SCOPED_TRACE(name);
    const auto started = std::chrono::steady_clock::now();
    const auto response = send(client, Method::get, "/v2/bot/richmenu/list");
    const auto waited = std::chrono::steady_clock::now() - started;
    ASSERT_FALSE(response.ok());
    EXPECT_EQ(response.error(), "error sending request for url (https://api.line.me/v2/bot/richmenu/list)");
    EXPECT_GE(waited, 500ms - libcurl_clock_slack);
    EXPECT_LT(waited, 1500ms);
  }
  // Zero connections shows the stalled name never led to the server.
  EXPECT_EQ(server.connections(), 0);
}

TEST(NetClientPace, SlowButSteadyUploadIsNotCut) {
  // 1 MiB taken in 16 KiB reads 50 ms apart: over 3 s, against a stall limit
  // of 1 s. The socket queues take most of it at once; what moves after that
  // is only what the server acknowledges.
  tls_test::TlsServer slow([](const ReceivedRequest&) { return tls_test::answer(200); }, {16384, 50ms});
  net::Settings settings = slow.settings_for({"api.line.me"});
  settings.stall_limit = 1s;
  const net::Client client = net::net_client_new(settings);
  const std::vector<std::uint8_t> bytes = random_mebibyte(5);

  auto request = net::net_request(client, Method::post, "https://api.line.me/upload");
  net::net_body_bytes(request, bytes);
  const auto started = std::chrono::steady_clock::now();
  auto response = net::net_send(std::move(request));
  ASSERT_TRUE(response.ok()) << response.error();
  EXPECT_GE(std::chrono::steady_clock::now() - started, 3s);
  const auto requests = slow.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(requests[0].body == std::string(bytes.begin(), bytes.end()));
}

// Bytes moving on the wire count although libcurl sees none of them until a
// TLS record is whole: a record that arrives in pieces over longer than the
// stall limit (1 s) is not cut, in the head nor in the body. Only the request
// limit (3 s) ends a trickle, with the error of the phase it is in.
TEST_F(NetClient, TrickleOnTheWireEndsOnlyAtTheRequestLimit) {
  const std::string body(16000, 'b');  // one TLS record
  const std::string head = "HTTP/1.1 200 Test\r\nContent-Length: 16000\r\n\r\n";
  const std::string whole_answer = tls_test::answer(200, "ok").bytes;
  struct Case {
    std::string name;
    Reply reply;
    std::string outcome;
    std::chrono::milliseconds at_least, below;
  };
  // A record in 8 pieces 250 ms apart takes about 2 s; in 32 pieces, 8 s.
  const Case cases[] = {
      {"head", {"", Reply::Then::keep_open, {whole_answer, 8, 250ms}}, "2 bytes of body", 1500ms, 3s},
      {"body", {head, Reply::Then::keep_open, {body, 2048, 250ms}}, "16000 bytes of body", 1500ms, 3s},
      {"head beyond the limit", {"", Reply::Then::keep_open, {whole_answer, 2, 250ms}},
       "error sending request for url (https://api.line.me/trickle)", 3s, 4s},
      {"body beyond the limit", {head, Reply::Then::keep_open, {body, 512, 250ms}}, "error decoding response body",
       3s, 4s},
  };
  net::Settings paced = settings;
  // Gaps of 250 ms never leave the wire idle long enough for the 1 s stall limit, so only the 3 s
  // request limit can end a trickle. The cases past the limit must therefore end between 3 s and 4
  // s.
  paced.stall_limit = 1s;
  paced.request_limit = 3s;
  const net::Client paced_client = net::net_client_new(paced);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reply = [&](const ReceivedRequest&) { return c.reply; };
    const auto started = std::chrono::steady_clock::now();
    auto response = send(paced_client, Method::get, "/trickle");
    std::string outcome = response.ok() ? "" : response.error();
    if (response.ok()) {
      const auto text = net::net_body_text(*response);
      outcome = text.ok() ? std::to_string(text->size()) + " bytes of body" : text.error();
    }
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(outcome, c.outcome);
    EXPECT_GE(waited, c.at_least);
    EXPECT_LT(waited, c.below);
  }
}

// Proxies come from HTTPS_PROXY and ALL_PROXY only; a dead proxy shows
// whether one was used.
class NetProxy : public NetClient {
 protected:
  // Lists every proxy-related variable in both cases, so each test case starts from exactly the
  // variables it sets. TearDown restores what SetUp found.
  static constexpr const char* names[] = {"HTTPS_PROXY", "https_proxy", "ALL_PROXY", "all_proxy", "HTTP_PROXY",
                                          "http_proxy",  "NO_PROXY",    "no_proxy"};
  void SetUp() override {
    for (const char* name : names)
      if (const char* value = std::getenv(name)) saved_[name] = value;
  }
  void TearDown() override { set_only(saved_); }
  void set_only(const std::map<std::string, std::string>& variables) {
    for (const char* name : names) unsetenv(name);
    for (const auto& [name, value] : variables) setenv(name.c_str(), value.c_str(), 1);
  }
  std::map<std::string, std::string> saved_;
};

TEST_F(NetProxy, OnlyTheHttpsAndAllProxyVariablesCount) {
  const tls_test::DeadPort dead;
  const std::string proxy = "http://127.0.0.1:" + std::to_string(dead.port());
  struct Case {
    std::map<std::string, std::string> variables;
    bool reached;
  };
  // A dead proxy makes any use of it fail, so reached means no proxy was used. HTTP_PROXY is
  // ignored for HTTPS. A NO_PROXY matching the host, or a domain it ends in, bypasses the proxy; a
  // non-matching one does not.
  const Case cases[] = {
      {{}, true},
      {{{"HTTPS_PROXY", proxy}}, false},
      {{{"https_proxy", proxy}}, false},
      {{{"ALL_PROXY", proxy}}, false},
      {{{"all_proxy", proxy}}, false},
      {{{"HTTP_PROXY", proxy}, {"http_proxy", proxy}}, true},
      {{{"HTTPS_PROXY", proxy}, {"NO_PROXY", "api.line.me"}}, true},
      {{{"ALL_PROXY", proxy}, {"no_proxy", "line.me"}}, true},
      {{{"HTTPS_PROXY", proxy}, {"NO_PROXY", "example.com"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.variables));
    set_only(c.variables);
    const auto response = get("/v2/bot/richmenu/list");
    if (c.reached) {
      EXPECT_TRUE(response.ok()) << response.error();
    } else {
      ASSERT_FALSE(response.ok());
      EXPECT_EQ(response.error(), "error sending request for url (https://api.line.me/v2/bot/richmenu/list)");
    }
  }
}

TEST_F(NetProxy, RequestGoesThroughTheProxyTunnel) {
  reply = [](const ReceivedRequest&) { return tls_test::answer(404, "nope"); };
  // The proxy forwards a CONNECT tunnel to the server's port, so the TLS session still ends at the
  // server.
  const tls_test::ConnectProxy proxy(server.port());
  set_only({{"https_proxy", "http://127.0.0.1:" + std::to_string(proxy.port())}});

  auto response = get("/v2/bot/richmenu/list");
  ASSERT_TRUE(response.ok()) << response.error();
  // The proxy's own "200 Connection established" is not the answer.
  EXPECT_EQ(net::net_status(*response), 404);
  EXPECT_EQ(net::net_body_text(*response).value(), "nope");
  ASSERT_EQ(proxy.requests().size(), 1u);
  EXPECT_THAT(proxy.requests()[0], ::testing::StartsWith("CONNECT "));
  EXPECT_EQ(server.requests().size(), 1u);
}

// An HTTPS proxy is trusted only as far as the settings' roots say. The test
// server plays the proxy: its certificate comes from the test CA, and it
// refuses the tunnel, so a CONNECT it received shows a TLS session that held.
TEST_F(NetProxy, HttpsProxyIsCheckedAgainstTheSameRoots) {
  reply = [](const ReceivedRequest&) { return tls_test::answer(404, "no tunnel"); };
  set_only({{"HTTPS_PROXY", "https://127.0.0.1:" + std::to_string(server.port())}});
  // With the test roots, the proxy's certificate checks out and the server records one CONNECT.
  // With the built-in store, the TLS session to the proxy fails and nothing is recorded. Either
  // way the request fails, because the tunnel is refused.
  const std::pair<std::shared_ptr<const net::RootStore>, std::size_t> cases[] = {
      {server.roots(), 1},
      {net::net_builtin_root_store(), 0},
  };
  for (const auto& [roots, connects] : cases) {
    net::Settings proxied = settings;
    proxied.roots = roots;
    // Counts only requests added by this case, since the server is shared across cases.
    const std::size_t before = server.requests().size();
    const auto response = send(net::net_client_new(proxied), Method::get, "/v2/bot/richmenu/list");
    ASSERT_FALSE(response.ok());
    EXPECT_EQ(response.error(), "error sending request for url (https://api.line.me/v2/bot/richmenu/list)");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), before + connects);
    if (connects != 0) {
      EXPECT_EQ(requests.back().method, "CONNECT");
    }
  }
}

}  // namespace
