/*
 * Turns the JSON of the benchmark programs into one flat map from a key to a number, from which a
 * table can be filled through `get`. Each kind of input has its own key prefix ("bench:", "host:",
 * "nautilus:on:" or "nautilus:off:"), so they can be added to one object in any order. Input of
 * the wrong shape is refused with a message before anything is stored. A single missing figure is
 * no error: its key is not set, and `get` gives nothing for it.
 */
#include "report/results.h"

#include <algorithm>
#include <vector>

#include "platform/json.h"

namespace ov::bench {
namespace {

using platform::json::Value;

}  // namespace

// The settings are the parts with a ":" and the words Google Benchmark adds.
std::string runName(std::string_view name) {
  // "load/big/files:100/real_time" becomes "load/big"; an argument without a name, as in
  // "load/100", stays.
  std::string out;
  std::size_t start = 0;
  // `start` may equal the size, which handles an empty last part; with no further slash, `slash`
  // is the size and the next `start` lies past it, ending the loop.
  while (start <= name.size()) {
    const std::size_t slash = std::min(name.find('/', start), name.size());
    const std::string_view part = name.substr(start, slash - start);
    if (part.find(':') == std::string_view::npos && part != "manual_time" && part != "real_time") {
      if (!out.empty()) out += '/';
      out += part;
    }
    start = slash + 1;
  }
  return out;
}

namespace {

// An unknown unit gives nothing, so that the entry is skipped rather than stored at a wrong scale.
// 250 "us" gives 0.00025.
std::optional<double> seconds(double value, std::string_view unit) {
  if (unit == "ns") return value * 1e-9;
  if (unit == "us") return value * 1e-6;
  if (unit == "ms") return value * 1e-3;
  if (unit == "s") return value;
  return std::nullopt;
}

// A missing field and one that is not a string both give "", which the callers treat alike.
std::string text(const Value& object, const char* key) {
  auto value = object.field(key);
  auto s = value ? value->string() : std::nullopt;
  return s ? std::string(*s) : std::string();
}

}  // namespace

bool Results::addBenchmarks(std::string_view json, std::string& error) {
  platform::json::Document document;
  auto root = document.parse(json);
  auto list = root ? root->field("benchmarks") : std::nullopt;
  if (!list || list->kind() != Value::Kind::array) {
    error = "not the JSON output of Google Benchmark";
    return false;
  }
  // Per run: its "min" aggregate when it has one, else its least iteration.
  std::map<std::string, std::pair<bool, std::map<std::string, double>>> runs;
  list->forEach([&](const Value& entry) {
    auto failed = entry.field("error_occurred");
    // A run that reported an error has no usable time; without the field it counts as good.
    if (failed && failed->boolean().value_or(false)) return true;
    const std::string type = text(entry, "run_type");
    const std::string aggregate = text(entry, "aggregate_name");
    // Means, medians and deviations are passed over; only single iterations and the "min"
    // aggregate go on.
    if (type == "aggregate" && aggregate != "min") return true;
    auto time = entry.field("real_time");
    auto value = time ? time->number() : std::nullopt;
    auto secs = value ? seconds(*value, text(entry, "time_unit")) : std::nullopt;
    if (!secs) return true;
    // The run's name is the same for its iterations and its aggregates, while `name` has the
    // aggregate's suffix, so grouping by it would split them.
    const std::string run =
        runName(text(entry, "run_name").empty() ? text(entry, "name") : text(entry, "run_name"));
    auto& [fromMin, figures] = runs[run];
    const bool isMin = type == "aggregate";
    // Once the aggregate is in, single iterations no longer count, whatever the order of the
    // entries.
    if (fromMin && !isMin) return true;
    // Iterations of 5, 4 and 6 ms leave the entry of 4. The count comes first because [] on an
    // empty map would insert a 0 that beats every time.
    if (!isMin && figures.count("") && figures[""] <= *secs) return true;
    fromMin = isMin;
    // The counters of the slower entry go too, so that a run's time and counters come from the
    // same entry.
    figures.clear();
    // The empty name stands for the time itself, in seconds; the counters below keep the unit they
    // were reported in.
    figures[""] = *secs;
    // Counters are the other numbers of the entry.
    static const char* const kCounters[] = {
        "load_ms",      "read_ms",     "parse_ms",    "first_lookup_ms", "walk_ms",
        "nlohmann_ms",  "worker_ms",   "main_ms",     "badge_set_ms",    "menu_data_ms",
        "badge_calls",  "badged",      "uploads",     "asks",            "stat_us",
        "atomic_write_us", "alone_tell_us"};
    for (const char* counter : kCounters) {
      auto field = entry.field(counter);
      if (auto number = field ? field->number() : std::nullopt) figures[counter] = *number;
    }
    return true;
  });
  for (const auto& [run, entry] : runs) {
    for (const auto& [counter, value] : entry.second) {
      // The time of run "load/big" is stored as "bench:load/big", its counter as
      // "bench:load/big#read_ms".
      values_["bench:" + run + (counter.empty() ? "" : "#" + counter)] = value;
    }
  }
  return true;
}

bool Results::addHost(std::string_view json, std::string& error) {
  platform::json::Document document;
  auto root = document.parse(json);
  if (!root || root->kind() != Value::Kind::object) {
    error = "not the JSON output of ov_bench_host";
    return false;
  }
  static const char* const kFields[] = {"file_bytes",
                                        "badged",
                                        "floor_walk_ms",
                                        "startup_ms",
                                        "idle_ping_ms",
                                        "peak_startup_kib",
                                        "peak_after_kib",
                                        "blocked_ms_max",
                                        "notify_to_last_badge_ms_min",
                                        "notify_to_last_badge_ms_median",
                                        "first_change_calls",
                                        "first_change_blocked_ms",
                                        "main_work_ms_max",
                                        "first_change_main_work_ms",
                                        "stream_saves",
                                        "stream_blocked_ms",
                                        "menus",
                                        "first_private_kib",
                                        "first_resident_kib",
                                        "second_private_kib",
                                        "second_resident_kib",
                                        "first_quiet_resident_kib",
                                        "second_quiet_private_kib",
                                        "first_cpu_per_save_ms",
                                        "second_cpu_per_save_ms"};
  for (const char* name : kFields) {
    auto field = root->field(name);
    if (auto number = field ? field->number() : std::nullopt)
      values_["host:" + std::string(name)] = *number;
  }
  // Only the number of cycles is kept, not what they hold.
  if (auto cycles = root->field("cycles"))
    values_["host:cycles"] = static_cast<double>(cycles->size());
  return true;
}

bool Results::addNautilus(const std::vector<std::string>& sessions, std::string& error) {
  // Per kind of session, each field's values.
  std::map<std::string, std::vector<double>> values;
  for (const auto& text : sessions) {
    platform::json::Document document;
    auto root = document.parse(text);
    auto module = root ? root->field("module") : std::nullopt;
    auto on = module ? module->boolean() : std::nullopt;
    // `module` must be a boolean, as it decides which of the two groups the session belongs to.
    if (!on) {
      error = "not the JSON output of a session of ov_bench_nautilus";
      return false;
    }
    const std::string kind = *on ? "nautilus:on:" : "nautilus:off:";
    // One entry per session, counted below instead of being averaged.
    values[kind + "sessions"].push_back(1);
    static const char* const kFields[] = {
        "startup_drawn_ms",    "startup_cpu_ms",       "idle_answer_ms",
        "enter_idle_answer_ms", "leave_idle_answer_ms", "enter_save_answer_ms",
        "leave_save_answer_ms", "open_drawn_ms",        "open_picture_ms",      "open_cpu_ms",
        "rss_idle_kib",        "menu_1_ms",            "menu_some_ms",
        "menu_all_ms",         "rss_first_menu_kib",   "rss_cycles_kib",
        "cycles",              "menu_cycle_ms",        "saves",
        "save_answer_ms",      "save_answer_max_ms",   "save_last_badge_ms",
        "save_floor_ms",       "save_cpu_ms",          "stream_answer_ms",
        "stream_idle_answer_ms", "stream_saves",        "stream_menus",
        "moving_saves",        "moving_answer_ms",     "moving_answer_max_ms",
        "moving_cpu_ms",       "moving_last_badge_ms"};
    for (const char* name : kFields) {
      auto field = root->field(name);
      // A session without the field adds nothing, so each median is over the sessions that have
      // it.
      if (auto number = field ? field->number() : std::nullopt) values[kind + name].push_back(*number);
    }
    auto first = root->field("rss_first_menu_kib"), after = root->field("rss_cycles_kib");
    auto a = first ? first->number() : std::nullopt, b = after ? after->number() : std::nullopt;
    // The growth is taken within each session, because a difference of medians can mislead: 100 to
    // 110, 200 to 260 and 300 to 305 grow by 10, 60 and 5, median 10, while the medians 200 and
    // 260 differ by 60.
    if (a && b) values[kind + "rss_growth_kib"].push_back(*b - *a);
  }
  for (auto& [key, list] : values) {
    // ":sessions" has 9 characters; the size test keeps the subtraction from wrapping round on a
    // shorter key.
    if (key.size() > 9 && key.substr(key.size() - 9) == ":sessions") {
      values_[key] = static_cast<double>(list.size());
      continue;
    }
    std::sort(list.begin(), list.end());
    const std::size_t n = list.size();
    // The middle value, or the mean of the two middle ones: 1, 3, 4 give 3 and 1, 2, 3, 4 give
    // 2.5. No list is empty, since a key first appears when a value is pushed.
    values_[key] = n % 2 ? list[n / 2] : (list[n / 2 - 1] + list[n / 2]) / 2;
  }
  return true;
}

std::optional<double> Results::get(const std::string& key) const {
  auto it = values_.find(key);
  // Nothing, rather than 0, lets the caller tell a figure that was not measured from a measured
  // zero.
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

}  // namespace ov::bench
