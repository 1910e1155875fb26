// The Nautilus module as Nautilus loads it: through its three entry points,
// on a GLib main loop, with items that stand in for Nautilus's files.  Runs
// on a private session bus (ctest starts it through dbus-run-session).
#include <glib-object.h>
#include <gmodule.h>
extern "C" {
#include <nautilus-extension.h>
}
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_home.h"

namespace {

using ov::testing::TempHome;

// A file as Nautilus hands it to extensions: its URI, whether it is a
// folder, and the emblems added to it.
struct TestFile {
  GObject parent;
  char* uri;
  gboolean directory;
};
struct TestFileClass {
  GObjectClass parent;
};

char* testFileUri(NautilusFileInfo* file) {
  return g_strdup(reinterpret_cast<TestFile*>(file)->uri);
}
gboolean testFileIsDirectory(NautilusFileInfo* file) {
  return reinterpret_cast<TestFile*>(file)->directory;
}
void testFileFinalize(GObject* object) {
  g_free(reinterpret_cast<TestFile*>(object)->uri);
  G_OBJECT_CLASS(g_type_class_peek_parent(G_OBJECT_GET_CLASS(object)))->finalize(object);
}
void initTestFileInterface(gpointer iface, gpointer) {
  auto* info = static_cast<NautilusFileInfoInterface*>(iface);
  info->get_uri = testFileUri;
  info->is_directory = testFileIsDirectory;
}
GType testFileType() {
  static GType type = [] {
    GType t = g_type_register_static_simple(
        G_TYPE_OBJECT, "OrvaluneTestFile", sizeof(TestFileClass),
        [](gpointer klass, gpointer) { G_OBJECT_CLASS(klass)->finalize = testFileFinalize; },
        sizeof(TestFile), nullptr, GTypeFlags(0));
    static const GInterfaceInfo info = {initTestFileInterface, nullptr, nullptr};
    g_type_add_interface_static(t, NAUTILUS_TYPE_FILE_INFO, &info);
    return t;
  }();
  return type;
}

// Nautilus loads modules through a GTypeModule of its own.
struct TestModule {
  GTypeModule parent;
};
struct TestModuleClass {
  GTypeModuleClass parent;
};
GType testModuleType() {
  static GType type = g_type_register_static_simple(
      G_TYPE_TYPE_MODULE, "OrvaluneTestModule", sizeof(TestModuleClass),
      [](gpointer klass, gpointer) {
        auto* module = G_TYPE_MODULE_CLASS(klass);
        module->load = [](GTypeModule*) -> gboolean { return TRUE; };
        module->unload = [](GTypeModule*) {};
      },
      sizeof(TestModule), nullptr, GTypeFlags(0));
  return type;
}

// A label as it shows: without the invisible characters that keep the
// labels of submenus apart.
std::string visible(const char* label) {
  std::string text = label;
  for (;;) {
    if (text.ends_with("\u200B")) {
      text.resize(text.size() - std::string_view("\u200B").size());
    } else if (text.ends_with("\u2060")) {
      text.resize(text.size() - std::string_view("\u2060").size());
    } else {
      return text;
    }
  }
}

// The menu items as text: "title" or "title (off)", submenus in braces.
std::string describe(GList* items) {
  std::string out;
  for (GList* item = items; item; item = item->next) {
    char* label = nullptr;
    gboolean sensitive = TRUE;
    NautilusMenu* submenu = nullptr;
    g_object_get(item->data, "label", &label, "sensitive", &sensitive, "menu", &submenu, nullptr);
    if (!out.empty()) out += "; ";
    out += visible(label);
    if (!sensitive) out += " (off)";
    if (submenu) {
      GList* children = nautilus_menu_get_items(submenu);
      out += " {" + describe(children) + "}";
      nautilus_menu_item_list_free(children);
      g_object_unref(submenu);
    }
    g_free(label);
  }
  return out;
}

// The item reached by following titles down the submenus.
NautilusMenuItem* find(GList* items, std::vector<std::string> path) {
  for (GList* item = items; item; item = item->next) {
    char* label = nullptr;
    NautilusMenu* submenu = nullptr;
    g_object_get(item->data, "label", &label, "menu", &submenu, nullptr);
    const bool match = path.front() == visible(label);
    g_free(label);
    NautilusMenuItem* found = nullptr;
    if (match && path.size() == 1) {
      found = NAUTILUS_MENU_ITEM(item->data);
    } else if (match && submenu) {
      GList* children = nautilus_menu_get_items(submenu);
      found = find(children, {path.begin() + 1, path.end()});
      nautilus_menu_item_list_free(children);  // the menu keeps its items
    }
    if (submenu) g_object_unref(submenu);
    if (match) return found;
  }
  return nullptr;
}

// The module's lines, kept from its loading on.
std::vector<std::string>& moduleLines() {
  static std::vector<std::string> lines;
  return lines;
}

class NautilusModule : public ::testing::Test {
 protected:
  NautilusModule() {
    static const bool kept = [] {
      g_log_set_handler(
          "orvalune", G_LOG_LEVEL_MASK,
          +[](const char*, GLogLevelFlags, const char* message, gpointer) {
            moduleLines().push_back(message);
          },
          nullptr);
      return true;
    }();
    (void)kept;
    home.holdTheUsersFolders();
    std::filesystem::create_directories(music());
    saveState(R"({"signedIn":true,"pro":false,"folders":["/Demos","/Demos/2024"],
      "songs":[{"path":"/Demos/Rain.wav","name":"Rain.wav","at":1}],"uploads":[],
      "busy":[")" +
              music() + R"(/Busy.wav"]})");
  }

