// ov_bench_dolphin_menus: the Dolphin menu plugin on the large synthetic
// account (5,000 folders), loaded as Dolphin loads it, on Qt's minimal
// platform.  Qt makes a menu widget for every submenu; the plugin makes a
// submenu's only as it is about to show.  Prints the table's rows: the
// right-click (the plugin's actions for the selected file), and beside it
// what making every submenu at once costs, the peer the plugin avoids.
//
//   ov_bench_dolphin_menus PLUGIN   (the built orvalune-actions.so)
#include <glib.h>
#include <sys/stat.h>

#include <KAbstractFileItemActionPlugin>
#include <KFileItem>
#include <KFileItemListProperties>
#include <KPluginFactory>
#include <KPluginMetaData>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMenu>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <string_view>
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

  // A menu never waits for a load: it is made of the state already in, at
  // first none.  The figures are those of the account's menus, once
  // the plugin says that menus are made of its state, each a right-click of
  // its own.
  static bool made = false;
  g_log_set_handler(
      "orvalune", G_LOG_LEVEL_DEBUG,
      [](const gchar*, GLogLevelFlags, const gchar* message, gpointer) {
        if (std::string_view(message).find("menus: made of the new state") != std::string_view::npos) {
          made = true;
        }
      },
      nullptr);
  {
    // The first call makes the extension, which then loads the state.
    QWidget parent;
    plugin->actions(selection, &parent);
  }
  const auto deadline = Clock::now() + std::chrono::seconds(120);
  while (!made) {
    if (Clock::now() > deadline) {
      std::fprintf(stderr, "ov_bench_dolphin_menus: the account's menus were never made\n");
      return 1;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
  }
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
