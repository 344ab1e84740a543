/*
 * Implements the test HTTPS server. The constructor makes the certificates, loads them into an SSL
 * context, and only then starts the acceptor, whose threads each run serve on one socket. serve
 * completes the handshake and then loops: it reads a request, records it under the mutex, asks the
 * handler for a Reply, and writes the Reply's bytes and its trickle. The Reply's then decides
 * whether the connection continues, ends with a close notice, or waits for the acceptor to stop.
 * Bytes left over after a request stay in pending for the next one.
 */
#include "net/testing/tls_server.h"

#include <algorithm>
#include <cctype>
#include <csignal>
#include <stdexcept>
#include <thread>

#include <openssl/pem.h>

#include "test_certificates.h"

namespace tls_test {

namespace {

bool same_name(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

// For example, 404 gives "HTTP/1.1 404 Test\r\n".
std::string status_line(int status) { return "HTTP/1.1 " + std::to_string(status) + " Test\r\n"; }

void load_pem_identity(SSL_CTX* context, const std::string& certificate_pem, const std::string& key_pem) {
  BIO* certificate_bio = BIO_new_mem_buf(certificate_pem.data(), static_cast<int>(certificate_pem.size()));
  X509* certificate = PEM_read_bio_X509(certificate_bio, nullptr, nullptr, nullptr);
  BIO* key_bio = BIO_new_mem_buf(key_pem.data(), static_cast<int>(key_pem.size()));
  EVP_PKEY* key = PEM_read_bio_PrivateKey(key_bio, nullptr, nullptr, nullptr);
  const bool ok = certificate != nullptr && key != nullptr && SSL_CTX_use_certificate(context, certificate) == 1 &&
                  SSL_CTX_use_PrivateKey(context, key) == 1;
  X509_free(certificate);
  EVP_PKEY_free(key);
  BIO_free(certificate_bio);
  BIO_free(key_bio);
  if (!ok) throw std::runtime_error("test server: cannot load its certificate");
}

// Appends one read's bytes to `pending`; false when the connection ended.
bool read_more(SSL* ssl, const ReadPace& pace, std::string& pending) {
  char chunk[16384];
  // Reads at most pace.bytes, capped at the chunk size; a zero or negative result ends the
  // connection for the caller.
  const int n = SSL_read(ssl, chunk, static_cast<int>(std::min(pace.bytes, sizeof chunk)));
  if (n <= 0) return false;
  pending.append(chunk, static_cast<std::size_t>(n));
  std::this_thread::sleep_for(pace.pause);
  return true;
}

// Reads one request: the head up to the blank line, then Content-Length bytes.
std::optional<ReceivedRequest> read_request(SSL* ssl, const ReadPace& pace, std::string& pending) {
  std::size_t head_end;
  // Reads until the blank line after the head; bytes beyond it stay in pending as the start of the
  // body or of a later request.
  while ((head_end = pending.find("\r\n\r\n")) == std::string::npos)
    if (!read_more(ssl, pace, pending)) return std::nullopt;
  ReceivedRequest request;
  const std::string head = pending.substr(0, head_end);
  pending.erase(0, head_end + 4);

  std::size_t line_end = head.find("\r\n");
  const std::string request_line = head.substr(0, line_end);
  const std::size_t first_space = request_line.find(' ');
  // For "GET /a HTTP/1.1", first_space is 3 and second_space is 6, giving GET, /a and HTTP/1.1.
  const std::size_t second_space = request_line.find(' ', first_space + 1);
  request.method = request_line.substr(0, first_space);
  request.target = request_line.substr(first_space + 1, second_space - first_space - 1);
  request.version = request_line.substr(second_space + 1);
  // Each pass starts two bytes after the previous line break; a line without a colon is skipped,
  // and leading spaces and tabs are cut from the value.
  while (line_end != std::string::npos) {
    const std::size_t start = line_end + 2;
    line_end = head.find("\r\n", start);
    const std::string line = head.substr(start, line_end == std::string::npos ? std::string::npos : line_end - start);
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(" \t"));
    request.headers.emplace_back(line.substr(0, colon), value);
  }

  // Without Content-Length the body is empty.
  const std::size_t length = std::stoul(request.header("Content-Length").value_or("0"));
  while (pending.size() < length)
    if (!read_more(ssl, pace, pending)) return std::nullopt;
  request.body = pending.substr(0, length);
  pending.erase(0, length);
  return request;
}

bool write_all(SSL* ssl, std::string_view bytes) {
  while (!bytes.empty()) {
    const int n = SSL_write(ssl, bytes.data(), static_cast<int>(bytes.size()));
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Seals the bytes while the session writes into memory, then hands their
// encrypted form to the socket piece by piece.
bool write_trickle(SSL* ssl, const Trickle& trickle) {
  if (trickle.bytes.empty()) return true;
  BIO* socket = SSL_get_rbio(ssl);  // the session reads and writes through one socket BIO
  // The extra reference keeps the socket BIO alive while it is replaced as the write BIO, so it
  // can be restored afterwards.
  BIO_up_ref(socket);
  // The memory BIO collects every record that write_all produces, so the whole trickle is
  // encrypted before any of it reaches the socket.
  SSL_set0_wbio(ssl, BIO_new(BIO_s_mem()));
  bool written = write_all(ssl, trickle.bytes);
  char* data = nullptr;
  const long size = BIO_get_mem_data(SSL_get_wbio(ssl), &data);
  std::string_view wire(data, static_cast<std::size_t>(size));
  while (written && !wire.empty()) {
    // For example, 100 encrypted bytes with step 30 leave as 30, 30, 30 and 10, each followed by
    // the pause.
    const int piece = static_cast<int>(std::min(trickle.step, wire.size()));
    written = BIO_write(socket, wire.data(), piece) == piece;
    wire.remove_prefix(static_cast<std::size_t>(piece));
    std::this_thread::sleep_for(trickle.pause);
  }
  SSL_set0_wbio(ssl, socket);  // frees the memory
  return written;
}

}  // namespace

std::optional<std::string> ReceivedRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (same_name(key, name)) return value;
  return std::nullopt;
}

Reply answer(int status, std::string_view body, std::string_view head_lines) {
  std::string bytes = status_line(status);
  bytes += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  bytes += head_lines;
  bytes += "\r\n";
  bytes += body;
  // For example, answer(200, "ok") yields "HTTP/1.1 200 Test\r\nContent-Length: 2\r\n\r\nok".
  return {bytes, Reply::Then::keep_open};
}

Reply broken_off(int status, std::string_view body, std::size_t missing) {
  std::string bytes = status_line(status);
  // For example, a 5-byte body with missing 10 announces 15 bytes, so the close leaves the client
  // 10 short.
  bytes += "Content-Length: " + std::to_string(body.size() + missing) + "\r\n\r\n";
  bytes += body;
  return {bytes, Reply::Then::close};
}

Reply silence() { return {"", Reply::Then::hang}; }

TlsServer::TlsServer(Handler handler, ReadPace pace) : handler_(std::move(handler)), pace_(pace) {
  // A client that hangs up while we write must not end the test process.
  std::signal(SIGPIPE, SIG_IGN);
  const TestCertificates certificates = make_test_certificates({"api.line.me", "api-data.line.me"});
  ca_pem_ = certificates.ca_pem;
  roots_ = net::net_root_store(ca_pem_);
  context_.reset(SSL_CTX_new(TLS_server_method()));
  if (!context_) throw std::runtime_error("test server: no TLS context");
  load_pem_identity(context_.get(), certificates.server_certificate_pem, certificates.server_key_pem);
  acceptor_.start([this](int fd) { serve(fd); });
}

net::Settings TlsServer::settings_for(const std::vector<std::string>& hosts) const {
  net::Settings settings{roots_, {}};
  for (const std::string& host : hosts) settings.connect_to.push_back({host, 443, "127.0.0.1", port()});
  return settings;
}

std::vector<ReceivedRequest> TlsServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void TlsServer::serve(int fd) {
  SSL* ssl = SSL_new(context_.get());
  SSL_set_fd(ssl, fd);
  bool clean_end = false;
  // A failed handshake skips the loop and frees the session without a close notice.
  if (SSL_accept(ssl) == 1) {
    std::string pending;
    while (auto request = read_request(ssl, pace_, pending)) {
      {
        std::lock_guard lock(mutex_);
        requests_.push_back(*request);
      }
      const Reply reply = handler_(*request);
      // A failed write ends the connection without a close notice.
      if (!write_all(ssl, reply.bytes) || !write_trickle(ssl, reply.trickle)) break;
      if (reply.then == Reply::Then::close) {
        clean_end = true;
        break;
      }
      if (reply.then == Reply::Then::hang) {
        // Hang sends nothing and keeps the socket open until the acceptor's destructor sets
        // stopping and wakes this wait.
        acceptor_.wait_until_stopped();
        break;
      }
    }
  }
  // Only a close reply sends a TLS close notice; the acceptor closes the socket in every case.
  if (clean_end) SSL_shutdown(ssl);
  SSL_free(ssl);
}

}  // namespace tls_test
