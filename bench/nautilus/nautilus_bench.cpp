// ov_bench_nautilus: GNOME Files measured as a user meets it, on the large
// synthetic account.  Run inside bench/nautilus/run.sh, which gives it an
// X server, a session bus and /home/ann of its own, and takes turns with
// and without the module.
//
//   ov_bench_nautilus prepare --states DIR
//       the account's states for the saves, and its folder of 2,000 files
//   ov_bench_nautilus session --states DIR --module on|off --out FILE --log FILE
//                     [--fm nautilus|nemo|caja]
//       one session of Nautilus (or of Nemo or Caja, the GTK 3 file
//       managers, which open the same folder the same way): its figures
//       into FILE as JSON, its output into LOG (and, for the first part,
//       without the module's debug lines, into without-lines.log beside it)
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "floors/json_walk.h"
#include "support/bench_folder.h"
#include "nautilus/nautilus_session.h"
#include "platform/file_url.h"
#include "platform/files.h"
#include "platform/json_writer.h"
#include "platform/notifications.h"
#include "platform/service.h"
#include "state/ov.h"
#include "support/bench_home.h"
#include "synth/synthetic_account.h"

namespace ov::bench {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr const char* kProgram = "ov_bench_nautilus";
// Saves of the companion app take these states in turn; state 0 is the
// start of every session.
constexpr std::uint32_t kStates = 4;  // saves go 1, 2, then 3, 4, 1, 2
constexpr std::size_t kCycles = 15;
// Saves that move this many badges of the shown folder each, between the
// states in these slots, after those above.
constexpr std::size_t kMoved = 1000;
constexpr std::uint32_t kMovedSlot = kStates + 1;
constexpr std::size_t kMovingSaves = 10;
// Quiet that ends a timed step: nothing drawn, logged or computed for it.
constexpr auto kSettled = milliseconds(1000);
// The same for the menus of the memory cycles, whose time is no figure.
constexpr auto kBetweenMenus = milliseconds(500);

using Figures = std::map<std::string, double>;

[[noreturn]] void fail(const std::string& message) { throw SessionFailure{message}; }

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::filesystem::path spare(const std::string& states, std::uint32_t slot) {
  return std::filesystem::path(states) / ("state-" + std::to_string(slot) + ".json");
}

std::filesystem::path stateFile() {
  const char* home = ::getenv("HOME");
  if (!home) fail("HOME is not set");
  return std::filesystem::path(home) / "Library" / "Group Containers" / std::string(OV::group()) /
         "state.json";
}

// Progress, with the seconds since the session began.
const Clock::time_point begun = Clock::now();
void say(const std::string& text) {
  std::fprintf(stderr, "  %5.1f s  %s\n", ms(Clock::now() - begun) / 1000, text.c_str());
}

std::string num(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", value);
  return text;
}

const synth::Account& account() {
  static const synth::Account large(*synth::Shape::named("large"));
  return large;
}

int prepare(const std::string& states) {
  std::filesystem::create_directories(states);
  std::vector<std::string> texts;
  for (std::uint32_t slot = 0; slot <= kStates; ++slot) {
    texts.push_back(account().json(slot));
    keepStateFile(spare(states, slot), slot, texts.back());
  }
  const BenchFolder folder = benchFolder(account());
  makeBenchFolder(folder, texts);
  // Saves that move a thousand badges of the folder each: the first state
  // with uploads of a thousand more of its files, and without them again.
  std::vector<std::string> others;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("Bounce ", 0) == 0) others.push_back(name);
  }
  std::sort(others.begin(), others.end());
  others.resize(std::min<std::size_t>(others.size(), kMoved));
  std::string records;
  for (const auto& name : others) {
    records += R"({"file":")" + folder.path + name + R"(","size":1,"mtime":1,"path":"/Moved/)" +
               name + R"(","link":"l","at":1},)";
  }
  std::string moved = texts[0];
  const std::size_t uploads = moved.find(R"("uploads":[)");
  if (uploads == std::string::npos) fail("the first state has no uploads");
  moved.insert(uploads + 11, records);
  keepStateFile(spare(states, kMovedSlot), kMovedSlot, moved);
  keepStateFile(spare(states, kMovedSlot + 1), kMovedSlot + 1, texts[0]);
  std::fprintf(stderr, "%s: saves that move %zu badges ready\n", kProgram, others.size());
  std::fprintf(stderr, "%s: %zu files in %s, %u saves ready\n", kProgram, folder.files,
               folder.path.c_str(), kStates);
  return 0;
}

