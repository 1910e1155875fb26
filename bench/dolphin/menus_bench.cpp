// ov_bench_dolphin_menus: the Dolphin menu plugin on the large synthetic
// account (5,000 folders), loaded as Dolphin loads it, on Qt's minimal
// platform.  Qt makes a menu widget for every submenu; the plugin makes a
// submenu's only as it is about to show.  Prints the table's rows: the
// right-click (the plugin's actions for the selected file), and beside it
// what making every submenu at once costs, the peer the plugin avoids.
//
//   ov_bench_dolphin_menus PLUGIN   (the built orvalune-actions.so)
#include <sys/stat.h>

#include <KAbstractFileItemActionPlugin>
#include <KFileItem>
#include <KFileItemListProperties>
#include <KPluginFactory>
#include <KPluginMetaData>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "support/bench_home.h"
#include "synth/synthetic_account.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Opens every submenu under these actions, as a user who went through all
// of them would; gives how many there were.
std::size_t openAll(const QList<QAction*>& actions) {
  std::size_t opened = 0;
  for (QAction* action : actions) {
    if (QMenu* submenu = action->menu()) {
      Q_EMIT submenu->aboutToShow();
      opened += 1 + openAll(submenu->actions());
    }
  }
  return opened;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ov_bench_dolphin_menus PLUGIN\n");
    return 2;
  }
  ::setenv("QT_QPA_PLATFORM", "minimal", 1);
  const ov::synth::Account account(*ov::synth::Shape::named("large"));
  ov::bench::BenchHome home;
  home.use();
  home.keep(0, account.json(0));
  home.install(0);
  QApplication application(argc, argv);
  QWidget window;
  const KPluginMetaData data(QString::fromLocal8Bit(argv[1]));
  auto* plugin = KPluginFactory::instantiatePlugin<KAbstractFileItemActionPlugin>(data, &window).plugin;
  if (!plugin) {
    std::fprintf(stderr, "ov_bench_dolphin_menus: %s is no menu plugin\n", argv[1]);
    return 1;
  }
  const KFileItemListProperties selection(KFileItemList{KFileItem(
      QUrl::fromLocalFile(QString::fromStdString(account.selectedFile())), QString(), S_IFREG)});

  // The first menu waits for the state and the menus' data: the figures
  // are those of the menus after it, each a right-click of its own.
  auto menu = [&](bool all, std::size_t* submenus) {
    QWidget parent;
    const auto started = Clock::now();
    const QList<QAction*> actions = plugin->actions(selection, &parent);
    const std::size_t opened = all ? openAll(actions) : 0;
    const auto took = Clock::now() - started;
    if (submenus) *submenus = opened;
    return ms(took);
  };
  menu(false, nullptr);
  std::vector<double> lazy, eager;
  std::size_t submenus = 0;
  for (int i = 0; i < 11; ++i) {
    lazy.push_back(menu(false, nullptr));
    eager.push_back(menu(true, &submenus));
  }
  std::printf("| Dolphin's menu for one file, 5k folders: the plugin's actions, submenus made as "
              "they open | %.3g ms | every one of its %zu submenus made at once: %.3g ms | %.3g× | "
              "— | — |\n",
              median(lazy), submenus, median(eager), median(lazy) / median(eager));
  return 0;
}
