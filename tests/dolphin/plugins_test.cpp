// The Dolphin plugins as Dolphin loads them: the overlay plugin as the root
// object of its library, the menu plugin through its factory, both over the
// one library beneath them, on Qt's main loop (the GLib one, as in Dolphin),
// with views that stand in for Dolphin's: widgets of its class name that
// list folders with a directory lister of their own.
#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <KAbstractFileItemActionPlugin>
#include <KCoreDirLister>
#include <KFileItem>
#include <KFileItemListProperties>
#include <KOverlayIconPlugin>
#include <KPluginFactory>
#include <KPluginMetaData>
#include <QAction>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QFile>
#include <QMenu>
#include <QPluginLoader>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/temp_home.h"

// A view of Dolphin as the host finds it: a widget of Dolphin's class name,
// whose model lists its folders with a directory lister.
class DolphinView : public QWidget {
  Q_OBJECT

 public:
  DolphinView() : model_(new QObject(this)), lister(new KCoreDirLister(model_)) {}

 private:
  QObject* model_;

 public:
  KCoreDirLister* lister;
};

namespace {

using ov::testing::TempHome;

// One home for the process: the extension is made once, at the first call,
// and keeps the state file's location.
TempHome* home = nullptr;

// The library's log lines, as GLib hands them over.
std::vector<std::string>& logged() {
  static std::vector<std::string> lines;
  return lines;
}

GLogWriterOutput keepLine(GLogLevelFlags, const GLogField* fields, gsize count, gpointer) {
  for (gsize i = 0; i < count; ++i) {
    if (std::string_view(fields[i].key) == "MESSAGE") {
      logged().emplace_back(static_cast<const char*>(fields[i].value));
    }
  }
  return G_LOG_WRITER_HANDLED;
}

std::size_t loggedCount(const std::string& line) {
  std::size_t count = 0;
  for (const auto& entry : logged()) count += entry == line;
  return count;
}

// Runs Qt's main loop until `done`; the limit only stops a hang.
bool runUntil(const std::function<bool()>& done) {
  QDeadlineTimer limit(60'000);
  while (!done()) {
    if (limit.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return true;
}

// One turn of the main loop: what was posted runs.
void turn() {
  QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

std::string music() { return (home->path() / "Music/Demos").string(); }
std::string path(const std::string& name) { return music() + "/" + name; }
QUrl url(const std::string& name) { return QUrl::fromLocalFile(QString::fromStdString(path(name))); }
std::string badge() {
  return (std::filesystem::canonical(ORVALUNE_RESOURCES) / "Badge.png").string();
}
// The file URL of an item as the extension writes it in its log.
std::string fileUri(const std::string& name) {
  std::string uri = "file://" + path(name);
  for (std::size_t at = 0; (at = uri.find(' ', at)) != std::string::npos;) uri.replace(at, 1, "%20");
  return uri;
}
// How many answers to badge requests for the item the log holds.
std::size_t answers(const std::string& name) {
  std::size_t count = 0;
  for (const auto& line : logged()) count += line.starts_with("badge: " + fileUri(name) + " ");
  return count;
}

// Saves a state with a modification time of its own, and announces it as
// the companion does.
void save(const std::string& json) {
  static int saves = 0;
  const auto file = TempHome::write(home->container() / "state.json", json);
  ++saves;
  timespec times[2] = {{1'700'000'000 + saves, 0}, {1'700'000'000 + saves, 0}};
  ::utimensat(AT_FDCWD, file.c_str(), times, 0);
  auto changed = QDBusMessage::createSignal(QStringLiteral("/org/orvalune/DistributedNotifications"),
                                            QStringLiteral("org.orvalune.DistributedNotifications"),
                                            QStringLiteral("Notify"));
  changed << QStringLiteral("org.orvalune.app.changed");
  QDBusConnection::sessionBus().send(changed);
}

std::string uploads(const std::vector<std::string>& files) {
  std::string out;
  for (const auto& file : files) {
    out += (out.empty() ? "" : ",") + (R"({"file":")" + file +
                                       R"(","size":1,"mtime":1,"path":"/Demos/x","link":"l","at":1})");
  }
  return out;
}

std::string state(const std::vector<std::string>& uploaded, const std::string& folders = "") {
  return R"({"signedIn":true,"pro":false,"folders":["/Demos","/Demos/2024")" + folders +
         R"(],"songs":[{"path":"/Demos/Rain.wav","name":"Rain.wav","at":1}],"busy":[")" +
         path("Busy.wav") + R"("],"uploads":[)" + uploads(uploaded) + "]}";
}

