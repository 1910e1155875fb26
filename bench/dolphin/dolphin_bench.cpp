// ov_bench_dolphin: Dolphin measured on the large synthetic account, as
// bench/dolphin/run.sh drives it (in a mount namespace where the account's
// local folders can be made, on an X server of its own).
//
//   ov_bench_dolphin prepare
//       makes the account's first shown folder on disk: the files of its
//       uploads in every state of the run, and other audio files, 2,000 in
//       all; prints its path
//   ov_bench_dolphin session --plugins on|off --out FILE [--log FILE]
//       on a session bus of its own: Dolphin opens the folder; the time it
//       takes to show it again, from the press of Back to its last drawing;
//       the time it takes to list it anew (Reload) to its final picture, the
//       badges drawn, and its main thread's time meanwhile; its memory over
//       menu cycles (the next file, its context menu, Escape); its main
//       loop's longest wait while idle, during each save of the account
//       (with the plugins, the extension reads each save), and during a
//       stream of saves while the selected file's menu opens and closes
//   ov_bench_dolphin report FILE...
//       the table of the sessions' figures
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "dolphin/main_loop_probe.h"
#include "dolphin/screen_damage.h"
#include "platform/json.h"
#include "platform/json_writer.h"
#include "platform/notifications.h"
#include "platform/service.h"
#include "state/ov.h"
#include "support/bench_folder.h"
#include "support/bench_home.h"
#include "support/process_stats.h"
#include "synth/synthetic_account.h"