// The floor of a save: reading the new file at all, just before it.
double floorMs(const std::filesystem::path& file) {
  double best = 1e300;
  for (int i = 0; i < 2; ++i) {
    const auto start = Clock::now();
    if (!walkJsonFile(file.string())) fail("the state file is not JSON: " + file.string());
    best = std::min(best, ms(Clock::now() - start));
  }
  return best;
}

struct Save {
  double answer = 0;     // ms: the longest read answered meanwhile
  double cpu = 0;        // ms: Nautilus's main thread's CPU time meanwhile
  double lastBadge = 0;  // ms: notification to the module's last badge answer
  double floor = 0;
};

// The companion saves: the state file written anew and put in place at
// once, then announced.  The bytes are written, as the companion writes
// them: a file manager may react to the space they take (Caja did, at
// every save).
Clock::time_point announce(const std::string& states, std::uint32_t slot) {
  static std::map<std::uint32_t, std::string> texts;
  auto& text = texts[slot];
  if (text.empty()) {
    auto read = platform::shared<platform::FileSystem>().read(spare(states, slot).string());
    if (!read) fail("cannot read the state to save: " + spare(states, slot).string());
    text = std::move(*read);
  }
  if (!platform::shared<platform::FileSystem>().writeAtomically(stateFile().string(), text)) {
    fail("cannot write " + stateFile().string());
  }
  const auto at = Clock::now();
  platform::shared<platform::NotificationCenter>().post(std::string(OV::changed()));
  return at;
}

Save save(NautilusSession& session, const std::string& states, std::uint32_t slot) {
  Save out;
  out.floor = floorMs(spare(states, slot));
  const std::size_t mark = session.process().mark();
  const double cpu = session.mainThreadMs();
  const auto posted = announce(states, slot);
  // Nemo asks again only for the items it draws: the badges a save moves
  // may all lie out of sight, and then no answer comes.
  const bool answers = session.fm() != FileManagerKind::nemo;
  const Settled settled = session.settle(posted, kSettled, mark, answers);
  out.answer = session.probe().longest(posted, settled.at).value_or(0);
  // The reads' own share is left in: it is the same with and without the
  // module.
  out.cpu = session.mainThreadMs() - cpu;
  for (const auto& line : session.process().since(mark)) {
    if (isBadgeAnswer(line)) {
      out.lastBadge = std::max(out.lastBadge, ms(line.stamped - posted));
    }
  }
  return out;
}

// Whether the window shows `path` (a folder, ending with "/"), as
// Nautilus tells the bus; Nemo and Caja do not tell.
bool shows(NautilusSession& session, const std::string& path) {
  if (session.fm() != FileManagerKind::nautilus) return true;
  const std::string url = platform::FileUrl::fromPath(path.substr(0, path.size() - 1), false).text();
  return session.locations().find(url + "'") != std::string::npos;
}

// Goes into the selected folder (Return) or back out of it (Alt+Up),
// optionally just after a save was announced, and checks that the window
// shows `to` then; gives the longest read answered meanwhile.
double navigate(NautilusSession& session, bool enter, const std::string& to,
                std::optional<std::pair<std::string, std::uint32_t>> during) {
  const std::size_t mark = session.process().mark();
  if (during) announce(during->first, during->second);
  const auto pressed = session.press(enter ? "Return" : "alt+Up");
  // Nautilus keeps what it knew of a folder it showed before, so going
  // back in need not ask for any badge.
  const Settled settled = session.settle(pressed, kSettled, mark);
  const double answer = session.probe().longest(pressed, settled.at).value_or(0);
  if (!shows(session, to)) fail("the window did not go to " + to);
  return answer;
}

// Stops the reads of the main loop; a read that failed makes their figures
// worthless.
void stopReading(NautilusSession& session) {
  session.probe().stop();
  const std::string failure = session.probe().failure();
  if (!failure.empty()) fail("a D-Bus read of Nautilus failed: " + failure);
}