// The account folder "/Many" and `count` folders in it that hold a folder
// each, as more entries of a state's folders.
std::string manyFolders(int count) {
  std::string folders = R"(,"/Many")";
  for (int i = 0; i < count; ++i) {
    const std::string folder = "/Many/F" + std::to_string(i);
    folders += ",\"" + folder + "\",\"" + folder + "/x\"";
  }
  return folders;
}

std::string looking() { return TempHome::read(home->container() / "looking.json"); }
std::string lookingAt(const std::vector<std::string>& folders) {
  std::string out;
  for (auto folder : folders) {
    for (std::size_t at = 0; (at = folder.find('/', at)) != std::string::npos; at += 2) {
      folder.replace(at, 1, "\\/");
    }
    out += (out.empty() ? "" : ",") + ("\"" + folder + "\"");
  }
  return "[" + out + "]";
}

std::vector<std::string> asks() {
  std::vector<std::string> out;
  const auto box = home->container() / "asks";
  if (!std::filesystem::exists(box)) return out;
  for (const auto& entry : std::filesystem::directory_iterator(box)) {
    out.push_back(TempHome::read(entry.path()));
  }
  std::filesystem::remove_all(box);
  return out;
}

// The actions as text: separators "---", an action "title", "(off)" when
// disabled and "(icon)" with an icon, submenus in braces, opened as the
// user opens them.
std::string describe(const QList<QAction*>& actions) {
  std::string out;
  for (QAction* action : actions) {
    if (!out.empty()) out += "; ";
    if (action->isSeparator()) {
      out += "---";
      continue;
    }
    out += action->text().toStdString();
    if (!action->isEnabled()) out += " (off)";
    if (!action->icon().isNull()) out += " (icon)";
    if (QMenu* submenu = action->menu()) {
      Q_EMIT submenu->aboutToShow();
      out += " {" + describe(submenu->actions()) + "}";
    }
  }
  return out;
}

// The action reached by following texts down the submenus, opening them.
QAction* find(const QList<QAction*>& actions, std::vector<QString> texts) {
  for (QAction* action : actions) {
    if (action->text() != texts.front()) continue;
    if (texts.size() == 1) return action;
    if (!action->menu()) return nullptr;
    Q_EMIT action->menu()->aboutToShow();
    return find(action->menu()->actions(), {texts.begin() + 1, texts.end()});
  }
  return nullptr;
}

// The asks sent once the first is in the box.
std::vector<std::string> sentAsks() {
  runUntil([] {
    const auto box = home->container() / "asks";
    return std::filesystem::exists(box) && !std::filesystem::is_empty(box);
  });
  return asks();
}

