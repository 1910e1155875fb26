/*
 * Holds the rows of the report tables as fixed data and turns them, with one run's results, into
 * Markdown. A row names its figures by key instead of holding numbers, so nothing is looked up
 * until markdown() walks the rows: it scales value and floor into the row's unit, judges the goal
 * on the unrounded numbers, and only then formats them. A figure that the results lack stays an
 * empty optional all the way and ends as "n/a", or as "?" inside a row's text. missingBenchmarks()
 * walks the same rows without any results and compares their keys with the registered benchmark
 * names. The row lists are function-local statics, built at the first call and shared by every
 * later one.
 */
#include "report/table.h"

#include <cmath>
#include <cstdio>
#include <set>

namespace ov::bench {
namespace {

// A scale is chosen by what the key holds, not by the row's unit alone. A bare "bench:RUN" key is
// in seconds and needs kMs or kUs, while a counter whose name already ends in _ms or _us takes 1.
// Swapping the two puts a value off by a factor of a thousand or a million.
constexpr double kMs = 1e3;  // seconds to milliseconds
constexpr double kUs = 1e6;  // seconds to microseconds
// Both memory scales end in decimal megabytes, so that a process's memory and the state file's
// size can be divided by each other. For example 250,000 KiB times 1024 / 1e6 gives 256 MB, and a
// file of 200,000,000 bytes gives 200 MB, a ratio of 1.28.
constexpr double kKiBToMB = 1024 / 1e6;
constexpr double kBytesToMB = 1 / 1e6;

// Looks the key up and converts the figure to the row's unit: 0.0123 s under a key scaled by kMs
// becomes 12.3. A missing key stays distinct from a measured zero, which the "n/a" cells and the
// goals rely on.
std::optional<double> amount(const Results& results, const Quantity& quantity) {
  auto value = results.get(std::string(quantity.key));
  if (!value) return std::nullopt;
  return *value * quantity.scale;
}

// Three significant digits, as much as a shared machine can tell apart.
std::string number(double value) {
  // Ample for the figures of these tables; snprintf cuts a longer text to fit instead of writing
  // past the end.
  char buffer[32];
  const double magnitude = std::fabs(value);
  // The decimals follow the size before rounding: 256.4 gives "256", 12.34 gives "12.3", 1.304
  // gives "1.30" and 0.5 gives "0.500". A value just under a step can therefore show one digit
  // more, as 99.96 gives "100.0". Below 1 the three decimals are fixed, so 0.0123 reads "0.012"
  // and has fewer significant digits.
  const int decimals = magnitude >= 100 ? 0 : magnitude >= 10 ? 1 : magnitude >= 1 ? 2 : 3;
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  return buffer;
}

std::string withUnit(std::optional<double> value, std::string_view unit) {
  // Tests whether there is a value, not whether it is nonzero: a measured 0 prints as "0.000 ms",
  // and only an absent figure prints as "n/a".
  return value ? number(*value) + " " + std::string(unit) : "n/a";
}

// Replaces each "{KEY}" with the whole number under KEY.
std::string figure(const Results& results, std::string_view text) {
  std::string out;
  std::size_t at = 0;
  // Each round copies the plain text up to the next "{" and then the number for the key between
  // the braces. Inserted numbers are not scanned again. For "after {host:cycles} changes" with 40
  // under that key, the rounds give "after 40" and then " changes".
  while (at < text.size()) {
    const std::size_t open = text.find('{', at);
    // With no "{" left, close takes over npos from open, so the one test below covers both a text
    // without further keys and a "{" that is never closed. In either case the rest is copied as it
    // stands.
    const std::size_t close = open == std::string::npos ? open : text.find('}', open);
    if (close == std::string::npos) {
      out += text.substr(at);
      break;
    }
    out += text.substr(at, open - at);
    auto value = results.get(std::string(text.substr(open + 1, close - open - 1)));
    // These are counts, so they are rounded to the nearest whole number and carry no unit; 20.5
    // would read "21". A missing key leaves "?" in the sentence, and the row is still printed.
    out += value ? std::to_string(std::llround(*value)) : "?";
    at = close + 1;
  }
  return out;
}

}  // namespace

// One row a line: figure, unit, value; the floor or peer; the goal.
// clang-format off
const std::vector<Row>& tableRows() {
  using Goal = Row::Goal;
  // Fills the floor's place in rows that have nothing to be compared with. Their floorName is
  // empty and is not printed, because markdown() looks at it only when there is a floor.
  constexpr auto none = std::nullopt;
  // Each entry follows the order of Row's fields: figure, unit, value, floor name, floor, goal,
  // limit. Leaving off the last two gives a row without a goal. The floor is printed in the row's
  // unit too, so its scale must lead to that same unit. Text and keys are string_views onto
  // literals; a row made from a temporary string would be left pointing at freed memory. A figure
  // that starts with "…" reads on from the rows above it, so the order of entries carries meaning.
  static const std::vector<Row> rows{
      {"`load` of the large state, upload index included", "ms", {"bench:BM_Load/large", kMs},
       "simdjson DOM parse and walk of every field, same file", Quantity{"bench:BM_Load/large#walk_ms", 1}, Goal::ratio, 1.0},
      {"`load` of the large state, upload index included", "ms", {"bench:BM_Load/large", kMs},
       "nlohmann-json into the same records", Quantity{"bench:BM_Load/large#nlohmann_ms", 1}, Goal::ratio, 0.1},
      {"… of which reading the file into the state's memory", "ms", {"bench:BM_Load/large#read_ms", 1},
       "simdjson DOM parse and walk", Quantity{"bench:BM_Load/large#walk_ms", 1}},
      {"… of which parsing, upload index and folders built on the way", "ms", {"bench:BM_Load/large#parse_ms", 1},
       "simdjson DOM parse and walk", Quantity{"bench:BM_Load/large#walk_ms", 1}},
      {"first upload lookup after a load", "ms", {"bench:BM_Load/large#first_lookup_ms", 1},
       "", none},
      {"`changed`, 50 shown folders ({bench:BM_Changed/large#badged} badged), file changed, to completion", "ms", {"bench:BM_Changed/large", kMs},
       "simdjson DOM parse and walk of the new file", Quantity{"bench:BM_Changed/large#walk_ms", 1}},
      {"… of which on the worker: read, parse, index, badge set", "ms", {"bench:BM_Changed/large#worker_ms", 1},
       "simdjson DOM parse and walk of the new file", Quantity{"bench:BM_Changed/large#walk_ms", 1}},
      {"… of which on the main thread: swap in, send the difference ({bench:BM_Changed/large#badge_calls} calls)", "ms", {"bench:BM_Changed/large#main_ms", 1},
       "", none, Goal::atMost, 16},
      {"badge recompute: the badge set of the 50 shown folders, its difference, the URLs of that", "ms", {"bench:BM_Changed/large#badge_set_ms", 1},
       "simdjson DOM parse and walk of the new file", Quantity{"bench:BM_Changed/large#walk_ms", 1}, Goal::atMost, 5},
      {"menus' data built on the worker after a change", "ms", {"bench:BM_Changed/large#menu_data_ms", 1},
       "simdjson DOM parse and walk of the new file", Quantity{"bench:BM_Changed/large#walk_ms", 1}, Goal::ratio, 0.5},
      {"… the same alone, the state of one save after another: folder tree, songs by base name, upload submenu", "ms", {"bench:BM_MenuData/large", kMs},
       "simdjson DOM parse and walk of the same file", Quantity{"bench:BM_MenuData/large#walk_ms", 1}, Goal::ratio, 0.5},
      {"real program: change notification → last badge call ({host:badged} badged)", "ms", {"host:notify_to_last_badge_ms_min", 1},
       "simdjson DOM parse and walk, same file", Quantity{"host:floor_walk_ms", 1}, Goal::ratio, 1.3},
      {"real program: longest main-loop stall during a save, a menu asked right after each", "ms", {"host:blocked_ms_max", 1},
       "longest ping wait when idle", Quantity{"host:idle_ping_ms", 1}, Goal::atMost, 16},
      {"… during a stream of {host:stream_saves} saves, four a second, a menu after each", "ms", {"host:stream_blocked_ms", 1},
       "longest ping wait when idle", Quantity{"host:idle_ping_ms", 1}, Goal::atMost, 16},
      {"… the main thread's own work during a save (CPU time, pings' share taken out)", "ms", {"host:main_work_ms_max", 1},
       "", none},
      {"… the same, first change after start-up ({host:first_change_calls} files badged from none)", "ms", {"host:first_change_blocked_ms", 1},
       "longest ping wait when idle", Quantity{"host:idle_ping_ms", 1}, Goal::atMost, 16},
      {"… the main thread's own work during the first change", "ms", {"host:first_change_main_work_ms", 1},
       "", none},
      {"badge request, state unchanged, 20 uploads", "µs", {"bench:BM_BadgeRequest/tiny", kUs},
       "one stat() of the state file", Quantity{"bench:BM_BadgeRequest/tiny#stat_us", 1}, Goal::ratio, 1.3},
      {"badge request, state unchanged, 200,000 uploads", "µs", {"bench:BM_BadgeRequest/large", kUs},
       "one stat() of the state file", Quantity{"bench:BM_BadgeRequest/large#stat_us", 1}, Goal::ratio, 1.3},
      {"first badge request after a change, in a shown folder without uploads", "ms", {"bench:BM_BadgeRequestFirst/large", kMs},
       "", none},
      {"menu for one file, 5k folders / 50k songs, warm", "ms", {"bench:BM_MenuWarm/large", kMs},
       "", none, Goal::atMost, 0.5},
      {"… many final folders, warm", "ms", {"bench:BM_MenuWarm/large_finals", kMs},
       "", none, Goal::atMost, 0.5},
      {"… thousands sharing its base name, warm", "ms", {"bench:BM_MenuWarm/large_samebase", kMs},
       "", none, Goal::atMost, 0.5},
      {"menu for one file, 5k folders / 50k songs, first after a new state", "ms", {"bench:BM_MenuFirst/large", kMs},
       "", none, Goal::atMost, 5},
      {"… many final folders, first", "ms", {"bench:BM_MenuFirst/large_finals", kMs},
       "", none, Goal::atMost, 5},
      {"… thousands sharing its base name, first", "ms", {"bench:BM_MenuFirst/large_samebase", kMs},
       "", none, Goal::atMost, 5},
      {"menu for one file, 20k folders / 200k songs, warm", "ms", {"bench:BM_MenuWarm/xlarge", kMs},
       "", none, Goal::atMost, 2},
      {"… many final folders, warm", "ms", {"bench:BM_MenuWarm/xlarge_finals", kMs},
       "", none, Goal::atMost, 2},
      {"… thousands sharing its base name, warm", "ms", {"bench:BM_MenuWarm/xlarge_samebase", kMs},
       "", none, Goal::atMost, 2},
      {"menu for one file, 20k folders / 200k songs, first after a new state", "ms", {"bench:BM_MenuFirst/xlarge", kMs},
       "", none},
      {"… many final folders, first", "ms", {"bench:BM_MenuFirst/xlarge_finals", kMs},
       "", none},
      {"… thousands sharing its base name, first", "ms", {"bench:BM_MenuFirst/xlarge_samebase", kMs},
       "", none},
      {"a folder shown or no longer shown, 20 other processes' lists beside this one's", "µs", {"bench:BM_Looking/others20", kUs},
       "`tell` of a process alone, as before: its own folders' JSON written atomically", Quantity{"bench:BM_Looking/others20#alone_tell_us", 1}, Goal::ratio, 2},
      {"… no other process", "µs", {"bench:BM_Looking/alone", kUs},
       "`tell` of a process alone, as before", Quantity{"bench:BM_Looking/alone#alone_tell_us", 1}},
      {"`send()`", "µs", {"bench:BM_Send", kUs},
       "bare atomic write of the same bytes", Quantity{"bench:BM_Send#atomic_write_us", 1}, Goal::ratio, 1.2},
      {"peak memory of `orvalune-finder` after start-up", "MB", {"host:peak_startup_kib", kKiBToMB},
       "the state file", Quantity{"host:file_bytes", kBytesToMB}, Goal::ratio, 3},
      {"peak memory of `orvalune-finder` after {host:cycles} changes and {host:menus} menus", "MB", {"host:peak_after_kib", kKiBToMB},
       "the state file", Quantity{"host:file_bytes", kBytesToMB}, Goal::ratio, 2.5},
      {"resident memory of the first `orvalune-finder`, a second one beside it", "MB", {"host:first_resident_kib", kKiBToMB},
       "the state file", Quantity{"host:file_bytes", kBytesToMB}, Goal::ratio, 1.5},
      {"… its private memory (smaps Private_*)", "MB", {"host:first_private_kib", kKiBToMB},
       "the state file", Quantity{"host:file_bytes", kBytesToMB}},
      {"… its resident memory once no save came for 12 s", "MB", {"host:first_quiet_resident_kib", kKiBToMB},
       "the state file", Quantity{"host:file_bytes", kBytesToMB}, Goal::ratio, 1.5},
      {"private memory of the second `orvalune-finder` on the same state (smaps Private_*)", "MB", {"host:second_private_kib", kKiBToMB},
       "the state file", Quantity{"host:file_bytes", kBytesToMB}, Goal::atMost, 10},
      {"… its resident memory", "MB", {"host:second_resident_kib", kKiBToMB},
       "the state file", Quantity{"host:file_bytes", kBytesToMB}},
      {"… its private memory once no save came for 12 s", "MB", {"host:second_quiet_private_kib", kKiBToMB},
       "the state file", Quantity{"host:file_bytes", kBytesToMB}, Goal::atMost, 10},
      {"CPU per save of the second `orvalune-finder`, every thread", "ms", {"host:second_cpu_per_save_ms", 1},
       "simdjson DOM parse and walk, same file", Quantity{"host:floor_walk_ms", 1}, Goal::ratio, 0.1},
      {"… of the first, the same saves", "ms", {"host:first_cpu_per_save_ms", 1},
       "simdjson DOM parse and walk, same file", Quantity{"host:floor_walk_ms", 1}},
  };
  return rows;
}
// clang-format on

// Every file manager's sessions alike: each figure with the module beside
// the same without it, or beside the same time idle, medians of the
// sessions of a run.
// clang-format off
const std::vector<Row>& gtk3FileManagerRows() {
  using Goal = Row::Goal;
  // "nautilus:on:" keys are the sessions with the module and "nautilus:off:" those without. For
  // the holds per save and during the stream, the floor is the idle answer time of the same
  // sessions, and the goal limits what is added to it: 30 ms against 20 ms idle adds 10 and meets
  // a limit of 16. The matching "off" rows stand there for comparison and have no goal.
  static const std::vector<Row> rows{
      {"folder of 2,000 files: final picture with its badges (pixels), opened from its parent", "ms", {"nautilus:on:open_picture_ms", 1},
       "without the module", Quantity{"nautilus:off:open_picture_ms", 1}, Goal::ratio, 1.2},
      {"… its window last drawn (DAMAGE), its pixels changed or not", "ms", {"nautilus:on:open_drawn_ms", 1},
       "without the module", Quantity{"nautilus:off:open_drawn_ms", 1}},
      {"… the file manager's main-thread CPU for it", "ms", {"nautilus:on:open_cpu_ms", 1},
       "without the module", Quantity{"nautilus:off:open_cpu_ms", 1}, Goal::ratio, 1.3},
      {"longest main-loop hold during a stream of saves with menus ({nautilus:on:stream_saves} saves, {nautilus:on:stream_menus} menus in 30 s; D-Bus read)", "ms", {"nautilus:on:stream_answer_ms", 1},
       "the same while idle", Quantity{"nautilus:on:stream_idle_answer_ms", 1}, Goal::addsAtMost, 16},
      {"… the same without the module", "ms", {"nautilus:off:stream_answer_ms", 1},
       "the same while idle", Quantity{"nautilus:off:stream_idle_answer_ms", 1}},
      {"longest hold per save: main-loop answer, the 2,000 files shown (D-Bus read, median of {nautilus:on:saves} saves)", "ms", {"nautilus:on:save_answer_ms", 1},
       "the same while idle", Quantity{"nautilus:on:idle_answer_ms", 1}, Goal::addsAtMost, 16},
      {"… the same saves without the module", "ms", {"nautilus:off:save_answer_ms", 1},
       "the same while idle", Quantity{"nautilus:off:idle_answer_ms", 1}},
      {"… the longest of the saves", "ms", {"nautilus:on:save_answer_max_ms", 1},
       "without the module", Quantity{"nautilus:off:save_answer_max_ms", 1}, Goal::atMost, 16},
      {"… main-thread CPU from a save until it settled, the reads' share included", "ms", {"nautilus:on:save_cpu_ms", 1},
       "without the module", Quantity{"nautilus:off:save_cpu_ms", 1}},
      {"save → the module's last badge answer (log lines)", "ms", {"nautilus:on:save_last_badge_ms", 1},
       "simdjson DOM parse and walk, same file", Quantity{"nautilus:on:save_floor_ms", 1}, Goal::ratio, 2.5},
      {"longest hold per save moving 1,000 badges of the folder (median of {nautilus:on:moving_saves} saves)", "ms", {"nautilus:on:moving_answer_ms", 1},
       "the same while idle", Quantity{"nautilus:on:idle_answer_ms", 1}, Goal::addsAtMost, 16},
      {"… the same saves without the module", "ms", {"nautilus:off:moving_answer_ms", 1},
       "the same while idle", Quantity{"nautilus:off:idle_answer_ms", 1}},
      {"… the longest of those saves", "ms", {"nautilus:on:moving_answer_max_ms", 1},
       "without the module", Quantity{"nautilus:off:moving_answer_max_ms", 1}},
      {"… main-thread CPU from such a save until it settled", "ms", {"nautilus:on:moving_cpu_ms", 1},
       "without the module", Quantity{"nautilus:off:moving_cpu_ms", 1}},
      {"… save → the module's last badge answer", "ms", {"nautilus:on:moving_last_badge_ms", 1},
       "simdjson DOM parse and walk of a state", Quantity{"nautilus:on:save_floor_ms", 1}},
      {"start-up on the folder's parent: main-thread CPU to the window drawn", "ms", {"nautilus:on:startup_cpu_ms", 1},
       "without the module", Quantity{"nautilus:off:startup_cpu_ms", 1}},
  };
  return rows;
}

// GNOME Files: the same, then its menus, the trips into a small folder and
// its memory.
const std::vector<Row>& nautilusRows() {
  using Goal = Row::Goal;
  // A lambda called on the spot lets the list be put together in steps and still be a const
  // static, built once.
  static const std::vector<Row> rows = [] {
    // Starts from a copy of the shared rows, so a row added or changed there shows up in this
    // table as well, ahead of the ones below.
    std::vector<Row> all = gtk3FileManagerRows();
    // For the trips into and out of the small folder during a save, addsAtMost is measured against
    // the same trip without the module, not against idle time as in the shared rows. The growth of
    // VmRSS is held to an absolute 2 MB, with the growth without the module shown beside it only
    // for comparison.
    all.insert(all.end(), {
      {"context menu painted, 1 file selected (pixels)", "ms", {"nautilus:on:menu_1_ms", 1},
       "without the module", Quantity{"nautilus:off:menu_1_ms", 1}, Goal::ratio, 1.5},
      {"… 500 files selected", "ms", {"nautilus:on:menu_some_ms", 1},
       "without the module", Quantity{"nautilus:off:menu_some_ms", 1}, Goal::ratio, 1.5},
      {"… 2,000 files selected", "ms", {"nautilus:on:menu_all_ms", 1},
       "without the module", Quantity{"nautilus:off:menu_all_ms", 1}, Goal::ratio, 1.5},
      {"going into a small folder while a save is read: longest main-loop answer", "ms", {"nautilus:on:enter_save_answer_ms", 1},
       "without the module", Quantity{"nautilus:off:enter_save_answer_ms", 1}, Goal::addsAtMost, 16},
      {"… going out of it while a save is read", "ms", {"nautilus:on:leave_save_answer_ms", 1},
       "without the module", Quantity{"nautilus:off:leave_save_answer_ms", 1}, Goal::addsAtMost, 16},
      {"… going into it, no save", "ms", {"nautilus:on:enter_idle_answer_ms", 1},
       "without the module", Quantity{"nautilus:off:enter_idle_answer_ms", 1}},
      {"… going out of it, no save", "ms", {"nautilus:on:leave_idle_answer_ms", 1},
       "without the module", Quantity{"nautilus:off:leave_idle_answer_ms", 1}},
      {"VmRSS, the 2,000 files shown, before any menu", "MB", {"nautilus:on:rss_idle_kib", kKiBToMB},
       "without the module", Quantity{"nautilus:off:rss_idle_kib", kKiBToMB}},
      {"VmRSS after the first menu", "MB", {"nautilus:on:rss_first_menu_kib", kKiBToMB},
       "without the module", Quantity{"nautilus:off:rss_first_menu_kib", kKiBToMB}},
      {"VmRSS growth over {nautilus:on:cycles} more cycles of \"next file, open its menu\"", "MB", {"nautilus:on:rss_growth_kib", kKiBToMB},
       "without the module", Quantity{"nautilus:off:rss_growth_kib", kKiBToMB}, Goal::atMost, 2},
      {"… the window drawn at start-up (pixels)", "ms", {"nautilus:on:startup_drawn_ms", 1},
       "without the module", Quantity{"nautilus:off:startup_drawn_ms", 1}},
    });
    return all;
  }();
  return rows;
}
// clang-format on

std::vector<std::string> missingBenchmarks(const std::vector<Row>& rows,
                                           const std::vector<std::string>& registered) {
  // Several registered names can shorten to the same run, and several rows can read one run. The
  // sets fold both, so that a missing run is reported once, in sorted order.
  std::set<std::string> runs;
  for (const auto& name : registered) runs.insert(runName(name));
  std::set<std::string> missing;
  for (const Row& row : rows) {
    // Looks at a row's value and at its floor, since the floor is often a counter of a benchmark
    // too. The pointers refer into the row itself, and a null one stands for a row without a
    // floor.
    for (const Quantity* quantity : {&row.value, row.floor ? &*row.floor : nullptr}) {
      // Keys of the other kinds, "host:" and "nautilus:", come from separate measurements and have
      // no registered benchmark to be found among.
      if (!quantity || quantity->key.substr(0, 6) != "bench:") continue;
      const std::string_view key = quantity->key.substr(6);
      // A counter belongs to the run before its "#", so "BM_Changed/large#walk_ms" is looked up as
      // "BM_Changed/large". Without a "#", find gives npos and the whole key is kept. The
      // counter's own name is not checked here; if the results lack it, its cell reads "n/a".
      const std::string run(key.substr(0, key.find('#')));
      if (!runs.count(run)) missing.insert(run);
    }
  }
  return {missing.begin(), missing.end()};
}

// Each row becomes one line whatever the results lack, so the table keeps its shape after a
// partial run. Row texts go in unescaped, so a "|" in one of them would split its cell.
std::string markdown(const Results& results, const std::vector<Row>& rows) {
  std::string out =
      "| figure | value | floor or peer, same run | ratio | goal | met |\n"
      "|---|---|---|---|---|---|\n";
  for (const Row& row : rows) {
    const auto value = amount(results, row.value);
    const auto floor = row.floor ? amount(results, *row.floor) : std::nullopt;
    const bool hasRatio = value && floor && *floor > 0;
    const double ratio = hasRatio ? *value / *floor : 0.0;
    std::string floorText = "—";
    // A row that has a floor still names it when the figure is missing, as "the state file: n/a";
    // the dash is kept for rows with no floor at all.
    if (row.floor) floorText = std::string(row.floorName) + ": " + withUnit(floor, row.unit);
    std::string goal = "—";
    std::string met = "—";
    if (row.goal == Row::Goal::ratio) {
      goal = "≤ " + number(row.limit) + "×";
      // Compares the unrounded ratio, so a row can show "1.30×" beside a goal of "≤ 1.30×" and
      // still read "no": 1.304 is over 1.3.
      met = !hasRatio ? "n/a" : ratio <= row.limit ? "yes" : "no";
    } else if (row.goal == Row::Goal::atMost) {
      goal = "≤ " + number(row.limit) + " " + std::string(row.unit);
      // Only the value decides here. A floor in such a row is there to be read, and its absence
      // does not turn the answer into "n/a".
      met = !value ? "n/a" : *value <= row.limit ? "yes" : "no";
    } else if (row.goal == Row::Goal::addsAtMost) {
      goal = "≤ +" + number(row.limit) + " " + std::string(row.unit);
      // The difference needs both figures but, unlike a ratio, works with a floor of zero: 10 over
      // 0 meets a limit of 16 while the ratio column shows a dash. A value below its floor gives a
      // negative difference and meets the goal.
      met = !value || !floor ? "n/a" : *value - *floor <= row.limit ? "yes" : "no";
    }
    // The cells must keep the order and number of the six columns in the heading above. The
    // placeholders in the figure's text are filled in only now, from the same results as the
    // values.
    out += "| " + figure(results, row.figure) + " | " + withUnit(value, row.unit) + " | " +
           floorText + " | " + (hasRatio ? number(ratio) + "×" : "—") + " | " + goal + " | " + met +
           " |\n";
  }
  return out;
}

}  // namespace ov::bench
