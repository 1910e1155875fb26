// What the Nemo and the Caja module do alike, through their entry points:
// each file manager's test instantiates these with its `Api`.  Its own
// tests stand beside.
#pragma once

#include <dlfcn.h>

#include <cstdlib>
#include <set>

#include "build_config.h"
#include "gtk3/module_fixture.h"

namespace ov::testing {

template <class Api>
using Gtk3Module = Gtk3ModuleTest<Api>;
TYPED_TEST_SUITE_P(Gtk3Module);

/// Announces a new state on the session bus, as the companion app does.
inline void postChanged() {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  ASSERT_TRUE(bus);
  g_dbus_connection_emit_signal(bus, nullptr, "/org/orvalune/DistributedNotifications",
                                "org.orvalune.DistributedNotifications", "Notify",
                                g_variant_new("(s)", ORVALUNE_APP_ID ".changed"), nullptr);
  g_dbus_connection_flush_sync(bus, nullptr, nullptr);
  g_object_unref(bus);
}

/// looking.json for these folders, as the extension writes it.
inline std::string lookingOf(const std::vector<std::string>& paths) {
  std::string out = "[";
  for (const auto& path : paths) {
    if (out.size() > 1) out += ",";
    out += "\"";
    for (char c : path) out += c == '/' ? std::string("\\/") : std::string(1, c);
    out += "\"";
  }
  return out + "]";
}

inline long readyLines() {
  return std::count_if(logLines().begin(), logLines().end(),
                       [](const std::string& line) { return line.starts_with("ready"); });
}

// A module is loaded whether or not the user wants it (Nemo unloads a
// disabled one at once, Caja never calls it): the extension is made at the
// first call.  Caja replaces GLib's default log handler and keeps debug
// messages to itself: the module's lines reach the log writer all the same.
TYPED_TEST_P(Gtk3Module, MakesTheExtensionAtItsFirstCallAndItsLinesReachTheLog) {
  g_log_set_default_handler([](const char*, GLogLevelFlags, const char*, gpointer) {}, nullptr);
  this->provider = loadProvider<TypeParam>();
  ASSERT_TRUE(this->provider);
  EXPECT_EQ(readyLines(), 0);
  EXPECT_EQ(this->answer(this->file(this->uri("A.wav"))), TypeParam::complete);
  EXPECT_EQ(readyLines(), 1);
  this->menu({this->uri("A.wav")});
  this->show("file://" + this->music());
  EXPECT_EQ(readyLines(), 1);
  g_log_set_default_handler(g_log_default_handler, nullptr);
}

// A module the user disabled is loaded and unloaded again at once: it
// stays mapped, having made nothing.
TYPED_TEST_P(Gtk3Module, ADisabledModuleUnloadedAtOnceStaysMappedAndMadeNothing) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        EntryPoints module = openModule<TypeParam>();
        auto* typeModule = G_TYPE_MODULE(g_object_new(testTypeModuleType(), nullptr));
        g_type_module_use(typeModule);
        module.initialize(typeModule);
        module.shutdown();
        g_module_close(module.library);
        const bool mapped = dlopen(TypeParam::module, RTLD_LAZY | RTLD_NOLOAD) != nullptr;
        std::exit(mapped && readyLines() == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// A module unloaded after it made the extension (its core subscribed to the
// bus) lives on: a change notification reaches it, and it asks the file
// manager again for the badge it took away.  Unmapped, the notification
// crashed Nemo.
TYPED_TEST_P(Gtk3Module, AModuleUnloadedAfterUseStillAnswersAChangeNotification) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        this->saveState(R"({"signedIn":true,"pro":false,"folders":[],"songs":[],"busy":[],
          "uploads":[)" + this->upload("A.wav") + "]}");
        EntryPoints module = openModule<TypeParam>();
        GTypeModule* typeModule = nullptr;
        this->provider = makeProvider(module, &typeModule);
        TestFile<TypeParam>::provider = this->provider;
        this->show("file://" + this->music());
        auto* a = this->file(this->uri("A.wav"));
        this->answer(a);
        if (this->emblems(a) != std::vector<std::string>{"orvalune"}) std::exit(2);
        module.shutdown();
        g_type_module_unuse(typeModule);
        g_module_close(module.library);
        this->saveState(R"({"signedIn":true,"pro":false,"folders":[],"songs":[],"busy":[],
          "uploads":[]})");
        postChanged();
        std::exit(this->runUntil([&] { return this->emblems(a).empty(); }) ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

TYPED_TEST_P(Gtk3Module, DrawsTheEmblemOnUploadedAudioFilesOnly) {
  this->saveState(R"({"signedIn":true,"pro":false,"folders":[],"songs":[],"busy":[],"uploads":[)" +
                  this->upload("A.wav") + "," + this->upload("notes.txt") + "]}");
  this->load();
  const struct {
    const char* name;
    bool directory;
    std::vector<std::string> emblems;
  } cases[] = {
      {"A.wav", false, {"orvalune"}},
      {"B.wav", false, {}},
      {"notes.txt", false, {}},  // uploaded, but not audio
      {"A.wav.d", true, {}},
  };
  for (const auto& c : cases) {
    auto* item = this->file(this->uri(c.name), c.directory);
    EXPECT_EQ(this->answer(item), TypeParam::complete) << c.name;
    EXPECT_EQ(this->emblems(item), c.emblems) << c.name;
  }
}

// A save moves the emblems in a shown folder: the file manager is asked
// again for the files whose badge changed, and draws the new answers.
TYPED_TEST_P(Gtk3Module, ASaveMovesTheEmblemsOfAShownFolder) {
  auto state = [this](const char* uploaded) {
    this->saveState(R"({"signedIn":true,"pro":false,"folders":[],"songs":[],"busy":[],"uploads":[)" +
                    this->upload(uploaded) + "]}");
  };
  state("A.wav");
  this->load();
  this->show("file://" + this->music());
  auto* a = this->file(this->uri("A.wav"));
  auto* b = this->file(this->uri("B.wav"));
  this->answer(a);
  this->answer(b);
  ASSERT_EQ(this->emblems(a), std::vector<std::string>{"orvalune"});
  state("B.wav");
  postChanged();
  EXPECT_TRUE(this->runUntil([&] { return this->emblems(a).empty() && !this->emblems(b).empty(); }));
  EXPECT_EQ(this->emblems(b), std::vector<std::string>{"orvalune"});
}

// GtkUIManager keeps an action per item name across menus and refuses a
// name that changes kind: running numbers mangled the menus and made a
// choice run another item.  A name is its item's kind and place.
TYPED_TEST_P(Gtk3Module, NamesEachItemByItsKindAndPlaceWithATip) {
  this->saveState(R"({"signedIn":true,"pro":false,"folders":["/Demos","/Demos/2024"],
    "songs":[{"path":"/Demos/Rain.wav","name":"Rain.wav","at":1}],"busy":[],"uploads":[)" +
                  this->upload("Rain.wav") + "]}");
  this->load();
  std::map<std::string, std::string> kinds;  // item name -> its kind in every menu
  for (const char* name : {"Rain.wav", "Rain v2.wav", "Rain.wav", "notes.txt"}) {
    GList* items = this->menu({this->uri(name), this->uri("Rain v2.wav")});
    items = this->menu({this->uri(name)});
    std::set<std::string> names;
    forEachItem<TypeParam>(items, [&](GObject* item, bool submenu) {
      char* itemName = nullptr;
      char* tip = nullptr;
      char* label = nullptr;
      g_object_get(item, "name", &itemName, "tip", &tip, "label", &label, nullptr);
      const std::string kind = submenu ? "submenu" : label ? "item" : "separator";
      EXPECT_TRUE(names.insert(itemName).second) << itemName << " twice in one menu";
      auto [known, added] = kinds.emplace(itemName, kind);
      EXPECT_EQ(known->second, kind) << itemName << " in the menu of " << name;
      // Both file managers refuse an item without a tip.
      if (label) {
        EXPECT_TRUE(tip) << itemName;
      }
      g_free(itemName);
      g_free(tip);
      g_free(label);
    });
  }
  // The first place is a plain item ("Copy orvalune Link") in one menu and
  // a submenu ("Upload to orvalune") in another.
  EXPECT_EQ(kinds.count("OrvaluneFinder::item-0.0"), 1u);
  EXPECT_EQ(kinds.count("OrvaluneFinder::submenu-0.0"), 1u);
}

// The menus as the file manager shows them; "_" would mark a mnemonic in
// a GTK 3 menu, and is doubled to read as itself.
TYPED_TEST_P(Gtk3Module, ShowsTheCoresMenu) {
  this->saveState(R"({"signedIn":true,"pro":false,"folders":["/Demos","/Demos/2024","/My_Mix"],
    "songs":[{"path":"/Demos/Rain.wav","name":"Rain.wav","at":1}],"uploads":[],
    "busy":[")" + this->music() + R"(/Busy.wav"]})");
  this->load();
  const struct {
    std::vector<std::string> selection;
    std::string items;
  } cases[] = {
      {{this->uri("Rain v2.wav")},
       "Upload to orvalune {Library; ---; Demos {Upload Here; ---; 2024}; My__Mix; ---; "
       "New Folder…; New Final Folder…}; Upload as New Version of {Rain  ·  Demos; ---; "
       "Choose Song…}"},
      {{this->uri("A.wav"), this->uri("B.flac"), this->uri("notes.txt")},
       "Upload 2 Files to orvalune {Library; ---; Demos {Upload Here; ---; 2024}; My__Mix; ---; "
       "New Folder…; New Final Folder…}"},
      {{this->uri("Busy.wav")}, "Uploading to orvalune… (off)"},
      {{this->uri("notes.txt")}, ""},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(describe<TypeParam>(this->menu(cases[i].selection)),
              TypeParam::shown(cases[i].items))
        << "case " << i;
  }
  // The folder's own menu holds nothing of the extension.
  EXPECT_EQ(TypeParam::backgroundItems(
                reinterpret_cast<typename TypeParam::MenuProvider*>(this->provider), nullptr,
                this->file("file://" + this->music(), true)),
            nullptr);
}

