#include "transfer.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "base/text.h"
#include "proxy_environment.h"
#include "root_store.h"
#include "socket_queue.h"

namespace net {

namespace {

constexpr long max_redirects = 10;
// libcurl's own bounds for its upload buffer.
constexpr std::size_t default_upload_buffer = 64 * 1024;
constexpr std::size_t largest_upload_buffer = 2 * 1024 * 1024;

std::string for_url(std::string_view phrase, std::string_view url) {
  std::string text(phrase);
  text += " for url (";
  text += url;
  text += ")";
  return text;
}

std::string_view trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

bool global_init_done() {
  static const bool done = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return done;
}

}  // namespace

Transfer::Transfer(Request request)
    : request_(std::move(request)),
      roots_(request_.client().settings().roots),
      stall_limit_(request_.client().settings().stall_limit),
      request_deadline_(Clock::now() + request_.client().settings().request_limit) {}

Transfer::~Transfer() {
  if (multi_ != nullptr && easy_ != nullptr) curl_multi_remove_handle(multi_, easy_);
  if (easy_ != nullptr) curl_easy_cleanup(easy_);
  if (multi_ != nullptr) curl_multi_cleanup(multi_);
  curl_slist_free_all(header_list_);
  curl_slist_free_all(connect_to_list_);
}

base::Result<std::unique_ptr<Transfer>> Transfer::start(Request request) {
  if (request.broken()) return base::error("builder error");
  std::unique_ptr<Transfer> transfer(new Transfer(std::move(request)));
  if (!transfer->configure()) return base::error("builder error");

  std::optional<Clock::time_point> deadline;
  if (const auto limit = transfer->request_.client().head_timeout()) deadline = Clock::now() + *limit;
  transfer->drive(false, deadline);
  if (transfer->head_done_) return transfer;

  const std::string url = transfer->current_url();
  if (transfer->result_ == CURLE_TOO_MANY_REDIRECTS)
    return base::error(for_url("error following redirect", url));
  return base::error(for_url("error sending request", url));
}

std::optional<std::string> Transfer::finish_body() {
  drive(true, std::nullopt);
  if (result_ != CURLE_OK) return std::nullopt;
  return std::move(body_);
}

bool Transfer::configure() {
  if (!global_init_done()) return false;
  multi_ = curl_multi_init();
  easy_ = curl_easy_init();
  if (multi_ == nullptr || easy_ == nullptr) return false;

  const Settings& settings = request_.client().settings();
  bool ok = true;
  const auto set = [&](CURLoption option, auto value) { ok = ok && curl_easy_setopt(easy_, option, value) == CURLE_OK; };

  set(CURLOPT_URL, request_.url().c_str());
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  set(CURLOPT_PROTOCOLS_STR, "https");
  set(CURLOPT_REDIR_PROTOCOLS_STR, "https");
  set(CURLOPT_FOLLOWLOCATION, 1L);
  set(CURLOPT_MAXREDIRS, max_redirects);
  // Only the server's heads reach on_header, never a proxy's CONNECT answer.
  set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.connect_limit.count()));
  // Clean-up would otherwise wait for the resolver thread of a lookup that
  // outlived its limit. Left alone, that thread frees what it holds once the
  // lookup returns; nothing of this transfer is left for it to touch.
  set(CURLOPT_QUICK_EXIT, 1L);

  // The settings' store and nothing else: no bundle file, no certificate
  // folder; libcurl makes a TLS context for the server and for an HTTPS proxy.
  set(CURLOPT_CAINFO, static_cast<const char*>(nullptr));
  set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
  set(CURLOPT_PROXY_CAINFO, static_cast<const char*>(nullptr));
  set(CURLOPT_PROXY_CAPATH, static_cast<const char*>(nullptr));
  set(CURLOPT_SSL_CTX_FUNCTION, &Transfer::on_tls_context);
  set(CURLOPT_SSL_CTX_DATA, roots_.get());

  // Set explicitly (an empty text means none), so libcurl reads no proxy
  // variable of its own.
  ProxyEnvironment environment = proxy_environment();
  proxy_ = std::move(environment.proxy);
  no_proxy_ = std::move(environment.no_proxy);
  set(CURLOPT_PROXY, proxy_.c_str());
  set(CURLOPT_NOPROXY, no_proxy_.c_str());

  for (const ConnectTo& route : settings.connect_to) {
    const std::string entry = route.host + ":" + std::to_string(route.port) + ":" + route.to_host + ":" +
                              std::to_string(route.to_port);
    connect_to_list_ = curl_slist_append(connect_to_list_, entry.c_str());
  }
  set(CURLOPT_CONNECT_TO, connect_to_list_);

  // libcurl's own Accept is "*/*" as well; stating it keeps that a decision.
  // "Expect:" stops libcurl from waiting for "100 Continue" before a large body.
  header_list_ = curl_slist_append(header_list_, "Accept: */*");
  header_list_ = curl_slist_append(header_list_, "Expect:");
  for (const Header& header : request_.headers()) {
    // libcurl drops a header written "Name:"; "Name;" sends it with an empty value.
    const std::string line = header.value.empty() ? header.name + ";" : header.name + ": " + header.value;
    header_list_ = curl_slist_append(header_list_, line.c_str());
  }
  set(CURLOPT_HTTPHEADER, header_list_);
  // libcurl 7.88 sends a head larger than its upload buffer in pieces, and
  // after the second piece takes a request without body as sent: the rest
  // never leaves. A buffer that holds the whole head sends it in one write.
  // (A head above libcurl's 1 MiB request limit fails to build instead.)
  set(CURLOPT_UPLOAD_BUFFERSIZE,
      static_cast<long>(std::clamp(head_size_bound(), default_upload_buffer, largest_upload_buffer)));

  switch (request_.method()) {
    case Method::get:
      set(CURLOPT_HTTPGET, 1L);
      break;
    case Method::post:
      set(CURLOPT_POST, 1L);
      break;
    case Method::del:
      set(CURLOPT_CUSTOMREQUEST, "DELETE");
      break;
  }
  if (const auto& body = request_.body()) {
    set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    set(CURLOPT_POSTFIELDS, body->data());
  } else if (request_.method() == Method::post) {
    set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
    set(CURLOPT_POSTFIELDS, "");
  }

  set(CURLOPT_HEADERFUNCTION, &Transfer::on_header);
  set(CURLOPT_HEADERDATA, this);
  set(CURLOPT_WRITEFUNCTION, &Transfer::on_body);
  set(CURLOPT_WRITEDATA, this);
  set(CURLOPT_SOCKOPTFUNCTION, &Transfer::on_socket_open);
  set(CURLOPT_SOCKOPTDATA, this);
  set(CURLOPT_CLOSESOCKETFUNCTION, &Transfer::on_socket_close);
  set(CURLOPT_CLOSESOCKETDATA, this);
  return ok && curl_multi_add_handle(multi_, easy_) == CURLM_OK;
}