// Start-up: launched on the folder's parent, until its window settled.
void startUp(NautilusSession& session, Figures& f) {
  const Settled started = session.settle(session.started(), kSettled, 0, true);
  f["startup_drawn_ms"] = ms(started.drawn - session.started());
  f["startup_cpu_ms"] = session.mainThreadMs();
  say("started: drawn after " + num(f["startup_drawn_ms"]) + " ms");
}

// Into the small folder and out again, without a save and just after one,
// while the module reads it.
void smallFolderTrips(NautilusSession& session, const BenchFolder& folder,
                      const std::string& states, Figures& f) {
  session.selectMatching(folder.smallName, 0);
  session.probe().start();
  f["enter_idle_answer_ms"] = navigate(session, true, folder.small, std::nullopt);
  f["leave_idle_answer_ms"] = navigate(session, false, folder.parent, std::nullopt);
  f["enter_save_answer_ms"] = navigate(session, true, folder.small, std::pair{states, 1u});
  f["leave_save_answer_ms"] = navigate(session, false, folder.parent, std::pair{states, 2u});
  stopReading(session);
  say("into and out of a small folder during a save: longest answers " +
      num(f["enter_save_answer_ms"]) + " and " +
      num(f["leave_save_answer_ms"]) + " ms");
}

// The folder chosen in its parent and opened with Return.
void openFolder(NautilusSession& session, const BenchFolder& folder, Figures& f) {
  session.selectMatching(folder.name, 0);
  const std::size_t mark = session.process().mark();
  const double cpu = session.mainThreadMs();
  const auto pressed = session.press("Return");
  const Settled opened = session.settle(pressed, kSettled, mark, true, true);
  f["open_drawn_ms"] = ms(opened.drawn - pressed);
  f["open_picture_ms"] = ms(opened.pictured - pressed);
  f["open_cpu_ms"] = session.mainThreadMs() - cpu;
  if (!shows(session, folder.path)) fail("the window did not open " + folder.path);
  f["rss_idle_kib"] = static_cast<double>(session.residentKiB());
  say("folder opened: drawn after " + num(f["open_drawn_ms"]) + " ms, its pixels final after " +
      num(f["open_picture_ms"]) + " ms");
}

// Saves while the folder is shown with nothing selected, beside the same
// time with nothing happening; the states follow those the trips left.
void saves(NautilusSession& session, const std::string& states, Figures& f) {
  session.probe().start();
  const auto idleFrom = Clock::now();
  std::this_thread::sleep_for(seconds(2));
  f["idle_answer_ms"] = session.probe().longest(idleFrom, Clock::now()).value_or(0);
  std::vector<double> answers, cpu, badges, floors;
  for (std::uint32_t slot : {3u, 4u, 1u, 2u}) {
    const Save s = save(session, states, slot);
    answers.push_back(s.answer);
    cpu.push_back(s.cpu);
    if (session.module()) badges.push_back(s.lastBadge);
    floors.push_back(s.floor);
  }
  stopReading(session);
  f["saves"] = static_cast<double>(answers.size());
  f["save_answer_ms"] = median(answers);
  f["save_answer_max_ms"] = *std::max_element(answers.begin(), answers.end());
  f["save_cpu_ms"] = median(cpu);
  f["save_last_badge_ms"] = median(badges);
  f["save_floor_ms"] = median(floors);
  say("saves: longest answer " + num(f["save_answer_ms"]) + " ms (median of " +
      std::to_string(answers.size()) + "), idle " + num(f["idle_answer_ms"]) +
      " ms; last badge " + num(f["save_last_badge_ms"]) + " ms");
}

// Saves that move a thousand badges of the shown folder each, taking
// turns between the two states that differ so.
void movingSaves(NautilusSession& session, const std::string& states, Figures& f) {
  session.probe().start();
  std::vector<double> answers, cpu, badges;
  for (std::size_t i = 0; i < kMovingSaves; ++i) {
    const Save s = save(session, states, kMovedSlot + static_cast<std::uint32_t>(i % 2));
    answers.push_back(s.answer);
    cpu.push_back(s.cpu);
    if (session.module()) badges.push_back(s.lastBadge);
  }
  stopReading(session);
  f["moving_saves"] = static_cast<double>(answers.size());
  f["moving_answer_ms"] = median(answers);
  f["moving_answer_max_ms"] = *std::max_element(answers.begin(), answers.end());
  f["moving_cpu_ms"] = median(cpu);
  f["moving_last_badge_ms"] = median(badges);
  say("saves moving " + std::to_string(kMoved) + " badges: longest answer " +
      num(f["moving_answer_ms"]) + " ms (median of " + std::to_string(answers.size()) +
      "), longest of all " + num(f["moving_answer_max_ms"]) + " ms; last badge " +
      num(f["moving_last_badge_ms"]) + " ms");
}