// Caja builds a window's menu when its selection changes, and both build it
// again before an item runs: another selection's menu may have been built
// since a menu was shown.
TYPED_TEST_P(Gtk3Module, AnItemOfAnEarlierMenuSendsItsOwnAsk) {
  this->load();
  GList* first = this->menu({this->uri("A.wav")});
  GList* second = this->menu({this->uri("B.wav")});
  TypeParam::activate(find<TypeParam>(first, {"Upload to orvalune", "Library"}));
  EXPECT_EQ(this->home.asks(),
            std::vector<std::string>{"orvalune://upload?to=&f=" + this->music() + "/A.wav"});
  std::filesystem::remove_all(this->home.container() / "asks");
  TypeParam::activate(find<TypeParam>(second, {"Upload to orvalune", "New Folder…"}));
  EXPECT_EQ(this->home.asks(),
            std::vector<std::string>{"orvalune://newfolder?f=" + this->music() + "/B.wav"});
}

// A submenu too large for a GTK 3 menu is one item that opens a chooser:
// its rows are the submenu's items, a submenu's rows made as it expands,
// and a row chosen sends the ask of the same item of the menu.
TYPED_TEST_P(Gtk3Module, AFoldedSubmenuOpensAChooserOverIt) {
  std::string folders;  // sixty, and two deep below the seventh
  for (int i = 1; i <= 60; ++i) folders += (i < 10 ? "\"/F0" : "\"/F") + std::to_string(i) + "\",";
  this->saveState(R"({"signedIn":true,"pro":false,"songs":[],"uploads":[],"busy":[],"folders":[)" +
                  folders + R"("/F07/Deep","/F07/Deep/Deeper"]})");
  this->load();
  GList* items = this->menu({this->uri("A.wav")});
  EXPECT_EQ(describe<TypeParam>(items),
            TypeParam::shown("Upload to orvalune…; Upload as New Version of {Choose Song…}"));
  TypeParam::activate(find<TypeParam>(items, {"Upload to orvalune…"}));
  GtkWindow* chooser = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* window = windows; window; window = window->next) {
    if (g_strcmp0(gtk_window_get_title(GTK_WINDOW(window->data)), "Upload to orvalune") == 0) {
      chooser = GTK_WINDOW(window->data);
    }
  }
  g_list_free(windows);
  ASSERT_TRUE(chooser);
  auto* view = GTK_TREE_VIEW(gtk_bin_get_child(GTK_BIN(gtk_bin_get_child(GTK_BIN(chooser)))));
  GtkTreeModel* model = gtk_tree_view_get_model(view);
  auto title = [&](const char* at) {
    GtkTreeIter row;
    char* text = nullptr;
    if (gtk_tree_model_get_iter_from_string(model, &row, at)) {
      gtk_tree_model_get(model, &row, 0, &text, -1);
    }
    std::string out = text ? text : "";
    g_free(text);
    return out;
  };
  EXPECT_EQ(title("0"), "Library");
  EXPECT_EQ(title("61"), "New Folder…");  // the separators are no rows
  GtkTreePath* f07 = gtk_tree_path_new_from_string("7");
  gtk_tree_view_expand_row(view, f07, FALSE);
  gtk_tree_path_free(f07);
  EXPECT_EQ(title("7"), "F07");
  EXPECT_EQ(title("7:0"), "Upload Here");
  EXPECT_EQ(title("7:1"), "Deep");
  GtkTreePath* deep = gtk_tree_path_new_from_string("7:1");
  gtk_tree_view_row_activated(view, deep, nullptr);  // expands it
  gtk_tree_path_free(deep);
  EXPECT_EQ(title("7:1:0"), "Upload Here");
  GtkTreePath* here = gtk_tree_path_new_from_string("7:1:0");
  gtk_tree_view_row_activated(view, here, nullptr);
  gtk_tree_path_free(here);
  EXPECT_EQ(this->home.asks(),
            std::vector<std::string>{"orvalune://upload?to=/F07/Deep&f=" + this->music() + "/A.wav"});
  windows = gtk_window_list_toplevels();
  EXPECT_EQ(g_list_find(windows, chooser), nullptr);
  g_list_free(windows);
}

