// Delivering an ask, beside its floor: a bare atomic write of the same
// bytes (a temporary file, its bytes, a flush to disk, a rename, a flush of
// the folder) with no other work.  The floor is the counter
// "atomic_write_us".
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include "asks/ask.h"
#include "platform/fake/recording_workspace.h"
#include "platform/service.h"
#include "state/ov.h"
#include "support/bench_home.h"
#include "support/fixture.h"
#include "support/measure.h"

namespace ov::bench {
namespace {

struct Box {
  Box() {
    home.use();
    std::filesystem::create_directories(folder());
  }
  std::string folder() const { return (home.container() / "asks").string(); }
  BenchHome home;
  platform::fake::RecordingWorkspace workspace;
  platform::Installed<platform::Workspace> installed{workspace};
  const Ask ask = Ask::upload({"/home/ann/Music/Night Drive/Night Drive v2 (3).wav"},
                              "/Albums/Night Drive/Mixes");
};

Box& box() {
  auto& b = fixture<Box>("box");
  b.home.use();
  return b;
}

bool bareAtomicWrite(const std::string& folder, const std::string& name, std::string_view bytes) {
  std::string temp = folder + "/.tmp-XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  const bool written =
      ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  if (!written || !synced || ::rename(temp.c_str(), (folder + "/" + name).c_str()) != 0) {
    return false;
  }
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return false;
  const bool dirSynced = ::fsync(dir) == 0;
  ::close(dir);
  return dirSynced;
}

// The two alternate within one loop, so that both meet the same disk: its
// flushes take milliseconds and drift with whatever else writes to it.
void BM_Send(benchmark::State& run) {
  Box& b = box();
  const std::string bytes = b.ask.url();
  const std::string floorName = "0C4A1B9E-5D2F-4E61-9A3B-7F0D2C8E6B15";
  double floor = 0;
  for (auto _ : run) {
    const auto start = Clock::now();
    b.ask.send();
    const auto sent = Clock::now();
    const bool written = bareAtomicWrite(b.folder(), floorName, bytes);
    const auto end = Clock::now();
    if (b.workspace.opened.size() != 1 || !written) {
      run.SkipWithError("cannot write to the box");
      break;
    }
    run.SetIterationTime(seconds(sent - start));
    floor += seconds(end - sent);
    // Each ask is a new file in the box; both go before the next round.
    const std::string& opened = b.workspace.opened.back();
    ::unlink((b.folder() + "/" + opened.substr(opened.find("id=") + 3)).c_str());
    ::unlink((b.folder() + "/" + floorName).c_str());
    b.workspace.opened.clear();
  }
  run.counters["atomic_write_us"] =
      benchmark::Counter(floor * 1e6, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Send)->Apply(RepeatedSlow)->Iterations(100)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ov::bench
