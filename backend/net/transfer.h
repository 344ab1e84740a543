#pragma once
// One request on its own libcurl easy handle, driven through a multi handle so
// that the caller gets control back once the response head is in and decides
// whether the body is read at all.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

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

  explicit Transfer(Request request);
  // False when libcurl refuses the handle or an option.
  bool configure();
  // Runs libcurl until the head has arrived (or the transfer ended), or until
  // the deadline passed; false only when the deadline passed first.
  bool drive(bool until_end, std::optional<Clock::time_point> deadline);
  void take_final_head();
  std::string current_url() const;

  static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* self);

  Request request_;
  CURLM* multi_ = nullptr;
  CURL* easy_ = nullptr;
  curl_slist* header_list_ = nullptr;
  curl_slist* connect_to_list_ = nullptr;
  std::string proxy_, no_proxy_;

  bool location_in_head_ = false;
  bool head_done_ = false;
  bool ended_ = false;
  CURLcode result_ = CURLE_OK;
  std::uint16_t status_ = 0;
  std::string body_;
};

}  // namespace net
