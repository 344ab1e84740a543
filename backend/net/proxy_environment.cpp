#include "proxy_environment.h"

#include <cstdlib>
#include <initializer_list>

namespace net {

namespace {

// The first variable that is set and not empty.
std::string first_set(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

}  // namespace

ProxyEnvironment proxy_environment() {
  return {first_set({"HTTPS_PROXY", "https_proxy", "ALL_PROXY", "all_proxy"}),
          first_set({"NO_PROXY", "no_proxy"})};
}

}  // namespace net
