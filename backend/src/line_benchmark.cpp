// The twelve requests of a registration (six creates, six uploads of about
// 1 MiB, no two images alike) against the loopback TLS server, trusting the
// built-in root list plus the test CA:
//   LineCommands: through the LINE command functions, as the tool sends them;
//   PlainLibcurl: a bare libcurl program, a fresh handle per request and the
//                 root list parsed once, as the yardstick.
// Not a test: run by hand, e.g. `line_benchmark --benchmark_repetitions=15`.
#include <benchmark/benchmark.h>

#include <atomic>
#include <random>
#include <string>
#include <vector>

#include <curl/curl.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "json/json.h"
#include "net/testing/tls_server.h"
#include "tool/line_api.h"
#include "tool/line_commands.h"
#include "tool/testing/line_api.h"

namespace {

// Sent as the bearer token by both benchmarks; the fixture's server never looks at it.
const std::string token = "benchmark-channel-token";

// Six buffers of 1,000,000 pseudo-random bytes from a fixed seed, so every run uploads the same
// data and no two images match; they are sent as image/png without being PNG data.
std::vector<std::vector<std::uint8_t>> six_images() {
  std::vector<std::vector<std::uint8_t>> images(6, std::vector<std::uint8_t>(1'000'000));
  std::mt19937 random(11);
  for (auto& image : images)
    for (auto& byte : image) byte = static_cast<std::uint8_t>(random());
  return images;
}

// Joins raw string pieces around the number, so menu 3 is named "benchmark-3"; only the name
// differs between the six bodies.
json::Value menu_body(int number) {
  return json::parse(R"({"size":{"width":2500,"height":1686},"selected":true,"name":"benchmark-)" +
                     std::to_string(number) +
                     R"(","chatBarText":"メニュー","areas":[{"bounds":{"x":0,"y":0,"width":2500,"height":1686},)"
                     R"("action":{"type":"message","text":"予約"}}]})")
      .value();
}

// One server, root list and image set shared by both benchmarks and by every repetition, so
// building them is never timed.
struct Fixture {
  std::atomic<int> created{0};
  // Creates get "richmenu-N" from a counter that keeps rising across benchmarks and repetitions;
  // every other target, such as an upload, gets "{}".
  tls_test::TlsServer server{[this](const tls_test::ReceivedRequest& request) {
    if (request.target == "/v2/bot/richmenu")
      return tls_test::answer(200, R"({"richMenuId":"richmenu-)" + std::to_string(++created) + R"("})");
    return tls_test::answer(200, "{}");
  }};
  // Members are built in declaration order, so server exists before its ca_pem() is read here; the
  // built-in PEM list followed by the test CA lets one store trust both.
  std::string roots = std::string(net::builtin_roots) + server.ca_pem();
  std::vector<std::vector<std::uint8_t>> images = six_images();
};

// A function-local static is built on the first call only, and it stays alive until exit.
Fixture& fixture() {
  static Fixture instance;
  return instance;
}

void LineCommands(benchmark::State& state) {
  Fixture& f = fixture();
  tool::LineApi api = tool::line_api_for(f.server);
  // The root store is built once here, outside the timed loop, and replaces the one line_api_for
  // set.
  api.client.roots = net::net_root_store(f.roots);
  // Each iteration is one registration: six creates and six uploads, in that order, with upload i
  // carrying image i.
  for (auto _ : state) {
    for (int i = 0; i < 6; ++i) {
      const auto id = tool::create_rich_menu(api, token, menu_body(i + 1));
      if (!id) state.SkipWithError(id.error().c_str());
      const auto uploaded = tool::upload_rich_menu_image(api, token, *id, f.images[i], "image/png");
      if (!uploaded) state.SkipWithError(uploaded.error().c_str());
    }
  }
}

// The yardstick's own store, parsed once and handed to each handle's TLS set-up.
X509_STORE* parsed_store(const std::string& pem) {
  // The caller owns the returned store and frees it with X509_STORE_free.
  X509_STORE* store = X509_STORE_new();
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  // Reading stops at the first PEM block that cannot be read or at the end of the text; the store
  // takes its own reference, so each certificate is freed after it is added.
  while (X509* certificate = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
    X509_STORE_add_cert(store, certificate);
    X509_free(certificate);
  }
  BIO_free(bio);
  return store;
}

// libcurl calls this with each handle's new SSL_CTX; set1 adds a reference, so every handle shares
// the one parsed store and no handle parses PEM text.
CURLcode use_store(CURL*, void* ssl_context, void* store) {
  SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(ssl_context), static_cast<X509_STORE*>(store));
  return CURLE_OK;
}