class DolphinPlugins : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::filesystem::create_directories(music());
    for (const char* name : {"Rain.wav", "Rain v2.wav", "notes.txt"}) {
      TempHome::write(path(name), "audio");
    }
    std::filesystem::create_directories(path("Folder.wav"));
    std::filesystem::create_directories(path("Sub"));
    TempHome::write(path("Sub/Deep.wav"), "audio");
    save(state({path("Rain.wav"), path("Sub/Deep.wav")}));
    // Dolphin's views load the overlay plugin first; it is the root object
    // of its library, shared by every view of the process.
    QPluginLoader loader(QStringLiteral(ORVALUNE_OVERLAY_PLUGIN));
    overlay = qobject_cast<KOverlayIconPlugin*>(loader.instance());
    ASSERT_TRUE(overlay) << loader.errorString().toStdString();
    const KPluginMetaData data(QStringLiteral(ORVALUNE_ACTIONS_PLUGIN));
    ASSERT_TRUE(data.isValid());
    EXPECT_EQ(data.pluginId(), QStringLiteral("orvalune-actions"));
    EXPECT_EQ(data.mimeTypes(), QStringList{QStringLiteral("application/octet-stream")});
    window = new QWidget;
    actions = KPluginFactory::instantiatePlugin<KAbstractFileItemActionPlugin>(data, window).plugin;
    ASSERT_TRUE(actions);
    readyOnLoading = loggedCount("ready, resources in " + resources());
  }

  static std::string resources() { return std::filesystem::canonical(ORVALUNE_RESOURCES).string(); }

  // A view that shows `folder`, made as Dolphin makes one: it connects to
  // the overlay plugin, and its lister then lists the folder.
  std::unique_ptr<DolphinView> view(const std::string& folder) {
    auto made = std::make_unique<DolphinView>();
    QObject::connect(overlay, &KOverlayIconPlugin::overlaysChanged, made.get(),
                     [this](const QUrl& item, const QStringList& overlays) {
                       changed.emplace_back(item.toLocalFile().toStdString(),
                                            overlays.join(',').toStdString());
                     });
    made->lister->openUrl(QUrl::fromLocalFile(QString::fromStdString(folder)));
    // Dolphin asks for the items its lister has listed.
    EXPECT_TRUE(runUntil([&] { return made->lister->isFinished(); }));
    return made;
  }

  // The overlays of an item once the state is in: a request that waits
  // for a load is answered with none at first, and asked again.
  std::string overlaysOf(const std::string& name) {
    const std::size_t before = answers(name);
    QStringList answer = overlay->getOverlays(url(name));
    runUntil([&] { return answers(name) > before; });
    if (answer.isEmpty()) answer = overlay->getOverlays(url(name));
    return answer.join(',').toStdString();
  }

  QList<QAction*> menu(const std::vector<std::string>& names, QWidget* parent = nullptr) {
    KFileItemList items;
    for (const auto& name : names) {
      const bool folder = std::filesystem::is_directory(path(name));
      items.append(KFileItem(url(name), QString(), folder ? S_IFDIR : S_IFREG));
    }
    return actions->actions(KFileItemListProperties(items), parent ? parent : window);
  }

  static inline KOverlayIconPlugin* overlay = nullptr;
  static inline KAbstractFileItemActionPlugin* actions = nullptr;
  static inline QWidget* window = nullptr;
  static inline std::size_t readyOnLoading = 0;
  std::vector<std::pair<std::string, std::string>> changed;
};

// A new state is read off the main loop: the first items are answered with
// no overlay, then announced once the state is in; later ones at once.
TEST_F(DolphinPlugins, OverlaysWaitForTheStateWithoutHoldingTheView) {
  auto shown = view(music());
  const QStringList first = overlay->getOverlays(url("Rain.wav"));
  if (first.isEmpty()) {
    ASSERT_TRUE(runUntil([&] { return !changed.empty(); }));
    EXPECT_EQ(changed.front(), std::pair(path("Rain.wav"), badge()));
  } else {
    EXPECT_EQ(first, QStringList{QString::fromStdString(badge())});
  }
  ASSERT_TRUE(runUntil([] { return looking() == lookingAt({music()}); }));
  const struct {
    const char* name;
    std::string overlays;
  } cases[] = {
      {"Rain.wav", badge()},
      {"Rain v2.wav", ""},
      {"notes.txt", ""},
      // In a subfolder that no view shows: asked for, it is answered all the
      // same.
      {"Sub/Deep.wav", badge()},
  };
  for (const auto& row : cases) EXPECT_EQ(overlaysOf(row.name), row.overlays) << row.name;
  EXPECT_TRUE(overlay->getOverlays(QUrl(QStringLiteral("trash:/Rain.wav"))).isEmpty());
  // A folder reaches the extension as a folder URL: the view's lister tells
  // it from a file, with no call to the file system.
  overlay->getOverlays(url("Folder.wav"));
  EXPECT_TRUE(runUntil([] { return answers("Folder.wav/") > 0; }));
}