  ~NautilusModule() override {
    for (GList* items : menus_) nautilus_menu_item_list_free(items);
    for (GObject* object : objects_) g_object_unref(object);
  }

  // Loads the module as Nautilus does and makes its provider, once per
  // process: Nautilus never loads a module twice, and its types stay.
  // The module's first call follows.
  void load() {
    const std::size_t mark = moduleLines().size();
    if (!provider) initialize();
    // The first state is read off the main loop too, and so is one saved
    // since the last test.
    answer(file(uri("notes.txt")));
    menusIn(mark);
  }

  // Lets the main loop run until menus are made of a state newer than the
  // one they were made of at `mark`, a count of the module's lines: a menu
  // never waits for a load, and is made of the state before it meanwhile.
  static void menusIn(std::size_t mark) {
    const gint64 deadline = g_get_monotonic_time() + 20 * G_USEC_PER_SEC;
    auto in = [mark] {
      const auto& lines = moduleLines();
      return std::find(lines.begin() + static_cast<std::ptrdiff_t>(mark), lines.end(),
                       "menus: made of the new state") != lines.end();
    };
    while (!in() && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, TRUE);
    ASSERT_TRUE(in()) << "menus were never made of the state loaded";
  }

  // Loads the module and makes its provider, without calling it.
  void initialize() {
    GModule* library = g_module_open(ORVALUNE_NAUTILUS_MODULE, G_MODULE_BIND_LOCAL);
    ASSERT_TRUE(library) << g_module_error();
    void (*initialize)(GTypeModule*) = nullptr;
    void (*listTypes)(const GType**, int*) = nullptr;
    ASSERT_TRUE(g_module_symbol(library, "nautilus_module_initialize",
                                reinterpret_cast<gpointer*>(&initialize)));
    ASSERT_TRUE(g_module_symbol(library, "nautilus_module_list_types",
                                reinterpret_cast<gpointer*>(&listTypes)));
    auto* module = G_TYPE_MODULE(g_object_new(testModuleType(), nullptr));
    g_type_module_use(module);
    initialize(module);
    const GType* types = nullptr;
    int count = 0;
    listTypes(&types, &count);
    ASSERT_EQ(count, 1);
    ASSERT_TRUE(g_type_is_a(types[0], NAUTILUS_TYPE_MENU_PROVIDER));
    ASSERT_TRUE(g_type_is_a(types[0], NAUTILUS_TYPE_INFO_PROVIDER));
    provider = G_OBJECT(g_object_new(types[0], nullptr));
  }

