#pragma once
// The proxy of an https request as the environment names it. Only these
// variables count; libcurl is kept from reading any others itself.

#include <string>

namespace net {

struct ProxyEnvironment {
  std::string proxy;     // HTTPS_PROXY, else ALL_PROXY (each also in lower case); empty: direct
  std::string no_proxy;  // NO_PROXY (or no_proxy): the hosts reached directly all the same
};

ProxyEnvironment proxy_environment();

}  // namespace net