// A save moves the badge: each file whose badge changed is announced, and
// Dolphin's views then ask for its overlays again.
TEST_F(DolphinPlugins, BadgesFollowASave) {
  auto shown = view(music());
  ASSERT_EQ(overlaysOf("Rain.wav"), badge());
  ASSERT_TRUE(runUntil([] { return looking() == lookingAt({music()}); }));
  changed.clear();
  save(state({path("Rain v2.wav")}));
  ASSERT_TRUE(runUntil([&] { return changed.size() >= 2; }));
  std::sort(changed.begin(), changed.end());
  EXPECT_EQ(changed, (std::vector<std::pair<std::string, std::string>>{
                         {path("Rain v2.wav"), badge()}, {path("Rain.wav"), ""}}));
  EXPECT_EQ(overlay->getOverlays(url("Rain v2.wav")).join(',').toStdString(), badge());
  EXPECT_TRUE(overlay->getOverlays(url("Rain.wav")).isEmpty());
}

// The folders shown are those the views' listers list, each once, whatever
// the number of views: tabs, split views, folders expanded in a details
// view, views closed.
TEST_F(DolphinPlugins, FoldersShownFollowTheViewsListers) {
  const std::string sub = path("Sub");
  const std::string other = (home->path() / "Music").string();
  auto first = view(music());
  ASSERT_TRUE(runUntil([] { return looking() == lookingAt({music()}); }));
  {
    // A second view on the same folder, then elsewhere, then closed.
    auto second = view(music());
    second->lister->openUrl(QUrl::fromLocalFile(QString::fromStdString(other)));
    ASSERT_TRUE(runUntil([&] { return looking() == lookingAt({other, music()}); }));
    ASSERT_TRUE(runUntil([&] { return second->lister->isFinished(); }));
  }
  ASSERT_TRUE(runUntil([] { return looking() == lookingAt({music()}); }));
  // A folder expanded in the details view: listed beside the view's own.
  first->lister->openUrl(QUrl::fromLocalFile(QString::fromStdString(sub)), KCoreDirLister::Keep);
  ASSERT_TRUE(runUntil([&] { return looking() == lookingAt({music(), sub}); }));
  ASSERT_TRUE(runUntil([&] { return first->lister->isFinished(); }));
  EXPECT_EQ(overlaysOf("Sub/Deep.wav"), badge());
  // The view goes up: its own folder and the expanded one end.
  first->lister->openUrl(QUrl::fromLocalFile(QString::fromStdString(other)));
  ASSERT_TRUE(runUntil([&] { return looking() == lookingAt({other}); }));
  ASSERT_TRUE(runUntil([&] { return first->lister->isFinished(); }));
  first.reset();
  ASSERT_TRUE(runUntil([] { return looking() == "[]"; }));
}

TEST_F(DolphinPlugins, MenusHoldTheCoresItemsAndSubmenusOpenAsShown) {
  save(state({path("Rain.wav")}, R"(,"/Rock & Roll")"));
  const struct {
    std::vector<std::string> selection;
    std::string menu;
  } cases[] = {
      // The "&" of a folder's name is doubled: Qt shows "&&" as "&".
      {{"Rain v2.wav"},
       "Upload to orvalune (icon) {Library; ---; Demos {Upload Here; ---; 2024}; Rock && Roll; "
       "---; New Folder…; New Final Folder…}; Upload as New Version of (icon) "
       "{Rain  ·  Demos; ---; Choose Song…}"},
      {{"Busy.wav"}, "Uploading to orvalune… (off) (icon)"},
      // Only the audio files count.
      {{"Rain v2.wav", "notes.txt"},
       "Upload to orvalune (icon) {Library; ---; Demos {Upload Here; ---; 2024}; Rock && Roll; "
       "---; New Folder…; New Final Folder…}; Upload as New Version of (icon) "
       "{Rain  ·  Demos; ---; Choose Song…}"},
      {{"notes.txt"}, ""},
      {{"Sub"}, ""},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(describe(menu(cases[i].selection)), cases[i].menu) << "case " << i;
  }
}

