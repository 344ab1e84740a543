// Takes the probe's full 10 s limit; built apart and labelled "slow" so that
// CTest can run it beside the fast tests.
#include <chrono>

#include <gtest/gtest.h>

#include "line_api_testing.h"
#include "line_commands.h"
#include "tls_server.h"

namespace {

using namespace std::chrono_literals;

TEST(LineProbeTimeout, SilentApiHostFailsAfterTenSecondsAndTheDataHostIsNotContacted) {
  tls_test::TlsServer server([](const tls_test::ReceivedRequest&) { return tls_test::silence(); });
  const auto started = std::chrono::steady_clock::now();
  const auto report = tool::check_line_connectivity(tool::line_api_for(server));
  const auto waited = std::chrono::steady_clock::now() - started;

  ASSERT_FALSE(report.ok());
  EXPECT_EQ(report.error(), "error sending request for url (https://api.line.me/v2/bot/richmenu/list)");
  EXPECT_GE(waited, 10s);
  EXPECT_LT(waited, 15s);
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].header("Host"), "api.line.me");
}

}  // namespace