// The companion saving every 100 ms for 30 s while the selected file's
// menu opens about once a second (open half a second, closed half a
// second): the main loop's longest answer meanwhile, beside the longest in
// 5 s of nothing happening, the file selected.
void savesWithMenus(NautilusSession& session, const BenchFolder& folder, const std::string& states,
                    Figures& f) {
  constexpr auto kStream = seconds(30);
  constexpr auto kSaveGap = milliseconds(100);
  constexpr auto kMenuGap = milliseconds(500);
  session.selectMatching(folder.selected, 1);
  session.probe().start();
  const auto idleFrom = Clock::now();
  std::this_thread::sleep_for(seconds(5));
  f["stream_idle_answer_ms"] = session.probe().longest(idleFrom, Clock::now()).value_or(0);
  const std::size_t mark = session.process().mark();
  const auto from = Clock::now();
  auto nextSave = from, nextMenu = from + kMenuGap;
  std::uint32_t slot = 1;
  std::size_t saved = 0, menus = 0;
  bool open = false;
  for (auto now = from; now < from + kStream; now = Clock::now()) {
    if (now >= nextSave) {
      announce(states, slot);
      slot = slot % kStates + 1;
      ++saved;
      nextSave += kSaveGap;
    }
    if (now >= nextMenu) {
      // The keys wait in line while the main loop is held.
      session.press(open ? "Escape" : "shift+F10");
      menus += !open;
      open = !open;
      nextMenu += kMenuGap;
    }
    std::this_thread::sleep_until(std::min(nextSave, nextMenu));
  }
  if (open) session.press("Escape");
  const auto to = Clock::now();
  const Settled settled = session.settle(to, kSettled, mark);
  f["stream_answer_ms"] = session.probe().longest(from, to).value_or(0);
  stopReading(session);
  f["stream_saves"] = static_cast<double>(saved);
  f["stream_menus"] = static_cast<double>(menus);
  f["stream_settled_ms"] = ms(settled.at - to);
  say("saves with menus: " + std::to_string(saved) + " saves, " + std::to_string(menus) +
      " menus, longest answer " + num(f["stream_answer_ms"]) + " ms, idle " +
      num(f["stream_idle_answer_ms"]) + " ms");
}

// Menus of one file, some and all of them.
void menus(NautilusSession& session, const BenchFolder& folder, Figures& f) {
  session.selectMatching(folder.selected, 1);
  f["menu_1_ms"] = session.openMenu(kSettled, true);
  session.selectMatching(folder.somePattern, folder.some);
  f["menu_some_ms"] = session.openMenu(kSettled, true);
  session.selectAll(folder.files);
  f["menu_all_ms"] = session.openMenu(kSettled, true);
  say("menus painted after " + num(f["menu_1_ms"]) + ", " +
      num(f["menu_some_ms"]) + ", " + num(f["menu_all_ms"]) + " ms");
}

// Memory: after a first menu, the next file and its menu, again and again.
void memory(NautilusSession& session, const BenchFolder& folder, Figures& f) {
  session.selectMatching(folder.selected, 1);
  session.openMenu(kBetweenMenus, true);
  f["rss_first_menu_kib"] = static_cast<double>(session.residentKiB());
  std::vector<double> cycles;
  for (std::size_t i = 0; i < kCycles; ++i) {
    // The menu key waits in line behind the new selection's work.
    session.press("Right");
    cycles.push_back(session.openMenu(kBetweenMenus, false));
  }
  session.settle(Clock::now(), kSettled, session.process().mark());
  f["rss_cycles_kib"] = static_cast<double>(session.residentKiB());
  f["cycles"] = static_cast<double>(kCycles);
  f["menu_cycle_ms"] = median(cycles);
  say("memory: " + num(f["rss_first_menu_kib"] / 1024) + " MiB after the first menu, " +
      num(f["rss_cycles_kib"] / 1024) + " MiB after " + std::to_string(kCycles) +
      " more");
}

