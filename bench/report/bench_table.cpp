// ov_bench_table: prints the table of the figures from the JSON output of
// ov_bench (--benchmark_out) and of ov_bench_host (--out).
#include <cstdio>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/service.h"
#include "report/table.h"

namespace {

// Whether every benchmark the table reads is in the list (one name a
// line, as ov_bench --benchmark_list_tests prints them).
int checkNames(const std::string& list) {
  auto text = ov::platform::shared<ov::platform::FileSystem>().read(list);
  if (!text) {
    std::fprintf(stderr, "ov_bench_table: cannot read %s\n", list.c_str());
    return 1;
  }
  std::vector<std::string> names;
  std::size_t start = 0;
  // For "a\nb\n" the names are "a" and "b": after the last line break `start` equals the size and
  // the loop ends, so no empty name is added. Without a final line break, `end` is the size and
  // the last name still counts.
  while (start < text->size()) {
    const std::size_t end = std::min(text->find('\n', start), text->size());
    names.push_back(text->substr(start, end - start));
    start = end + 1;
  }
  const auto missing = ov::bench::missingBenchmarks(ov::bench::tableRows(), names);
  // All the missing names are printed before the failure is returned, so one run shows the whole
  // list.
  for (const auto& name : missing) {
    std::fprintf(stderr, "ov_bench_table: the table reads %s, which is not a benchmark\n",
                 name.c_str());
  }
  return missing.empty() ? 0 : 1;
}

// The GNOME Files table from the sessions' files, or Nemo's or Caja's.
int nautilusTable(int count, char** files, const std::vector<ov::bench::Row>& rows) {
  // Every session is read before any is added, because addNautilus takes medians over the whole
  // set. One unreadable file ends the run without a table.
  std::vector<std::string> sessions;
  for (int i = 0; i < count; ++i) {
    auto text = ov::platform::shared<ov::platform::FileSystem>().read(files[i]);
    if (!text) {
      std::fprintf(stderr, "ov_bench_table: cannot read %s\n", files[i]);
      return 1;
    }
    sessions.push_back(std::move(*text));
  }
  ov::bench::Results results;
  std::string error;
  if (!results.addNautilus(sessions, error)) {
    std::fprintf(stderr, "ov_bench_table: %s\n", error.c_str());
    return 1;
  }
  // Only the table goes to standard output and messages go to standard error, so the output can be
  // redirected into a document.
  const std::string table = ov::bench::markdown(results, rows);
  std::fwrite(table.data(), 1, table.size(), stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The forms with an option come first, since "--check-names LIST" also has an argc of 3 and
  // would otherwise be taken for two JSON files.
  if (argc == 3 && std::string(argv[1]) == "--check-names") return checkNames(argv[2]);
  if (argc >= 3 && std::string(argv[1]) == "--nautilus") {
    // The files start after the program's name and the option: with two sessions argc is 4 and the
    // count 2.
    return nautilusTable(argc - 2, argv + 2, ov::bench::nautilusRows());
  }
  if (argc >= 3 && std::string(argv[1]) == "--gtk3-fm") {
    return nautilusTable(argc - 2, argv + 2, ov::bench::gtk3FileManagerRows());
  }
  if (argc != 3) {
    std::fprintf(stderr,
                 "ov_bench_table: say the benchmarks' JSON and the host's JSON\n"
                 "usage: ov_bench_table BENCH.json HOST.json\n"
                 "       ov_bench_table --nautilus SESSION.json...\n"
                 "       ov_bench_table --gtk3-fm SESSION.json...   (Nemo's or Caja's)\n");
    // 2 stands for a wrong command line, 1 for files that cannot be read or used.
    return 2;
  }
  auto& files = ov::platform::shared<ov::platform::FileSystem>();
  ov::bench::Results results;
  const auto benchmarks = files.read(argv[1]);
  const auto host = files.read(argv[2]);
  std::string error;
  // When the file could not be read, nothing is parsed and `error` stays empty, so the message
  // chooses its own words.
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