// Returning a count other than size * count would make libcurl abort the transfer.
std::size_t keep(char* data, std::size_t size, std::size_t count, void* into) {
  static_cast<std::string*>(into)->append(data, size * count);
  return size * count;
}

std::string plain_post(X509_STORE* store, curl_slist* route, const std::string& url, const std::string& type,
                       const std::string& body) {
  // A fresh easy handle per request, so no connection or TLS session carries over from one request
  // to the next.
  CURL* easy = curl_easy_init();
  curl_slist* headers = curl_slist_append(nullptr, ("Authorization: Bearer " + token).c_str());
  headers = curl_slist_append(headers, ("Content-Type: " + type).c_str());
  // An empty Expect header stops libcurl from asking for 100-continue before a large body, which
  // would add a round trip to each 1 MB upload.
  headers = curl_slist_append(headers, "Expect:");
  std::string answer;
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  // CONNECT_TO sends the connection to the loopback port while the URL keeps the real host name
  // for the Host header, SNI and the certificate check.
  curl_easy_setopt(easy, CURLOPT_CONNECT_TO, route);
  // Clearing both default CA locations leaves the callback's store as the only one trusted.
  curl_easy_setopt(easy, CURLOPT_CAINFO, static_cast<const char*>(nullptr));
  curl_easy_setopt(easy, CURLOPT_CAPATH, static_cast<const char*>(nullptr));
  curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &use_store);
  curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, store);
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  // The size is set explicitly because image bytes contain zeros, which a strlen-based length
  // would cut short.
  curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &keep);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &answer);
  const CURLcode result = curl_easy_perform(easy);
  curl_slist_free_all(headers);
  curl_easy_cleanup(easy);
  // Only transport failure gives an empty answer; the HTTP status is not looked at.
  return result == CURLE_OK ? answer : "";
}

// The store and the route list are built once before the timed loop and freed after it.
void PlainLibcurl(benchmark::State& state) {
  Fixture& f = fixture();
  X509_STORE* store = parsed_store(f.roots);
  curl_slist* route = nullptr;
  for (const char* host : {"api.line.me", "api-data.line.me"})
    route = curl_slist_append(route, (std::string(host) + ":443:127.0.0.1:" + std::to_string(f.server.port())).c_str());
  for (auto _ : state) {
    for (int i = 0; i < 6; ++i) {
      const auto created = json::parse(plain_post(store, route, "https://api.line.me/v2/bot/richmenu",
                                                  "application/json", json::write(menu_body(i + 1))));
      if (!created) state.SkipWithError("create failed");
      const std::string id = created->at("richMenuId").get<std::string>();
      // The image is copied into a string inside the timed loop, so the copy counts toward this
      // benchmark's time.
      const std::string image(f.images[i].begin(), f.images[i].end());
      if (plain_post(store, route, "https://api-data.line.me/v2/bot/richmenu/" + id + "/content", "image/png", image)
              .empty())
        state.SkipWithError("upload failed");
    }
  }
  curl_slist_free_all(route);
  X509_STORE_free(store);
}

}  // namespace

// One registration per repetition and fifteen repetitions, measured in wall-clock milliseconds,
// with only the aggregates reported.
BENCHMARK(LineCommands)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(15)->UseRealTime()->ReportAggregatesOnly();
BENCHMARK(PlainLibcurl)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(15)->UseRealTime()->ReportAggregatesOnly();

BENCHMARK_MAIN();
