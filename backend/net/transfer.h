#pragma once
// One request on its own libcurl easy handle, driven through a multi handle so
// that the caller gets control back once the response head is in and decides
// whether the body is read at all.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <curl/curl.h>

#include "base/result.h"
#include "net/net.h"

namespace net {

class Transfer {
 public:
  // Sends the request and waits for the final response head (redirects
  // followed). Fails with the request's error text when no head came.
  static base::Result<std::unique_ptr<Transfer>> start(Request request);
  ~Transfer();

  std::uint16_t status() const { return status_; }
  // Drives the transfer to its end; the raw body bytes, or nothing when the
  // body broke off.
  std::optional<std::string> finish_body();

 private:
  using Clock = std::chrono::steady_clock;

  // Changes whenever a byte moves either way: handed to a socket, acknowledged
  // by the peer, received by a socket, or handed on to us.
  struct Progress {
    curl_off_t sent = 0;
    std::size_t unacknowledged = 0;
    std::uint64_t received = 0;   // where the system says
    std::uint64_t delivered = 0;  // where it does not, the only sign of bytes coming in
    bool operator==(const Progress&) const = default;
  };

  explicit Transfer(Request request);
  // False when libcurl refuses the handle or an option.
  bool configure();
  // Runs libcurl until the head has arrived or, with `until_end`, until the
  // transfer ended. Nothing moving for the settings' stall limit ends the
  // transfer, and so does the deadline or the request limit passing.
  void drive(bool until_end, std::optional<Clock::time_point> deadline);
  Progress progress() const;
  // At least the size of the request head, once the header list is made.
  std::size_t head_size_bound() const;
  void take_final_head();
  std::string current_url() const;

  static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* self);
  static CURLcode on_tls_context(CURL* easy, void* context, void* roots);
  static int on_socket_open(void* self, curl_socket_t socket, curlsocktype purpose);
  static int on_socket_close(void* self, curl_socket_t socket);

  Request request_;  // its client may be gone once the head is in
  const std::shared_ptr<const RootStore> roots_;
  const std::chrono::milliseconds stall_limit_;
  const Clock::time_point request_deadline_;
  CURLM* multi_ = nullptr;
  CURL* easy_ = nullptr;
  curl_slist* header_list_ = nullptr;
  curl_slist* connect_to_list_ = nullptr;
  std::string proxy_, no_proxy_;
  std::vector<curl_socket_t> sockets_;  // open for this transfer
  std::uint64_t delivered_ = 0;         // head and body bytes

  bool location_in_head_ = false;
  bool head_done_ = false;
  bool ended_ = false;
  CURLcode result_ = CURLE_OK;
  std::uint16_t status_ = 0;
  std::string body_;
};

}  // namespace net