  // Asks for an item's information and lets the main loop run until it is
  // answered: everything given before it has run by then.
  NautilusOperationResult answer(NautilusFileInfo* item) {
    struct Completion {
      bool called = false;
      NautilusOperationResult result = NAUTILUS_OPERATION_FAILED;
    } completion;
    GClosure* closure = g_cclosure_new(
        G_CALLBACK(+[](NautilusInfoProvider*, NautilusOperationHandle*,
                       NautilusOperationResult result, gpointer data) {
          auto* c = static_cast<Completion*>(data);
          c->called = true;
          c->result = result;
        }),
        &completion, nullptr);
    g_closure_set_marshal(closure, g_cclosure_marshal_generic);
    g_closure_sink(g_closure_ref(closure));
    NautilusOperationHandle* handle = nullptr;
    NautilusOperationResult result = nautilus_info_provider_update_file_info(
        NAUTILUS_INFO_PROVIDER(provider), item, closure, &handle);
    if (result == NAUTILUS_OPERATION_IN_PROGRESS) {
      while (!completion.called) g_main_context_iteration(nullptr, TRUE);
      result = completion.result;
    }
    g_closure_unref(closure);
    return result;
  }

  std::string music() const { return (home.path() / "Music/Demos").string(); }

  // The state file, with a modification time of its own each time in the
  // process, as the extension reloads the state when that time changes.
  void saveState(const std::string& json) {
    static int saves = 0;
    const auto file = TempHome::write(home.container() / "state.json", json);
    ++saves;
    timespec times[2] = {{1'700'000'000 + saves, 0}, {1'700'000'000 + saves, 0}};
    ::utimensat(AT_FDCWD, file.c_str(), times, 0);
  }

  NautilusFileInfo* file(const std::string& uri, bool directory = false) {
    auto* made = static_cast<TestFile*>(g_object_new(testFileType(), nullptr));
    made->uri = g_strdup(uri.c_str());
    made->directory = directory;
    objects_.push_back(G_OBJECT(made));
    return NAUTILUS_FILE_INFO(made);
  }

  // The module's items for a selection of files; the test keeps them.
  GList* menu(const std::vector<std::string>& uris) {
    GList* files = nullptr;
    for (const auto& uri : uris) files = g_list_append(files, file(uri));
    GList* items = nautilus_menu_provider_get_file_items(NAUTILUS_MENU_PROVIDER(provider), files);
    g_list_free(files);
    if (items) menus_.push_back(items);
    return items;
  }

  std::string uri(const std::string& name) const { return "file://" + music() + "/" + name; }


  TempHome home;
  static inline GObject* provider = nullptr;

 private:
  std::vector<GObject*> objects_;
  std::vector<GList*> menus_;
};

// A module is loaded whether or not the user wants it (some file managers
// unload a disabled one at once): the extension is made at the first call.
TEST_F(NautilusModule, MakesTheExtensionAtItsFirstCallOnly) {
  const auto& lines = moduleLines();
  auto made = [&] {
    return std::count_if(lines.begin(), lines.end(),
                         [](const std::string& line) { return line.starts_with("ready"); });
  };
  initialize();
  EXPECT_EQ(made(), 0);
  EXPECT_EQ(answer(file(uri("A.wav"))), NAUTILUS_OPERATION_COMPLETE);
  EXPECT_EQ(made(), 1);
  menu({uri("A.wav")});
  answer(file(uri("B.wav")));
  EXPECT_EQ(made(), 1);
}

TEST_F(NautilusModule, ShowsTheCoresMenuWithoutSeparators) {
  load();
  const struct {
    std::vector<std::string> selection;
    const char* items;
  } cases[] = {
      {{uri("Rain%20v2.wav")},
       "Upload to orvalune {Library; Demos {Upload Here; 2024}; New Folder…; New Final Folder…}; "
       "Upload as New Version of {Rain  ·  Demos; Choose Song…}"},
      {{uri("Busy.wav")}, "Uploading to orvalune… (off)"},
      // Only local files count: the trash's item is not a second file.
      {{"trash:///B.wav", uri("A.wav")},
       "Upload to orvalune {Library; Demos {Upload Here; 2024}; New Folder…; New Final Folder…}; "
       "Upload as New Version of {Choose Song…}"},
      {{uri("A.wav"), uri("B.flac"), uri("notes.txt")},
       "Upload 2 Files to orvalune {Library; Demos {Upload Here; 2024}; New Folder…; "
       "New Final Folder…}"},
      {{uri("notes.txt")}, ""},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(describe(menu(cases[i].selection)), cases[i].items) << "case " << i;
  }
  // The folder's own menu holds nothing of the extension.
  EXPECT_EQ(nautilus_menu_provider_get_background_items(NAUTILUS_MENU_PROVIDER(provider),
                                                        file("file://" + music(), true)),
            nullptr);
}