TEST_F(DolphinPlugins, AChosenItemSendsItsAskAndAnEarlierMenuOnlyIfItStillMeansTheSame) {
  save(state({path("Rain.wav")}, R"(,"/Rock & Roll")"));
  auto chosen = menu({"Rain v2.wav"});
  QAction* library = find(chosen, {"Upload to orvalune", "Library"});
  ASSERT_TRUE(library);
  library->trigger();
  EXPECT_EQ(sentAsks(), std::vector<std::string>{"orvalune://upload?to=&f=" + music() +
                                                 "/Rain%20v2.wav"});
  // Another menu was built since: the first is built again, and its item
  // still means the same, its title's "&" as the folder has it.
  QAction* rock = find(chosen, {"Upload to orvalune", "Rock && Roll"});
  ASSERT_TRUE(rock);
  menu({"Rain.wav"});
  rock->trigger();
  EXPECT_EQ(sentAsks(), std::vector<std::string>{"orvalune://upload?to=/Rock%20%26%20Roll&f=" +
                                                 music() + "/Rain%20v2.wav"});
  // Signed out meanwhile: built again, the item means something else.
  menu({"Rain.wav"});
  save(R"({"signedIn":false,"pro":false,"folders":[],"songs":[],"uploads":[],"busy":[]})");
  library->trigger();
  ASSERT_TRUE(runUntil(
      [] { return loggedCount("menu: \"Library\" was chosen in an earlier menu") > 0; }));
  turn();
  EXPECT_TRUE(asks().empty());
}

// Qt makes a widget per menu: the submenus are made as they open, so that
// a menu costs nothing for the submenus the user leaves closed.  What a
// menu made goes with the menu Dolphin showed it in.
TEST_F(DolphinPlugins, SubmenusAreMadeAsTheyOpenAndGoWithTheirMenu) {
  // A submenu each, all within the menu's budget.
  save(state({}, manyFolders(5)));
  QWidget parent;
  auto* shownIn = new QMenu(&parent);
  const QList<QAction*> top = menu({"Rain v2.wav"}, &parent);
  shownIn->addActions(top);
  auto menus = [&] { return parent.findChildren<QMenu*>().size() - 1; };
  EXPECT_EQ(menus(), 2);  // "Upload to orvalune", "Upload as New Version of"
  QAction* many = find(top, {"Upload to orvalune", "Many"});
  ASSERT_TRUE(many);
  EXPECT_EQ(menus(), 2 + 2);  // and its submenus "Demos", "Many"
  Q_EMIT many->menu()->aboutToShow();
  EXPECT_EQ(many->menu()->actions().size(), 2 + 5);  // "Upload Here", a separator
  EXPECT_EQ(menus(), 2 + 2 + 5);
  turn();
  const QPointer<QAction> kept = top.front();
  delete shownIn;
  ASSERT_TRUE(runUntil([&] { return kept.isNull(); }));
  EXPECT_TRUE(parent.findChildren<QMenu*>().isEmpty());
}

// A submenu beyond the menu's budget is one item that opens a chooser: a
// tree whose rows are made as they expand, walked from the keyboard, whose
// choice sends what was chosen.
TEST_F(DolphinPlugins, ALargeSubmenuIsFoldedIntoAChooserThatSendsWhatWasChosen) {
  save(state({}, manyFolders(2000)));
  QWidget parent;
  auto* shownIn = new QMenu(&parent);
  const QList<QAction*> top = menu({"Rain v2.wav"}, &parent);
  shownIn->addActions(top);
  // Only the folders' submenu is beyond the budget.
  EXPECT_EQ(describe(top),
            "Upload to orvalune (icon) {Library; ---; Demos {Upload Here; ---; 2024}; Many…; ---; "
            "New Folder…; New Final Folder…}; Upload as New Version of (icon) "
            "{Rain  ·  Demos; ---; Choose Song…}");
  QAction* folded = find(top, {"Upload to orvalune", "Many…"});
  ASSERT_TRUE(folded);
  ASSERT_FALSE(folded->menu());
  folded->trigger();
  QTreeView* tree = nullptr;
  ASSERT_TRUE(runUntil([&] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget->isVisible() && widget->windowTitle() == QStringLiteral("Many")) {
        tree = widget->findChild<QTreeView*>();
      }
    }
    return tree != nullptr;
  }));
  const QPointer<QWidget> open = tree->window();
  QAbstractItemModel* model = tree->model();
  ASSERT_EQ(model->rowCount({}), 1 + 2000);
  EXPECT_EQ(model->index(0, 0, {}).data().toString(), QStringLiteral("Upload Here"));
  // F1999 found by typing, expanded, and its "Upload Here" chosen.
  QTest::keyClicks(tree, QStringLiteral("F1999"));
  ASSERT_EQ(tree->currentIndex().data().toString(), QStringLiteral("F1999"));
  QTest::keyClick(tree, Qt::Key_Return);
  ASSERT_TRUE(tree->isExpanded(tree->currentIndex()));
  QTest::keyClick(tree, Qt::Key_Down);
  ASSERT_EQ(tree->currentIndex().data().toString(), QStringLiteral("Upload Here"));
  QTest::keyClick(tree, Qt::Key_Return);
  EXPECT_EQ(sentAsks(), std::vector<std::string>{"orvalune://upload?to=/Many/F1999&f=" + music() +
                                                 "/Rain%20v2.wav"});
  ASSERT_TRUE(runUntil([&] { return open.isNull(); }));
  delete shownIn;
}

