// ov_bench_table: prints the table of the figures from the JSON output of
// ov_bench (--benchmark_out) and of ov_bench_host (--out).
#include <cstdio>
#include <string>

#include "platform/files.h"
#include "platform/service.h"
#include "report/table.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr,
                 "ov_bench_table: say the benchmarks' JSON and the host's JSON\n"
                 "usage: ov_bench_table BENCH.json HOST.json\n");
    return 2;
  }
  auto& files = ov::platform::shared<ov::platform::FileSystem>();
  ov::bench::Results results;
  const auto benchmarks = files.read(argv[1]);
  const auto host = files.read(argv[2]);
  std::string error;
  if (!benchmarks || !results.addBenchmarks(*benchmarks, error)) {
    std::fprintf(stderr, "ov_bench_table: %s: %s\n", argv[1],
                 benchmarks ? error.c_str() : "cannot read");
    return 1;
  }
  if (!host || !results.addHost(*host, error)) {
    std::fprintf(stderr, "ov_bench_table: %s: %s\n", argv[2], host ? error.c_str() : "cannot read");
    return 1;
  }
  const std::string table = ov::bench::markdown(results, ov::bench::tableRows());
  std::fwrite(table.data(), 1, table.size(), stdout);
  return 0;
}