// A slot's widget stands for its view of a folder until the file manager
// destroys it: two slots on one folder leave once both have.  Locations
// other than folders make no widget; the desktop shows its folder.
TYPED_TEST_P(Gtk3Module, ShownFoldersAreCountedOverSlots) {
  this->load();
  GtkWidget* first = this->show("file://" + this->music());
  GtkWidget* second = this->show("file://" + this->music() + "/");
  ASSERT_TRUE(first && second);
  EXPECT_FALSE(gtk_widget_get_visible(first));
  this->settle();
  EXPECT_EQ(this->looking(), lookingOf({this->music()}));
  this->close(first);
  this->settle();
  EXPECT_EQ(this->looking(), lookingOf({this->music()}));
  this->close(second);
  this->settle();
  EXPECT_EQ(this->looking(), lookingOf({}));
  for (const char* elsewhere : {"trash:///", "recent:///", "sftp://host/music", "search:///"}) {
    EXPECT_EQ(this->show(elsewhere), nullptr) << elsewhere;
  }
}

TYPED_TEST_P(Gtk3Module, TheDesktopShowsItsFolder) {
  this->load();
  const std::string desktop = std::string(TypeParam::desktopScheme) + ":///";
  auto shown = [&](const std::string& folder) {
    GtkWidget* token = this->show(desktop);
    ASSERT_TRUE(token);
    this->settle();
    EXPECT_EQ(this->looking(), lookingOf({folder}));
    this->close(token);
  };
  // The user's desktop folder, or the home folder when the file manager is
  // set so (where its settings are installed).
  shown(g_get_user_special_dir(G_USER_DIRECTORY_DESKTOP));
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  GSettingsSchema* schema =
      source ? g_settings_schema_source_lookup(source, TypeParam::preferences, TRUE) : nullptr;
  if (!schema) return;
  g_settings_schema_unref(schema);
  GSettings* settings = g_settings_new(TypeParam::preferences);
  g_settings_set_boolean(settings, "desktop-is-home-dir", TRUE);
  shown(g_get_home_dir());
  g_settings_reset(settings, "desktop-is-home-dir");
  g_object_unref(settings);
}

REGISTER_TYPED_TEST_SUITE_P(Gtk3Module, MakesTheExtensionAtItsFirstCallAndItsLinesReachTheLog,
                            ADisabledModuleUnloadedAtOnceStaysMappedAndMadeNothing,
                            AModuleUnloadedAfterUseStillAnswersAChangeNotification,
                            DrawsTheEmblemOnUploadedAudioFilesOnly,
                            ASaveMovesTheEmblemsOfAShownFolder,
                            NamesEachItemByItsKindAndPlaceWithATip, ShowsTheCoresMenu,
                            AnItemOfAnEarlierMenuSendsItsOwnAsk, AFoldedSubmenuOpensAChooserOverIt,
                            ShownFoldersAreCountedOverSlots, TheDesktopShowsItsFolder);

}  // namespace ov::testing
