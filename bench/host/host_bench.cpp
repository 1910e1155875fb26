// ov_bench_host: the host stand-in measured end to end on the session bus it
// runs on (start it under dbus-run-session).  A synthetic account is saved
// and its shown folders opened; then, for several saves of the companion
// app, the state file is replaced atomically and the change notification
// posted, and the host's lines are timed: from the notification to the last
// badge call, how long the main loop stayed busy (pings answered late), and
// the host's peak memory.  Every badge call is checked against what the
// extension object gives when run serially in this process.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "floors/json_walk.h"
#include "host/host_session.h"
#include "platform/controller.h"
#include "platform/fake/immediate_background.h"
#include "platform/fake/recording_notifications.h"
#include "platform/json_writer.h"
#include "platform/notifications.h"
#include "platform/service.h"
#include "state/ov.h"
#include "support/bench_home.h"
#include "support/change.h"
#include "synth/synthetic_account.h"

namespace ov::bench {
namespace {

using std::chrono::milliseconds;

constexpr const char* kProgram = "ov_bench_host";

struct Options {
  std::string shape = "large";
  std::uint32_t cycles = 4;
  std::string out;
  std::string bin;
};

// A failure ends the run; thrown, so that the host and the threads that
// serve it are stopped on the way out.
struct Failure {
  std::string message;
};

[[noreturn]] void fail(const std::string& message) { throw Failure{message}; }

std::string ownFolder() {
  char buffer[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return ".";
  return std::filesystem::path(std::string(buffer, static_cast<std::size_t>(n))).parent_path();
}

Options parse(int argc, char** argv) {
  Options options;
  options.bin = ownFolder();
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc)
      fail("usage: ov_bench_host [--size SHAPE] [--cycles N] [--out FILE] [--bin DIR]");
    const std::string value = argv[++i];
    if (arg == "--size") {
      options.shape = value;
    } else if (arg == "--cycles") {
      options.cycles = static_cast<std::uint32_t>(std::stoul(value));
    } else if (arg == "--out") {
      options.out = value;
    } else if (arg == "--bin") {
      options.bin = value;
    } else {
      fail("unknown option " + arg);
    }
  }
  if (options.cycles == 0) fail("say at least one change cycle");
  return options;
}

// Records the badge calls as the host would print them.
class BadgeRecorder final : public platform::Controller {
 public:
  void setDirectoryURLs(const std::vector<platform::FileUrl>&) override {}
  void setBadgeImage(const platform::Image&, const std::string&, const std::string&) override {}
  void setBadgeIdentifier(const std::string& id, const platform::FileUrl& url) override {
    calls.push_back({id, url.text()});
  }
  std::optional<std::vector<platform::FileUrl>> selectedItemURLs() override { return {}; }
  std::vector<BadgeCall> calls;
};

// The badge calls of the first change (the saved state, every shown file
// badged) and of each later save, as the extension object gives them when
// it runs alone in this process.
std::vector<std::vector<BadgeCall>> serialCalls(const synth::Account& account, BenchHome& home,
                                                std::uint32_t cycles) {
  BadgeRecorder controller;
  platform::fake::RecordingNotificationCenter center;
  platform::Installed<platform::Controller> installedController(controller);
  platform::Installed<platform::NotificationCenter> installedCenter(center);
  // Every job at once, in order: the object as if it had no worker.
  platform::fake::ImmediateBackground background;
  platform::Installed<platform::Background> installedBackground(background);
  home.install(0);
  FinderSync finder;
  for (const auto& folder : account.shownFolders()) {
    finder.beginObservingDirectory(platform::FileUrl::fromPath(folder, true));
  }
  std::vector<std::vector<BadgeCall>> calls;
  for (std::uint32_t cycle = 0; cycle <= cycles; ++cycle) {
    if (cycle) home.install(cycle);
    controller.calls.clear();
    completeChange(finder);
    std::sort(controller.calls.begin(), controller.calls.end());
    calls.push_back(std::move(controller.calls));
  }
  return calls;
}

// The floor of a change: reading the new file at all.  Taken just before
// each change, so that it meets the machine as the change will.
double floorMilliseconds(const std::string& path) {
  double best = 1e300;
  for (int i = 0; i < 2; ++i) {
    const auto start = Clock::now();
    if (!walkJsonFile(path)) fail("the state file is not JSON: " + path);
    best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return best;
}

double maxDelay(const std::vector<double>& delays) {
  return delays.empty() ? 0.0 : *std::max_element(delays.begin(), delays.end());
}

// Menus asked for each change: one right after the notification, the rest
// once it is through; over the changes of a run, some forty.
constexpr int kMenusPerChange = 10;

struct Cycle {
  double floor = 0;  // ms: the floor of the state file of this change
  std::size_t lines = 0;
  double notifyToLastBadge = 0;  // ms; 0 when the cycle changed no badge
  double blocked = 0;            // ms: the longest a ping waited
  // The host's main thread from the notification to the sync after it:
  // its own work (its CPU time less what answering the pings took), and
  // how long it was ready to run but had no CPU.
  double mainWork = 0;
  double mainWaiting = 0;
  long peakKiB = 0;
};

// What answering one ping costs the host's main thread, in milliseconds.
double pingCost = 0;

// A menu for the selected file, as a file manager asks for one when the
// user right-clicks.
std::string menuLine(const synth::Account& account) {
  platform::json::Writer w;
  w.beginObject();
  w.key("msg");
  w.string("menu");
  w.key("kind");
  w.integer(0);
  w.key("selection");
  w.beginArray();
  w.string(platform::FileUrl::fromPath(account.selectedFile()).text());
  w.endArray();
  w.endObject();
  return w.text();
}

// The badged files as the host's calls left them.
void follow(std::set<std::string>& badged, const std::vector<BadgeCall>& calls) {
  for (const auto& call : calls) {
    if (call.id.empty()) {
      badged.erase(call.url);
    } else {
      badged.insert(call.url);
    }
  }
}

// One change: the state file is already in place; the notification goes
// out and the host's badge calls are read until there are as many as the
// serial run gave, then checked against them.
// A menu is asked right after the notification, as a user who right-clicks
// just after a save does: it waits for the new state without holding the
// loop.  More menus follow once the change is through.
Cycle change(HostSession& host, const std::vector<BadgeCall>& expected, std::uint32_t index,
             const std::string& menu) {
  host.takeDelays();
  Cycle cycle;
  const auto before = mainThreadTimes(host.pid());
  const auto posted = Clock::now();
  platform::shared<platform::NotificationCenter>().post(std::string(OV::changed()));
  host.send(menu);
  std::vector<BadgeCall> seen;
  Clock::time_point last = posted;
  while (seen.size() < expected.size()) {
    auto line = host.next(std::chrono::seconds(120));
    if (!line)
      fail("change " + std::to_string(index) + ": " + std::to_string(seen.size()) + " of " +
           std::to_string(expected.size()) + " badge calls came");
    if (!line->badge) continue;
    seen.push_back(*line->badge);
    last = line->at;
  }
  auto rest = host.sync("change-" + std::to_string(index), std::chrono::seconds(120));
  if (!rest) fail("change " + std::to_string(index) + ": no answer to the sync");
  for (const auto& line : *rest) {
    if (line.badge) seen.push_back(*line.badge);
  }
  std::sort(seen.begin(), seen.end());
  if (seen != expected) {
    fail("change " + std::to_string(index) + ": the host made " + std::to_string(seen.size()) +
         " badge calls that differ from the " + std::to_string(expected.size()) +
         " of the serial run");
  }
  cycle.lines = seen.size();
  if (!expected.empty()) {
    cycle.notifyToLastBadge = std::chrono::duration<double, std::milli>(last - posted).count();
  }
  const auto after = mainThreadTimes(host.pid());
  const auto delays = host.takeDelays();
  cycle.blocked = maxDelay(delays);
  if (before && after) {
    const double pings = pingCost * static_cast<double>(delays.size());
    cycle.mainWork = std::max(0.0, after->running - before->running - pings);
    cycle.mainWaiting = after->waiting - before->waiting;
  }
  for (int i = 1; i < kMenusPerChange; ++i) host.send(menu);
  if (!host.sync("menus-" + std::to_string(index), std::chrono::seconds(120))) {
    fail("change " + std::to_string(index) + ": no answer to the menus");
  }
  cycle.peakKiB = peakMemoryKiB(host.pid()).value_or(0);
  return cycle;
}

struct Stream {
  std::size_t saves = 0;
  double blocked = 0;  // ms: the longest a ping waited
};

// The companion saving four times a second, as it may while it uploads,
// with a menu asked right after each save; the state variants are taken in
// turn.  Ends when the host has followed the last save, whose badges must
// be those of the serial run.
Stream stream(HostSession& host, BenchHome& home, const std::string& menu,
              std::set<std::string>& badged, const std::vector<std::set<std::string>>& serial) {
  // Variant 0 is the start; the saves take the others in turn.
  const auto variants = static_cast<std::uint32_t>(serial.size() - 1);
  constexpr std::size_t kSaves = 12;
  constexpr milliseconds kApart(250);
  Stream out;
  host.takeDelays();
  auto next = Clock::now();
  std::vector<BadgeCall> calls;
  for (std::size_t i = 0; i < kSaves; ++i) {
    home.install(static_cast<std::uint32_t>(1 + (i % variants)));
    platform::shared<platform::NotificationCenter>().post(std::string(OV::changed()));
    host.send(menu);
    next += kApart;
    // The driver's pace; the host's lines are read meanwhile.
    while (auto line = host.next(std::chrono::duration_cast<milliseconds>(
               std::max(Clock::duration::zero(), next - Clock::now())))) {
      if (line->badge) calls.push_back(*line->badge);
    }
    std::this_thread::sleep_until(next);
  }
  auto rest = host.sync("stream", std::chrono::seconds(120));
  if (!rest) fail("the stream of saves: no answer to the sync");
  for (const auto& line : *rest) {
    if (line.badge) calls.push_back(*line.badge);
  }
  out.saves = kSaves;
  out.blocked = maxDelay(host.takeDelays());
  follow(badged, calls);
  const auto& last = serial[1 + ((kSaves - 1) % variants)];
  if (badged != last) {
    fail("after the stream of saves the host's badges differ from the serial run's (" +
         std::to_string(badged.size()) + " against " + std::to_string(last.size()) + ")");
  }
  return out;
}

void writeCycle(platform::json::Writer& w, const Cycle& cycle) {
  w.beginObject();
  w.key("floor_walk_ms");
  w.number(cycle.floor);
  w.key("badge_calls");
  w.integer(static_cast<std::int64_t>(cycle.lines));
  w.key("notify_to_last_badge_ms");
  w.number(cycle.notifyToLastBadge);
  w.key("blocked_ms");
  w.number(cycle.blocked);
  w.key("main_work_ms");
  w.number(cycle.mainWork);
  w.key("main_waiting_ms");
  w.number(cycle.mainWaiting);
  w.key("peak_kib");
  w.integer(cycle.peakKiB);
  w.endObject();
}

// The host is told that the account's shown folders are shown.
void showFolders(HostSession& host, const synth::Account& account) {
  for (const auto& folder : account.shownFolders()) {
    platform::json::Writer w;
    w.beginObject();
    w.key("msg");
    w.string("begin");
    w.key("url");
    w.string(platform::FileUrl::fromPath(folder, true).text());
    w.endObject();
    host.send(w.text());
  }
}

// What a second process on the same state costs beside the first, as a
// second window of a file manager that runs one process per window would.
struct Second {
  MappedMemory first, second;  // after the saves below
  MappedMemory firstQuiet, secondQuiet;  // once no save came for a while
  double firstCpuPerSave = 0, secondCpuPerSave = 0;
  std::size_t saves = 0;
};

// Starts a second host on the same home with the same folders shown, then
// saves a few times, a second apart, and reads both processes' memory and
// the CPU each spent on the saves.
Second secondProcess(const std::string& program, const std::map<std::string, std::string>& env,
                     HostSession& host, BenchHome& home, const synth::Account& account,
                     std::uint32_t variants) {
  HostSession other(program, env);
  for (;;) {
    auto line = other.next(std::chrono::seconds(120));
    if (!line) fail("the second host did not start: " + other.errors());
    if (line->text == R"({"event":"ready"})") break;
  }
  showFolders(other, account);
  if (!other.sync("shown", std::chrono::seconds(60))) fail("the second host did not open them");
  if (!host.sync("before-second", std::chrono::seconds(60))) fail("the host did not answer");
  constexpr std::size_t kSaves = 4;
  constexpr milliseconds kApart(1000);
  // Lets both hosts run until `until`, their lines read and dropped.
  const auto both = [&](Clock::time_point until) {
    while (Clock::now() < until) {
      const auto left = std::chrono::duration_cast<milliseconds>(until - Clock::now());
      host.next(std::min(left, milliseconds(50)));
      other.next(std::min(left, milliseconds(50)));
    }
  };
  Second out;
  out.saves = kSaves;
  const auto firstBefore = processCpuMs(host.pid());
  const auto secondBefore = processCpuMs(other.pid());
  for (std::size_t i = 0; i < kSaves; ++i) {
    home.install(static_cast<std::uint32_t>(1 + (i % variants)));
    platform::shared<platform::NotificationCenter>().post(std::string(OV::changed()));
    // Both follow the save meanwhile.
    both(Clock::now() + kApart);
  }
  if (!host.sync("second", std::chrono::seconds(120)) ||
      !other.sync("second", std::chrono::seconds(120))) {
    fail("the hosts did not follow the saves beside each other");
  }
  const auto firstAfter = processCpuMs(host.pid());
  const auto secondAfter = processCpuMs(other.pid());
  if (firstBefore && firstAfter) out.firstCpuPerSave = (*firstAfter - *firstBefore) / kSaves;
  if (secondBefore && secondAfter) out.secondCpuPerSave = (*secondAfter - *secondBefore) / kSaves;
  out.first = mappedMemoryKiB(host.pid()).value_or(MappedMemory{});
  out.second = mappedMemoryKiB(other.pid()).value_or(MappedMemory{});
  // Once no state came for 10 s the processes share one copy, and the
  // memory kept for the next load goes back.
  both(Clock::now() + std::chrono::seconds(12));
  out.firstQuiet = mappedMemoryKiB(host.pid()).value_or(MappedMemory{});
  out.secondQuiet = mappedMemoryKiB(other.pid()).value_or(MappedMemory{});
  const auto status = other.finish();
  if (!status || *status != 0) fail("the second host did not end well: " + other.errors());
  return out;
}

int run(const Options& options) {
  if (!::getenv("DBUS_SESSION_BUS_ADDRESS")) {
    fail("no session bus: run it as dbus-run-session -- ov_bench_host ...");
  }
  auto shape = synth::Shape::named(options.shape);
  if (!shape) fail("unknown size \"" + options.shape + "\"");
  const synth::Account account(*shape);
  BenchHome home;
  home.use();
  for (std::uint32_t variant = 0; variant <= options.cycles; ++variant) {
    home.keep(variant, account.json(variant));
  }
  const auto expected = serialCalls(account, home, options.cycles);
  home.install(0);
  const auto fileBytes = std::filesystem::file_size(home.stateFile());

  const std::map<std::string, std::string> env{
      {"HOME", home.path().string()}, {"LANG", "C.UTF-8"}, {"LANGUAGE", ""}, {"LC_ALL", ""},
      // A desktop session's runtime folder, where processes share their loads.
      {"XDG_RUNTIME_DIR", (home.path() / "run").string()}};
  std::filesystem::create_directories(home.path() / "run");
  std::filesystem::permissions(home.path() / "run", std::filesystem::perms::owner_all);
  const auto started = Clock::now();
  HostSession host(options.bin + "/orvalune-finder", env);
  for (;;) {
    auto line = host.next(std::chrono::seconds(120));
    if (!line) fail("the host did not start: " + host.errors());
    if (line->text == R"({"event":"ready"})") break;
  }
  const double startup = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
  const long startupKiB = peakMemoryKiB(host.pid()).value_or(0);
  showFolders(host, account);
  if (!host.sync("shown", std::chrono::seconds(60))) fail("the host did not open the folders");

  // The first post connects to the bus; that is not the host's time.  The
  // host does not observe the look notification.
  platform::shared<platform::NotificationCenter>().post(std::string(OV::look()));
  host.startPinging();
  std::this_thread::sleep_for(milliseconds(100));
  host.takeDelays();
  const auto idleBefore = mainThreadTimes(host.pid());
  std::this_thread::sleep_for(milliseconds(400));
  const auto idleAfter = mainThreadTimes(host.pid());
  const auto idleDelays = host.takeDelays();
  if (idleDelays.empty()) fail("the host answered no ping");
  const double idle = maxDelay(idleDelays);
  if (idleBefore && idleAfter) {
    pingCost = (idleAfter->running - idleBefore->running) / static_cast<double>(idleDelays.size());
  }
  const std::string menu = menuLine(account);
  std::vector<Cycle> cycles;
  std::set<std::string> badged;
  std::vector<std::set<std::string>> serialSets;
  for (std::uint32_t index = 0; index <= options.cycles; ++index) {
    double floor = 0;
    if (index) {
      home.install(index);
      floor = floorMilliseconds(home.stateFile().string());
    }
    cycles.push_back(change(host, expected[index], index, menu));
    cycles.back().floor = floor;
    follow(badged, expected[index]);
    serialSets.push_back(badged);
  }
  const Stream saves = stream(host, home, menu, badged, serialSets);
  host.stopPinging();
  const Second second = secondProcess(options.bin + "/orvalune-finder", env, host, home, account,
                                      static_cast<std::uint32_t>(options.cycles));
  // The figures stand even when the host fails as it ends; the failure is
  // reported after them.
  const auto status = host.finish();

  // The first change badges every shown file from none, without a reload;
  // the saves after it are the figures.
  std::vector<double> notify;
  double blocked = saves.blocked, floor = 1e300, mainWork = 0;
  for (std::size_t i = 1; i < cycles.size(); ++i) {
    if (cycles[i].lines) notify.push_back(cycles[i].notifyToLastBadge);
    blocked = std::max(blocked, cycles[i].blocked);
    floor = std::min(floor, cycles[i].floor);
    mainWork = std::max(mainWork, cycles[i].mainWork);
  }
  std::sort(notify.begin(), notify.end());

  platform::json::Writer w;
  w.beginObject();
  w.key("shape");
  w.string(options.shape);
  w.key("file_bytes");
  w.integer(static_cast<std::int64_t>(fileBytes));
  w.key("badged");
  w.integer(static_cast<std::int64_t>(expected.front().size()));
  w.key("floor_walk_ms");
  w.number(floor);
  w.key("startup_ms");
  w.number(startup);
  w.key("idle_ping_ms");
  w.number(idle);
  w.key("peak_startup_kib");
  w.integer(startupKiB);
  w.key("peak_after_kib");
  w.integer(cycles.back().peakKiB);
  w.key("notify_to_last_badge_ms_min");
  w.number(notify.empty() ? 0 : notify.front());
  w.key("notify_to_last_badge_ms_median");
  w.number(notify.empty() ? 0 : notify[notify.size() / 2]);
  w.key("blocked_ms_max");
  w.number(blocked);
  w.key("stream_saves");
  w.integer(static_cast<std::int64_t>(saves.saves));
  w.key("stream_blocked_ms");
  w.number(saves.blocked);
  w.key("menus");
  w.integer(static_cast<std::int64_t>(cycles.size()) * kMenusPerChange +
            static_cast<std::int64_t>(saves.saves));
  w.key("main_work_ms_max");
  w.number(mainWork);
  w.key("ping_cost_ms");
  w.number(pingCost);
  w.key("first_change_main_work_ms");
  w.number(cycles.front().mainWork);
  w.key("first_change_calls");
  w.integer(static_cast<std::int64_t>(cycles.front().lines));
  w.key("first_change_blocked_ms");
  w.number(cycles.front().blocked);
  w.key("first_private_kib");
  w.integer(second.first.privateKiB);
  w.key("first_resident_kib");
  w.integer(second.first.resident);
  w.key("second_private_kib");
  w.integer(second.second.privateKiB);
  w.key("second_resident_kib");
  w.integer(second.second.resident);
  w.key("first_quiet_resident_kib");
  w.integer(second.firstQuiet.resident);
  w.key("second_quiet_private_kib");
  w.integer(second.secondQuiet.privateKiB);
  w.key("first_cpu_per_save_ms");
  w.number(second.firstCpuPerSave);
  w.key("second_cpu_per_save_ms");
  w.number(second.secondCpuPerSave);
  w.key("first_change");
  writeCycle(w, cycles.front());
  w.key("cycles");
  w.beginArray();
  for (std::size_t i = 1; i < cycles.size(); ++i) writeCycle(w, cycles[i]);
  w.endArray();
  w.endObject();
  if (!w.ok()) fail("a figure is not a number");

  std::printf("%s: %s state of %.1f MB, %zu files badged in %zu shown folders\n", kProgram,
              options.shape.c_str(), static_cast<double>(fileBytes) / 1e6, expected.front().size(),
              account.shownFolders().size());
  std::printf("  start-up %.0f ms, peak memory %.0f MB after start-up, %.0f MB after %u changes\n",
              startup, startupKiB / 1024.0, cycles.back().peakKiB / 1024.0, options.cycles);
  const auto describe = [](const Cycle& cycle) {
    std::printf(
        "%zu badge calls, last after %.1f ms; loop busy up to %.1f ms, main thread's work "
        "%.1f ms, waiting for a CPU %.1f ms",
        cycle.lines, cycle.notifyToLastBadge, cycle.blocked, cycle.mainWork, cycle.mainWaiting);
  };
  std::printf("  first change: ");
  describe(cycles.front());
  std::printf("\n");
  for (std::size_t i = 1; i < cycles.size(); ++i) {
    std::printf("  save %zu: ", i);
    describe(cycles[i]);
    std::printf("; floor %.1f ms\n", cycles[i].floor);
  }
  std::printf("  a stream of %zu saves, four a second, a menu after each: loop busy up to %.1f ms\n",
              saves.saves, saves.blocked);
  std::printf(
      "  a second process beside it, %zu saves a second apart: private %.1f MB (the first %.1f "
      "MB), resident %.1f MB (the first %.1f MB); CPU per save %.1f ms (the first %.1f ms)\n",
      second.saves, second.second.privateKiB / 1024.0, second.first.privateKiB / 1024.0,
      second.second.resident / 1024.0, second.first.resident / 1024.0, second.secondCpuPerSave,
      second.firstCpuPerSave);
  std::printf(
      "  12 s after the last save: resident %.1f MB (the first), private %.1f MB (the second)\n",
      second.firstQuiet.resident / 1024.0, second.secondQuiet.privateKiB / 1024.0);
  std::printf(
      "  floor: simdjson parse and walk of the new file; idle: pings waited up to %.1f ms and "
      "cost %.3f ms each\n",
      idle, pingCost);
  if (!options.out.empty()) {
    std::ofstream out(options.out, std::ios::trunc);
    out << w.text() << "\n";
    if (!out.flush()) fail("cannot write " + options.out);
  }
  if (!status) {
    fail("the host did not end within 30 s of its input closing, after " +
         std::to_string(options.cycles) + " changes; it was killed");
  }
  if (*status != 0) {
    fail("the host ended with status " + std::to_string(*status) + " after " +
         std::to_string(options.cycles) + " changes; it said: \"" + host.errors() + "\"");
  }
  return 0;
}

}  // namespace
}  // namespace ov::bench

int main(int argc, char** argv) {
  try {
    return ov::bench::run(ov::bench::parse(argc, argv));
  } catch (const ov::bench::Failure& failure) {
    std::fprintf(stderr, "%s: %s\n", ov::bench::kProgram, failure.message.c_str());
    return 1;
  }
}
