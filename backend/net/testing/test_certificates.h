#pragma once
// A certificate authority made afresh by the tests, and a server certificate
// that it signed for the given host names and 127.0.0.1.

#include <string>
#include <vector>

namespace tls_test {

struct TestCertificates {
  std::string ca_pem;
  std::string server_certificate_pem;
  std::string server_key_pem;
};

TestCertificates make_test_certificates(const std::vector<std::string>& host_names);

}  // namespace tls_test
