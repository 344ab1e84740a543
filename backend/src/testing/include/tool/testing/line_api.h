#pragma once
// The LINE hosts routed to a loopback test server that trusts only its CA.

#include "net/testing/tls_server.h"
#include "tool/line_api.h"

namespace tool {

inline LineApi line_api_for(const tls_test::TlsServer& server) {
  LineApi api;
  api.client = server.settings_for({api.api_host, api.api_data_host});
  return api;
}

}  // namespace tool
