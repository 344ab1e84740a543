#pragma once
// A name lookup that stalls, for tests. The executable that links this
// defines getaddrinfo itself, so libcurl's resolver thread calls it in place
// of the C library's: a lookup of `stalled_host` waits while a StalledLookups
// is alive (10 s at most) and then finds nothing; every other name is passed on.

namespace tls_test {

inline constexpr const char* stalled_host = "stalled-lookup.test";

class StalledLookups {
 public:
  StalledLookups();
  ~StalledLookups();  // lets every waiting lookup go
  StalledLookups(const StalledLookups&) = delete;
  StalledLookups& operator=(const StalledLookups&) = delete;
};

}  // namespace tls_test