// The stall clock runs only while the caller waits here: time between calls
// is the caller's, not the server's. The request limit counts from the
// request's start all the same.
void Transfer::drive(bool until_end, std::optional<Clock::time_point> deadline) {
  const Clock::time_point end_by = deadline ? std::min(*deadline, request_deadline_) : request_deadline_;
  Progress last = progress();
  Clock::time_point moved_at = Clock::now();
  while (!ended_ && (until_end || !head_done_)) {
    int running = 0;
    if (curl_multi_perform(multi_, &running) != CURLM_OK) {
      ended_ = true;
      result_ = CURLE_RECV_ERROR;
      break;
    }
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      ended_ = true;
      result_ = message->data.result;
    }
    if (ended_ || (!until_end && head_done_)) break;

    const Clock::time_point now = Clock::now();
    if (const Progress current = progress(); current != last) {
      last = current;
      moved_at = now;
    }
    if (end_by <= now || moved_at + stall_limit_ <= now) {
      ended_ = true;
      result_ = CURLE_OPERATION_TIMEDOUT;
      break;
    }
    // Acknowledgements wake no poll: look again at least once a second.
    const Clock::time_point wake = std::min({now + std::chrono::seconds(1), moved_at + stall_limit_, end_by});
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(wake - now);
    curl_multi_poll(multi_, nullptr, 0, static_cast<int>(wait.count()), nullptr);
  }
  // A transfer that ended well has had its final head, even one without body.
  if (ended_ && result_ == CURLE_OK && !head_done_) take_final_head();
}