// A name that is not UTF-8 reaches Dolphin as text with U+FFFD for each
// byte Qt could not read.  The ask names the file by its own bytes; when
// several names of its folder read the same, the menu offers nothing for
// it rather than name another file.
TEST_F(DolphinPlugins, AFileWhoseNameIsNotUtf8IsAskedForByItsOwnBytes) {
  save(state({}));
  const std::string odd = path("Odd");
  std::filesystem::create_directories(odd);
  for (const char* name : {"Bad\xff\xfe.wav", "Twin\xff.wav", "Twin\xfe.wav", "Twin.wav"}) {
    TempHome::write(odd + "/" + name, "audio");
  }
  // The item as Dolphin's listing names it.
  auto item = [&](const std::string& name) {
    const QUrl url =
        QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(odd + "/" + name)));
    return KFileItemListProperties(KFileItemList{KFileItem(url, QString(), S_IFREG)});
  };
  const QList<QAction*> bad = actions->actions(item("Bad\xff\xfe.wav"), window);
  QAction* library = find(bad, {"Upload to orvalune", "Library"});
  ASSERT_TRUE(library);
  library->trigger();
  EXPECT_EQ(sentAsks(),
            std::vector<std::string>{"orvalune://upload?to=&f=" + odd + "/Bad%FF%FE.wav"});
  // Renamed to other bytes that read the same: the folder is read again.
  std::filesystem::rename(odd + "/Bad\xff\xfe.wav", odd + "/Bad\xfe\xff.wav");
  library =
      find(actions->actions(item("Bad\xfe\xff.wav"), window), {"Upload to orvalune", "Library"});
  ASSERT_TRUE(library);
  library->trigger();
  EXPECT_EQ(sentAsks(),
            std::vector<std::string>{"orvalune://upload?to=&f=" + odd + "/Bad%FE%FF.wav"});
  EXPECT_EQ(describe(actions->actions(item("Twin\xff.wav"), window)), "");
  EXPECT_NE(describe(actions->actions(item("Twin.wav"), window)), "");
}

// Loading the plugins makes nothing: Dolphin loads them in every process,
// whether or not the user wants them.  The first call makes the extension,
// and both plugins call the same one.
TEST_F(DolphinPlugins, BothPluginsShareTheOneExtensionMadeAtTheFirstCall) {
  EXPECT_EQ(readyOnLoading, 0u);
  menu({"Rain v2.wav"});
  EXPECT_EQ(overlaysOf("Rain.wav"), badge());
  menu({"Rain v2.wav"});
  EXPECT_EQ(loggedCount("ready, resources in " + resources()), 1u);
}

}  // namespace

int main(int argc, char** argv) {
  // Qt's windows drawn nowhere (its offscreen platform never frees its
  // screen), and the library's debug lines kept.
  ::setenv("QT_QPA_PLATFORM", "minimal", 1);
  ::setenv("G_MESSAGES_DEBUG", "orvalune", 1);
  g_log_set_writer_func(keepLine, nullptr, nullptr);
  TempHome made;
  home = &made;
  made.holdTheUsersFolders();
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

#include "plugins_test.moc"