// What a user meets, in a session without the module's debug lines: a
// user does not ask for them, and writing them is work of the main thread
// (in Caja more than the module's own for the badges of a folder; in GNOME
// Files a line for each menu, built again at each save that touches the
// selection).  Start-up, the folder opened and the stream of saves with
// menus need no line: they settle on the screen and the CPU.
Figures userSteps(NautilusSession& session, const std::string& states) {
  const BenchFolder folder = benchFolder(account());
  Figures f;
  startUp(session, f);
  session.focusView();
  openFolder(session, folder, f);
  savesWithMenus(session, folder, states, f);
  return f;
}

// Everything else, in a session with the lines: the saves' figures and the
// checks of the menus read them.  Start-up and the folder's opening are
// steps on the way here; their figures are those of `userSteps`.
Figures measure(NautilusSession& session, const std::string& states) {
  const BenchFolder folder = benchFolder(account());
  Figures f, steps;
  startUp(session, steps);
  session.focusView();
  // Nemo and Caja: the folder and saves; their menus' own figures come
  // from scripts/bench --gtk3.
  const bool nautilus = session.fm() == FileManagerKind::nautilus;
  if (nautilus) smallFolderTrips(session, folder, states, f);
  openFolder(session, folder, steps);
  saves(session, states, f);
  movingSaves(session, states, f);
  if (nautilus) {
    menus(session, folder, f);
    memory(session, folder, f);
  }
  return f;
}

int session(const std::string& states, bool module, const std::string& out,
            const std::string& log, FileManagerKind fm) {
  std::filesystem::create_directories(stateFile().parent_path());
  installStateFile(spare(states, 0), stateFile());
  Figures figures;
  {
    const std::string quietLog =
        (std::filesystem::path(log).parent_path() / "without-lines.log").string();
    say("without the module's debug lines");
    NautilusSession session(benchFolder(account()), module, quietLog, fm, false);
    figures = userSteps(session, states);
  }
  {
    say("with the module's debug lines");
    NautilusSession session(benchFolder(account()), module, log, fm);
    figures.merge(measure(session, states));
  }
  platform::json::Writer w;
  w.beginObject();
  w.key("module");
  w.boolean(module);
  for (const auto& [key, value] : figures) {
    w.key(key);
    w.number(value);
  }
  w.endObject();
  std::ofstream file(out, std::ios::trunc);
  file << w.text() << "\n";
  if (!file.flush()) fail("cannot write " + out);
  return 0;
}

int usage() {
  std::fprintf(stderr,
               "usage: %s prepare --states DIR\n"
               "       %s session --states DIR --module on|off --out FILE --log FILE\n"
               "                  [--fm nautilus|nemo|caja]\n",
               kProgram, kProgram);
  return 2;
}

int run(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string command = argv[1];
  std::map<std::string, std::string> options;
  for (int i = 2; i + 1 < argc; i += 2) options[argv[i]] = argv[i + 1];
  if ((argc % 2) != 0 || !options.count("--states")) return usage();
  if (command == "prepare") return prepare(options["--states"]);
  const std::string fm = options.count("--fm") ? options["--fm"] : "nautilus";
  if (command != "session" || !options.count("--out") || !options.count("--log") ||
      (options["--module"] != "on" && options["--module"] != "off") ||
      (fm != "nautilus" && fm != "nemo" && fm != "caja")) {
    return usage();
  }
  return session(options["--states"], options["--module"] == "on", options["--out"],
                 options["--log"],
                 fm == "nemo"   ? FileManagerKind::nemo
                 : fm == "caja" ? FileManagerKind::caja
                                : FileManagerKind::nautilus);
}

}  // namespace
}  // namespace ov::bench

int main(int argc, char** argv) {
  try {
    return ov::bench::run(argc, argv);
  } catch (const ov::bench::SessionFailure& failure) {
    std::fprintf(stderr, "%s: %s\n", ov::bench::kProgram, failure.message.c_str());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", ov::bench::kProgram, error.what());
  }
  return 1;
}
