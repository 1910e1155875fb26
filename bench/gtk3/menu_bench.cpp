// The context menu as Caja and Nemo ask their module for it: through the
// module's entry point, for a selection of one audio file and of 2,000, on
// the large account (5,000 folders / 50,000 songs).
// Caja asks at every change of the selection, on its main loop.  Warm: the
// state loaded and its derived data made.  Beside it, from the same run,
// the floors: reading the selection's URIs (what any extension pays) and
// the core's own menu for the same selection, without the module.
//
// Built once per file manager (ov_bench_caja, ov_bench_nemo), with the one
// module that file manager loads: the two register the same type name, and
// no process loads both.  Runs where the module finds its resources and a
// session bus (scripts/bench --gtk3).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/change.h"
#include "support/fixture.h"
#include "support/finder_fixture.h"
#include "support/measure.h"
#include "support/state_texts.h"

#ifdef ORVALUNE_CAJA_MODULE
#include "caja/caja_api.h"
#endif
#ifdef ORVALUNE_NEMO_MODULE
#include "nemo/nemo_api.h"
#endif
#include "gtk3/module_loader.h"

namespace ov::bench {
namespace {

constexpr std::size_t kMany = 2000;

// The selected file of the account and, beside it in its folder, other
// audio files up to `count`.
std::vector<std::string> selectionOf(const synth::Account& account, std::size_t count) {
  std::vector<std::string> paths{account.selectedFile()};
  const std::string& folder = account.shownFolders().front();
  for (std::size_t i = 1; i < count; ++i) paths.push_back(folder + "Take " + std::to_string(i) + ".wav");
  return paths;
}

// The module of one file manager, loaded once for the process (a file
// manager never unloads it), in a home of its own with one account.
template <class Api>
class LoadedModule {
 public:
  static LoadedModule& get() {
    static LoadedModule loaded;
    return loaded;
  }

  // The account of `shape` in place, its state loaded by the module, and
  // the file manager's items for a selection of `count` of its files.
  bool prepare(const std::string& shape, std::size_t count) {
    home_.use();
    if (shape_.empty()) {
      synth::Account account(*synth::Shape::named(shape));
      home_.keep(0, stateText(account, 0));
      home_.install(0);
      paths_ = selectionOf(account, kMany);
      shape_ = shape;
    }
    if (shape != shape_) return false;  // the extension keeps its account
    if (files_.size() != count) {
      files_.clear();
      for (std::size_t i = 0; i < count; ++i) {
        auto* file = static_cast<testing::TestFile<Api>*>(
            g_object_new(testing::TestFile<Api>::type(), nullptr));
        file->uri = g_strdup(platform::FileUrl::fromPath(paths_[i]).text().c_str());
        file->emblems = new std::vector<std::string>;
        files_.emplace_back(reinterpret_cast<typename Api::FileInfo*>(file));
      }
    }
    // A menu never waits for a load: it is made of the state already in, at
    // first none.  The first call makes the extension, which then loads the
    // state; the figures are those of the account's menus, once the module
    // says that menus are made of its state.
    menuLength();
    const gint64 deadline = g_get_monotonic_time() + 120 * G_USEC_PER_SEC;
    // A wake-up now and then, so that the wait ends at the deadline.
    const guint tick = g_timeout_add(50, +[](gpointer) -> gboolean { return G_SOURCE_CONTINUE; },
                                     nullptr);
    while (!menusMade() && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, TRUE);
    g_source_remove(tick);
    return menusMade() && menuLength() > 0;
  }

  // The file manager's items for the selection, freed as the file manager
  // frees them; how many there were at the top.
  std::size_t menuLength() {
    GList* selection = nullptr;
    for (auto it = files_.rbegin(); it != files_.rend(); ++it) selection = g_list_prepend(selection, it->get());
    GList* items =
        Api::fileItems(reinterpret_cast<typename Api::MenuProvider*>(provider_), nullptr, selection);
    g_list_free(selection);
    const std::size_t length = g_list_length(items);
    if (items) Api::itemListFree(items);
    return length;
  }

  // What reading the selection costs the module before anything of its own.
  std::size_t readUris() {
    std::size_t bytes = 0;
    for (const auto& file : files_) {
      char* uri = testing::TestFile<Api>::getUri(file.get());
      bytes += std::char_traits<char>::length(uri);
      g_free(uri);
    }
    return bytes;
  }

  bool loaded() const { return provider_ != nullptr; }

 private:
  struct Unref {
    void operator()(typename Api::FileInfo* file) const { g_object_unref(file); }
  };