Transfer::Progress Transfer::progress() const {
  Progress progress;
  curl_off_t body = 0;
  long head = 0;
  curl_easy_getinfo(easy_, CURLINFO_SIZE_UPLOAD_T, &body);
  curl_easy_getinfo(easy_, CURLINFO_REQUEST_SIZE, &head);
  progress.sent = body + head;
  for (const curl_socket_t socket : sockets_) {
    progress.unacknowledged += unacknowledged_bytes(socket).value_or(0);
    progress.received += received_bytes(socket).value_or(0);
  }
  progress.delivered = delivered_;
  return progress;
}

void Transfer::take_final_head() {
  long code = 0;
  curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &code);
  head_done_ = true;
  status_ = static_cast<std::uint16_t>(code);
}

// The request line, the lines libcurl adds (Host, Content-Length, ...) and ours.
std::size_t Transfer::head_size_bound() const {
  std::size_t size = 2 * request_.url().size() + 1024;
  for (const curl_slist* line = header_list_; line != nullptr; line = line->next) size += std::strlen(line->data) + 2;
  return size;
}

std::string Transfer::current_url() const {
  const char* url = nullptr;
  curl_easy_getinfo(easy_, CURLINFO_EFFECTIVE_URL, &url);
  return url != nullptr ? url : request_.url();
}

// libcurl hands over every head line, of informational answers and followed
// redirects too; the final head is the first that is neither.
std::size_t Transfer::on_header(char* data, std::size_t size, std::size_t count, void* self_ptr) {
  auto& self = *static_cast<Transfer*>(self_ptr);
  const std::string_view line(data, size * count);
  self.delivered_ += line.size();
  if (self.head_done_) return line.size();
  if (line.starts_with("HTTP/")) {
    self.location_in_head_ = false;
  } else if (base::starts_with_ignoring_ascii_case(line, "location:")) {
    self.location_in_head_ = !trim(line.substr(9)).empty();
  } else if (trim(line).empty()) {
    long code = 0;
    curl_easy_getinfo(self.easy_, CURLINFO_RESPONSE_CODE, &code);
    const bool informational = code < 200;
    const bool followed = code >= 300 && code < 400 && self.location_in_head_;
    if (!informational && !followed) self.take_final_head();
  }
  return line.size();
}

std::size_t Transfer::on_body(char* data, std::size_t size, std::size_t count, void* self_ptr) {
  auto& self = *static_cast<Transfer*>(self_ptr);
  if (!self.head_done_) self.take_final_head();
  self.delivered_ += size * count;
  self.body_.append(data, size * count);
  return size * count;
}

CURLcode Transfer::on_tls_context(CURL*, void* context, void* roots) {
  if (roots == nullptr) return CURLE_SSL_CACERT_BADFILE;
  static_cast<const RootStore*>(roots)->install(static_cast<SSL_CTX*>(context));
  return CURLE_OK;
}

int Transfer::on_socket_open(void* self, curl_socket_t socket, curlsocktype) {
  static_cast<Transfer*>(self)->sockets_.push_back(socket);
  return CURL_SOCKOPT_OK;
}

int Transfer::on_socket_close(void* self, curl_socket_t socket) {
  std::erase(static_cast<Transfer*>(self)->sockets_, socket);
  close_socket(socket);
  return 0;
}

}  // namespace net
