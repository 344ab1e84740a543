// The upload of a 1 MiB image as the page sends it: the bytes twice, as JSON
// arrays of numbers under `imageBytes` and `image_bytes`.
#include <benchmark/benchmark.h>

#include <random>

#include "json/json.h"

namespace {

const std::string& upload_payload() {
  // Built once on first use and shared by every benchmark, so its build time stays out of the
  // measured loops; seed 7 makes every run time the same bytes.
  static const std::string payload = [] {
    std::mt19937 random(7);
    std::string array = "[";
    for (int i = 0; i < (1 << 20); ++i) {
      if (i) array += ',';
      array += std::to_string(random() & 0xFF);
    }
    array += ']';
    return R"({"token":"t","richMenuId":"r","imageBytes":)" + array +
           R"(,"contentType":"image/png","image_bytes":)" + array + "}";
  }();
  return payload;
}

void PlainParse(benchmark::State& state) {
  // Parses the whole payload into a value, for comparison with the checks below.
  for (auto _ : state) benchmark::DoNotOptimize(json::parse(upload_payload()));
}

void CheckArguments(benchmark::State& state) {
  // Only checks the text and records member offsets; no byte is turned into a number.
  for (auto _ : state) benchmark::DoNotOptimize(json::ArgumentObject::parse(upload_payload()));
}

void DecodeImageBytes(benchmark::State& state) {
  // The argument parse happens once outside the loop, so only read_bytes on one 1 MiB array is
  // timed.
  const auto args = json::ArgumentObject::parse(upload_payload());
  const auto member = *args->member("imageBytes");
  for (auto _ : state) benchmark::DoNotOptimize(json::read_bytes(member));
}

void CheckAndDecode(benchmark::State& state) {
  for (auto _ : state) {
    const auto args = json::ArgumentObject::parse(upload_payload());
    benchmark::DoNotOptimize(json::read_bytes(*args->member("imageBytes")));
  }
}

BENCHMARK(PlainParse)->Unit(benchmark::kMillisecond);
BENCHMARK(CheckArguments)->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeImageBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(CheckAndDecode)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