// Nautilus asks for a window's menu when its selection changes: another
// window's selection may have been asked for since a menu was shown.
TEST_F(NautilusModule, AnItemOfAnEarlierMenuSendsItsOwnAsk) {
  load();
  GList* first = menu({uri("A.wav")});
  GList* second = menu({uri("B.wav")});
  nautilus_menu_item_activate(find(first, {"Upload to orvalune", "Library"}));
  EXPECT_EQ(home.asks(), std::vector<std::string>{"orvalune://upload?to=&f=" + music() + "/A.wav"});
  std::filesystem::remove_all(home.container() / "asks");
  nautilus_menu_item_activate(find(second, {"Upload to orvalune", "New Folder…"}));
  EXPECT_EQ(home.asks(), std::vector<std::string>{"orvalune://newfolder?f=" + music() + "/B.wav"});
}

// A state file rewritten since the last load is read off the main loop: the
// item's information is answered later, when the state is in, and Nautilus
// is told so; meanwhile its window goes on.
TEST_F(NautilusModule, ABadgeWaitsForANewStateWithoutHoldingNautilus) {
  load();
  saveState(R"({"signedIn":true,"pro":false,"folders":[],"songs":[],"busy":[],"uploads":[
    {"file":")" +
            music() + R"(/A.wav","size":1,"mtime":1,"path":"/Demos/A.wav","link":"l","at":1}]})");
  struct Completion {
    int calls = 0;
    NautilusOperationResult result = NAUTILUS_OPERATION_FAILED;
  } completion;
  GClosure* closure = g_cclosure_new(G_CALLBACK(+[](NautilusInfoProvider*, NautilusOperationHandle*,
                                                    NautilusOperationResult result, gpointer data) {
                                       auto* c = static_cast<Completion*>(data);
                                       ++c->calls;
                                       c->result = result;
                                     }),
                                     &completion, nullptr);
  g_closure_set_marshal(closure, g_cclosure_marshal_generic);
  g_closure_sink(g_closure_ref(closure));
  NautilusOperationHandle* handle = nullptr;
  ASSERT_EQ(nautilus_info_provider_update_file_info(NAUTILUS_INFO_PROVIDER(provider),
                                                    file(uri("A.wav")), closure, &handle),
            NAUTILUS_OPERATION_IN_PROGRESS);
  EXPECT_TRUE(handle);
  EXPECT_EQ(completion.calls, 0);
  for (int turns = 0; completion.calls == 0 && turns < 10000; ++turns) {
    g_main_context_iteration(nullptr, TRUE);
  }
  EXPECT_EQ(completion.calls, 1);
  EXPECT_EQ(completion.result, NAUTILUS_OPERATION_COMPLETE);
  // The state is current now: the next item is answered at once.
  EXPECT_EQ(nautilus_info_provider_update_file_info(NAUTILUS_INFO_PROVIDER(provider),
                                                    file(uri("B.wav")), closure, &handle),
            NAUTILUS_OPERATION_COMPLETE);
  EXPECT_EQ(completion.calls, 1);
  g_closure_unref(closure);
}

TEST_F(NautilusModule, AnEarlierItemThatNoLongerMeansTheSameSendsNothing) {
  load();
  GList* first = menu({uri("A.wav")});
  menu({uri("B.wav")});
  saveState(R"({"signedIn":false,"pro":false,"folders":[],"songs":[],"uploads":[],"busy":[]})");
  // Built again, the first menu's tag 0 is "Sign In to orvalune…".  The
  // choice waits for the new state; an item asked for after it comes after.
  nautilus_menu_item_activate(find(first, {"Upload to orvalune", "Library"}));
  EXPECT_EQ(answer(file(uri("C.wav"))), NAUTILUS_OPERATION_COMPLETE);
  EXPECT_TRUE(home.asks().empty());
}

}  // namespace