  // Whether the module said that menus are made of a loaded state.
  static bool& menusMade() {
    static bool made = false;
    return made;
  }

  LoadedModule() {
    // The module hands its lines to GLib's own handler, which writes them
    // through the structured writer: the line is read there.
    g_log_set_writer_func(
        [](GLogLevelFlags level, const GLogField* fields, gsize count, gpointer) {
          std::string_view domain, message;
          for (gsize i = 0; i < count; ++i) {
            if (fields[i].length >= 0) continue;  // only texts are wanted
            const std::string_view key = fields[i].key;
            if (key == "GLIB_DOMAIN") domain = static_cast<const char*>(fields[i].value);
            if (key == "MESSAGE") message = static_cast<const char*>(fields[i].value);
          }
          if (domain == "orvalune" &&
              message.find("menus: made of the new state") != std::string_view::npos) {
            menusMade() = true;
          }
          return g_log_writer_default(level, fields, count, nullptr);
        },
        nullptr, nullptr);
    home_.use();
    provider_ = testing::loadProvider<Api>();
  }

  BenchHome home_;
  GObject* provider_ = nullptr;
  std::string shape_;
  std::vector<std::string> paths_;
  std::vector<std::unique_ptr<typename Api::FileInfo, Unref>> files_;
};

template <class Api>
void moduleMenuWarm(benchmark::State& run, const char* shape, std::size_t count) {
  auto& module = LoadedModule<Api>::get();
  if (!module.loaded() || !module.prepare(shape, count)) {
    run.SkipWithError("no module, or no menu for the selection");
    return;
  }
  for (auto _ : run) benchmark::DoNotOptimize(module.menuLength());
}

template <class Api>
void selectionUris(benchmark::State& run, const char* shape, std::size_t count) {
  auto& module = LoadedModule<Api>::get();
  if (!module.loaded() || !module.prepare(shape, count)) {
    run.SkipWithError("no module, or no menu for the selection");
    return;
  }
  for (auto _ : run) benchmark::DoNotOptimize(module.readUris());
}

// The core's menu for the same selection, on its own, without a module.
void BM_CoreMenuWarm(benchmark::State& run, const char* shape, std::size_t count) {
  auto& f = fixture<FinderFixture>(shape, *synth::Shape::named(shape), 1);
  f.use();
  std::vector<platform::FileUrl> selection;
  for (const auto& path : selectionOf(f.account(), count)) {
    selection.push_back(platform::FileUrl::fromPath(path));
  }
  f.controller().selection = selection;
  // A menu never waits for a load: the state and its menus' data are made
  // first, as after a save of the companion app.
  completeChange(f.finder());
  auto menu = f.finder().menu(0);
  if (!menu || menu->items.empty()) {
    run.SkipWithError("no menu for the selection");
    return;
  }
  for (auto _ : run) benchmark::DoNotOptimize(f.finder().menu(0));
}

#ifdef ORVALUNE_CAJA_MODULE
void BM_CajaSelectionUris(benchmark::State& run, const char* shape, std::size_t count) {
  selectionUris<testing::Caja>(run, shape, count);
}
void BM_CajaMenuWarm(benchmark::State& run, const char* shape, std::size_t count) {
  moduleMenuWarm<testing::Caja>(run, shape, count);
}
BENCHMARK_CAPTURE(BM_CajaSelectionUris, large_2000, "large", kMany)->Apply(RepeatedQuick);
BENCHMARK_CAPTURE(BM_CajaMenuWarm, large_2000, "large", kMany)->Apply(RepeatedQuick);
BENCHMARK_CAPTURE(BM_CajaMenuWarm, large_1, "large", 1)->Apply(RepeatedQuick);
#endif
#ifdef ORVALUNE_NEMO_MODULE
void BM_NemoMenuWarm(benchmark::State& run, const char* shape, std::size_t count) {
  moduleMenuWarm<testing::Nemo>(run, shape, count);
}
BENCHMARK_CAPTURE(BM_NemoMenuWarm, large_2000, "large", kMany)->Apply(RepeatedQuick);
BENCHMARK_CAPTURE(BM_NemoMenuWarm, large_1, "large", 1)->Apply(RepeatedQuick);
#endif
BENCHMARK_CAPTURE(BM_CoreMenuWarm, large_2000, "large", kMany)->Apply(RepeatedQuick);
BENCHMARK_CAPTURE(BM_CoreMenuWarm, large_1, "large", 1)->Apply(RepeatedQuick);

}  // namespace
}  // namespace ov::bench