namespace ov::bench {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kSaves = 4;  // states 1..kSaves follow state 0
constexpr int kOpens = 5;
constexpr int kMenuCycles = 16;  // the first, then the 15 whose memory counts
// The stream of saves with menus: a save every 100 ms for 30 s, a menu
// opened or closed every half second.
constexpr auto kStream = std::chrono::seconds(30);
constexpr auto kSaveGap = std::chrono::milliseconds(100);
constexpr auto kMenuGap = std::chrono::milliseconds(500);

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

const synth::Account& account() {
  static const synth::Account made(*synth::Shape::named("large"));
  return made;
}

const BenchFolder& folder() {
  static const BenchFolder made = benchFolder(account());
  return made;
}

// --- prepare ---------------------------------------------------------------

int prepare() {
  std::vector<std::string> states;
  for (std::uint32_t variant = 0; variant <= kSaves; ++variant) {
    states.push_back(account().json(variant));
  }
  makeBenchFolder(folder(), states);
  std::printf("%s\n", folder().path.c_str());
  return 0;
}

// --- session ---------------------------------------------------------------

// Dolphin, a window of its own on `folder`, with this build's plugins or
// without any.
class Dolphin {
 public:
  Dolphin(const std::string& folder, bool plugins, const std::string& log) {
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("cannot start Dolphin");
    if (pid_ == 0) {
      if (!plugins) ::unsetenv("QT_PLUGIN_PATH");
      if (FILE* out = std::fopen(log.c_str(), "a")) {
        ::dup2(::fileno(out), 1);
        ::dup2(::fileno(out), 2);
      }
      ::execlp("dolphin", "dolphin", "--new-window", folder.c_str(), nullptr);
      ::_exit(127);
    }
  }
  ~Dolphin() {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  Dolphin(const Dolphin&) = delete;
  Dolphin& operator=(const Dolphin&) = delete;

  std::string service() const { return "org.kde.dolphin-" + std::to_string(pid_); }
  int pid() const { return pid_; }

 private:
  pid_t pid_;
};

// One of the window's actions (Back, Forward, Up), as its menu or keys would.
void trigger(const std::string& service, const std::string& action) {
  const MainLoopProbe call(service, "/dolphin/Dolphin_1/actions/" + action,
                           "org.qtproject.Qt.QAction", "trigger");
  if (!call.answers()) throw std::runtime_error("Dolphin does not " + action);
}

// Keys pressed as a user would, through the X server (xdotool): the
// keyboard goes to the window under the pointer.
void press(std::vector<std::string> words) {
  words.insert(words.begin(), "xdotool");
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("cannot start xdotool");
  if (pid == 0) {
    ::execvp("xdotool", argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("xdotool failed");
}

// How many of the screen's pixels are the badge's own green (#2EA043), in
// a screenshot (ImageMagick's import).
std::size_t badgePixels() {
  FILE* shot = ::popen("import -window root -depth 8 rgb:-", "r");
  if (!shot) throw std::runtime_error("cannot take a screenshot");
  std::size_t count = 0;
  unsigned char pixel[3];
  while (std::fread(pixel, 1, 3, shot) == 3) {
    count += pixel[0] == 0x2E && pixel[1] == 0xA0 && pixel[2] == 0x43;
  }
  if (::pclose(shot) != 0) throw std::runtime_error("import failed");
  return count;
}

Clock::time_point settled(ScreenDamage& screen, Clock::time_point since) {
  auto last = screen.settled(since, 500ms, 60s);
  if (!last) throw std::runtime_error("Dolphin's window did not settle within a minute");
  return *last;
}

int session(bool plugins, const std::string& out, const std::string& log) {
  BenchHome home;
  home.use();
  for (std::uint32_t variant = 0; variant <= kSaves; ++variant) {
    home.keep(variant, account().json(variant));
  }
  home.install(0);
  ScreenDamage screen;
  const std::string& path = folder().path;
  Dolphin dolphin(path.substr(0, path.size() - 1), plugins, log);
  MainLoopProbe probe(dolphin.service(), "/dolphin/Dolphin_1", "org.kde.dolphin.MainWindow",
                      "isActiveWindow");
  const auto started = Clock::now();
  while (!probe.answers()) {
    if (Clock::now() - started > 60s) throw std::runtime_error("Dolphin did not come up");
    std::this_thread::sleep_for(50ms);
  }
  // The window's first final picture: the folder, listed for the first
  // time, with the badges of the state the extension reads at its start.
  const double start = ms(settled(screen, started) - started);
  // The folder's parent, then Back into it: Dolphin shows the folder anew,
  // asking the plugins for the overlays of the items it shows.
  trigger(dolphin.service(), "go_up");
  settled(screen, Clock::now());
  std::vector<double> opens;
  for (int i = 0; i < kOpens; ++i) {
    const auto pressed = Clock::now();
    trigger(dolphin.service(), "go_back");
    opens.push_back(ms(settled(screen, pressed) - pressed));
    trigger(dolphin.service(), "go_forward");
    settled(screen, Clock::now());
  }
  trigger(dolphin.service(), "go_back");
  settled(screen, Clock::now());

  // Reload lists the folder anew: every item is new to the view, which
  // draws the files, then asks for each visible item's overlays one turn of
  // its main loop at a time.  Its final picture is its last drawing.
  std::vector<double> reloads, reloadsCpu;
  for (int i = 0; i < kOpens; ++i) {
    const auto before = mainThreadTimes(dolphin.pid());
    const auto pressed = Clock::now();
    trigger(dolphin.service(), "view_redisplay");
    reloads.push_back(ms(settled(screen, pressed) - pressed));
    const auto after = mainThreadTimes(dolphin.pid());
    if (!before || !after) throw std::runtime_error("Dolphin's main thread cannot be read");
    reloadsCpu.push_back(after->running - before->running);
  }
  // The final picture holds the badges, and only with the plugins.
  const std::size_t green = badgePixels();
  if (plugins ? green == 0 : green != 0) {
    throw std::runtime_error("after Reload the screen shows " + std::to_string(green) +
                             " pixels of the badge's green");
  }

  // Menu cycles from the keyboard: the next file, its context menu, Escape.
  // The memory that grows over the cycles after the first is what each
  // menu left behind.
  press({"mousemove", "200", "300"});
  std::optional<long> firstMenu, lastMenu;
  for (int cycle = 0; cycle < kMenuCycles; ++cycle) {
    for (const char* key : {"Right", "Menu", "Escape"}) {
      const auto pressed = Clock::now();
      press({"key", key});
      // Each key draws: the next file selected, the menu, the menu gone.
      if (settled(screen, pressed) == pressed) {
        throw std::runtime_error(std::string("Dolphin drew nothing for the key ") + key);
      }
    }
    (cycle == 0 ? firstMenu : lastMenu) = residentMemoryKiB(dolphin.pid());
  }
  if (!firstMenu || !lastMenu) throw std::runtime_error("Dolphin's memory cannot be read");

  probe.start();
  std::this_thread::sleep_for(3s);
  const double idle = probe.stop();
  // Beside each save's longest stall, what the main thread did meanwhile:
  // its time on a CPU, and its time ready to run but waiting for one, which
  // a stall on a busy machine holds too.
  std::vector<double> saves, running, waiting;
  for (std::uint32_t variant = 1; variant <= kSaves; ++variant) {
    const auto before = mainThreadTimes(dolphin.pid());
    probe.start();
    home.install(variant);
    platform::shared<platform::NotificationCenter>().post(std::string(OV::changed()));
    // Long enough for the read of a large state and every badge it moves.
    std::this_thread::sleep_for(4s);
    saves.push_back(probe.stop());
    const auto after = mainThreadTimes(dolphin.pid());
    if (!before || !after) throw std::runtime_error("Dolphin's main thread cannot be read");
    running.push_back(after->running - before->running);
    waiting.push_back(after->waiting - before->waiting);
  }

  // The companion saving every 100 ms for 30 s while the selected file's
  // menu opens about once a second (open half a second, closed half a
  // second): the main loop's longest wait meanwhile.  Dolphin asks the
  // plugins for a menu on its main thread and waits for the answer.
  probe.start();
  std::size_t streamSaves = 0, streamMenus = 0;
  {
    const auto from = Clock::now();
    auto nextSave = from, nextMenu = from + kMenuGap;
    std::uint32_t variant = 1;
    bool open = false;
    for (auto now = from; now < from + kStream; now = Clock::now()) {
      if (now >= nextSave) {
        home.install(variant);
        platform::shared<platform::NotificationCenter>().post(std::string(OV::changed()));
        variant = variant % kSaves + 1;
        ++streamSaves;
        nextSave += kSaveGap;
      }
      if (now >= nextMenu) {
        // The keys wait in line while the main loop is held.
        press({"key", open ? "Escape" : "Menu"});
        streamMenus += !open;
        open = !open;
        nextMenu += kMenuGap;
      }
      std::this_thread::sleep_until(std::min(nextSave, nextMenu));
    }
    if (open) press({"key", "Escape"});
  }
  const double stream = probe.stop();

  platform::json::Writer json;
  json.beginObject();
  json.key("plugins");
  json.boolean(plugins);
  json.key("opens_ms");
  json.beginArray();
  for (double open : opens) json.number(open);
  json.endArray();
  for (const auto& [key, values] :
       {std::pair{"reloads_ms", &reloads}, {"reloads_cpu_ms", &reloadsCpu}}) {
    json.key(key);
    json.beginArray();
    for (double value : *values) json.number(value);
    json.endArray();
  }
  json.key("start_ms");
  json.number(start);
  json.key("menus_growth_kib");
  json.number(static_cast<double>(*lastMenu - *firstMenu));
  json.key("idle_ms");
  json.number(idle);
  json.key("stream_ms");
  json.number(stream);
  json.key("stream_saves");
  json.number(static_cast<double>(streamSaves));
  json.key("stream_menus");
  json.number(static_cast<double>(streamMenus));
  for (const auto& [key, values] : {std::pair{"saves_ms", &saves},
                                     {"saves_cpu_ms", &running},
                                     {"saves_waiting_ms", &waiting}}) {
    json.key(key);
    json.beginArray();
    for (double value : *values) json.number(value);
    json.endArray();
  }
  json.endObject();
  std::ofstream(out) << json.text() << "\n";
  return 0;
}

// --- report ----------------------------------------------------------------

struct Figures {
  std::optional<double> open, idle, stall;  // the least over the sessions
  std::optional<double> stream;             // the longest over the sessions
  double streamIdle = 0;                    // the longest idle wait of those sessions
  std::vector<double> cpu, waiting;         // every save's
  std::vector<double> reloads, reloadsCpu;  // every reload's
  std::vector<double> menusGrowth;          // every session's, in KiB
  std::vector<double> starts;               // every session's
};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

void least(std::optional<double>& figure, double value) {
  figure = figure ? std::min(*figure, value) : value;
}

int report(const std::vector<std::string>& files) {
  Figures with, without;
  for (const auto& file : files) {
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    platform::json::Document document;
    auto root = document.parse(text);
    if (!root) throw std::runtime_error(file + " holds no session's figures");
    Figures& figures = root->field("plugins")->boolean().value_or(false) ? with : without;
    // Each session's own least open, and its longest stall over its saves.
    std::optional<double> open, stall;
    root->field("opens_ms")->forEach([&](const platform::json::Value& value) {
      least(open, *value.number());
      return true;
    });
    root->field("saves_ms")->forEach([&](const platform::json::Value& value) {
      stall = std::max(stall.value_or(0), *value.number());
      return true;
    });
    for (const auto& [key, into] : {std::pair{"saves_cpu_ms", &figures.cpu},
                                    {"saves_waiting_ms", &figures.waiting},
                                    {"reloads_ms", &figures.reloads},
                                    {"reloads_cpu_ms", &figures.reloadsCpu}}) {
      if (auto values = root->field(key)) {
        values->forEach([&](const platform::json::Value& value) {
          into->push_back(*value.number());
          return true;
        });
      }
    }
    if (auto growth = root->field("menus_growth_kib"))
      figures.menusGrowth.push_back(*growth->number());
    if (auto start = root->field("start_ms")) figures.starts.push_back(*start->number());
    if (open) least(figures.open, *open);
    if (stall) least(figures.stall, *stall);
    least(figures.idle, *root->field("idle_ms")->number());
    if (auto stream = root->field("stream_ms")) {
      figures.stream = std::max(figures.stream.value_or(0), *stream->number());
      figures.streamIdle = std::max(figures.streamIdle, *root->field("idle_ms")->number());
    }
  }
  auto text = [](std::optional<double> value) {
    char out[32];
    if (!value) return std::string("n/a");
    std::snprintf(out, sizeof out, "%.3g ms", *value);
    return std::string(out);
  };
  std::printf("| figure | value | floor or peer, same run | ratio | goal | met |\n");
  std::printf("|---|---|---|---|---|---|\n");
  const bool known = with.open && without.open;
  const double ratio = known ? *with.open / *without.open : 0;
  std::printf("| Dolphin shows a folder of %zu audio files again (Back), to its last drawing, with "
              "the plugins | %s | the same without them: %s | %s | ≤ 1.10× | %s |\n",
              folder().files, text(with.open).c_str(), text(without.open).c_str(),
              known ? (std::to_string(ratio).substr(0, 4) + "×").c_str() : "n/a",
              known && ratio <= 1.10 ? "yes" : "no");
  std::printf("| Dolphin's longest main-loop stall during a save of the large account, the "
              "folder shown, with the plugins | %s | longest ping wait when idle: %s | — | "
              "≤ 16.0 ms | %s |\n",
              text(with.stall).c_str(), text(with.idle).c_str(),
              with.stall && *with.stall <= 16 ? "yes" : "no");
  std::printf("| … the same without the plugins | %s | longest ping wait when idle: %s | — | — "
              "| — |\n",
              text(without.stall).c_str(), text(without.idle).c_str());
  std::printf("| Dolphin's main thread during a save (4 s), median over the saves: on a CPU, "
              "with the plugins | %.3g ms | without them: %.3g ms | — | — | — |\n",
              median(with.cpu), median(without.cpu));
  std::printf("| … the same: ready to run but waiting for a CPU, the longest, with the plugins "
              "| %.3g ms | without them: %.3g ms | — | — | — |\n",
              with.waiting.empty() ? 0 : *std::max_element(with.waiting.begin(), with.waiting.end()),
              without.waiting.empty()
                  ? 0
                  : *std::max_element(without.waiting.begin(), without.waiting.end()));
  // The longest hold of any session beside the longest idle wait of any,
  // so that one slow idle probe does not excuse a slow stream.
  const bool streamed = with.stream.has_value();
  const double above = streamed ? *with.stream - with.streamIdle : 0;
  std::printf("| Dolphin's longest main-loop hold during a stream of saves with menus (a save "
              "every 100 ms for 30 s, the selected file's menu opened about once a second), "
              "with the plugins | %s | longest ping wait when idle: %.3g ms | %+.3g ms | "
              "≤ idle + 16 ms | %s |\n",
              text(with.stream).c_str(), with.streamIdle, above,
              streamed && above <= 16 ? "yes" : "no");
  std::printf("| … the same without the plugins | %s | longest ping wait when idle: %.3g ms | "
              "— | — | — |\n",
              text(without.stream).c_str(), without.streamIdle);
  // Medians over every reload of the sessions, each side's own.
  const bool reloaded = !with.reloads.empty() && !without.reloads.empty();
  const double reload = reloaded ? median(with.reloads) / median(without.reloads) : 0;
  const double reloadCpu =
      reloaded ? median(with.reloadsCpu) / std::max(median(without.reloadsCpu), 0.001) : 0;
  auto times = [](double value) {
    char out[16];
    std::snprintf(out, sizeof out, "%.2f×", value);
    return std::string(out);
  };
  std::printf(
      "| Dolphin lists the folder of %zu audio files anew (Reload), to its final picture "
      "with the badges, median, with the plugins | %.3g ms | the same without them: %.3g "
      "ms | %s | ≤ 1.20× | %s |\n",
      folder().files, reloaded ? median(with.reloads) : 0, reloaded ? median(without.reloads) : 0,
      reloaded ? times(reload).c_str() : "n/a", reloaded && reload <= 1.20 ? "yes" : "no");
  std::printf(
      "| … Dolphin's main thread on a CPU meanwhile, median, with the plugins | %.3g ms | "
      "without them: %.3g ms | %s | ≤ 1.30× | %s |\n",
      reloaded ? median(with.reloadsCpu) : 0, reloaded ? median(without.reloadsCpu) : 0,
      reloaded ? times(reloadCpu).c_str() : "n/a", reloaded && reloadCpu <= 1.30 ? "yes" : "no");
  const bool started = !with.starts.empty() && !without.starts.empty();
  std::printf(
      "| Dolphin started on the folder, to its first final picture (the badges of the "
      "large account drawn), median of the sessions, with the plugins | %.3g ms | the "
      "same without them: %.3g ms | %s | — | — |\n",
      started ? median(with.starts) : 0, started ? median(without.starts) : 0,
      started ? times(median(with.starts) / median(without.starts)).c_str() : "n/a");
  const bool cycled = !with.menusGrowth.empty() && !without.menusGrowth.empty();
  const double growth = cycled ? median(with.menusGrowth) / 1024 : 0;
  std::printf(
      "| Dolphin's memory over the 15 menu cycles after the first (the next file, its "
      "context menu, Escape), the large account, median of the sessions, with the plugins "
      "| %+.2f MB | without them: %+.2f MB | — | ≤ 2 MB | %s |\n",
      growth, cycled ? median(without.menusGrowth) / 1024 : 0,
      cycled && growth <= 2 ? "yes" : "no");
  const bool met = known && ratio <= 1.10 && with.stall && *with.stall <= 16 && reloaded &&
                   reload <= 1.20 && reloadCpu <= 1.30 && cycled && growth <= 2 && streamed &&
                   above <= 16;
  return met ? 0 : 1;
}

int usage() {
  std::fprintf(stderr,
               "usage: ov_bench_dolphin prepare\n"
               "       ov_bench_dolphin session --plugins on|off --out FILE [--log FILE]\n"
               "       ov_bench_dolphin report FILE...\n");
  return 2;
}

}  // namespace
}  // namespace ov::bench

int main(int argc, char** argv) {
  using namespace ov::bench;
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.size() == 1 && args[0] == "prepare") return prepare();
    if (!args.empty() && args[0] == "report" && args.size() > 1) {
      return report({args.begin() + 1, args.end()});
    }
    if (!args.empty() && args[0] == "session") {
      std::optional<bool> plugins;
      std::string out, log = "/dev/null";
      for (std::size_t i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--plugins") plugins = args[i + 1] == "on";
        if (args[i] == "--out") out = args[i + 1];
        if (args[i] == "--log") log = args[i + 1];
      }
      if (!plugins || out.empty()) return usage();
      return session(*plugins, out, log);
    }
    return usage();
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "ov_bench_dolphin: %s\n", failure.what());
    return 1;
  }
}
