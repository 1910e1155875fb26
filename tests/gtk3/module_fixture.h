// A GTK 3 file manager's module as the file manager loads it
// (gtk3/module_loader.h), on a GLib main loop with GTK initialised, in a home
// of the test's own.  Runs on a private session bus and X server (ctest
// starts it through xvfb-run and dbus-run-session).
#pragma once

#include <fcntl.h>
#include <glib-object.h>
#include <gmodule.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "gtk3/module_loader.h"
#include "support/temp_home.h"

namespace ov::testing {

/// The module's lines, as GLib's writer gets them: the file managers may
/// replace the default handler, not the writer.
inline std::vector<std::string>& logLines() {
  static std::vector<std::string> lines;
  return lines;
}

inline GLogWriterOutput keepLine(GLogLevelFlags level, const GLogField* fields, gsize count,
                                 gpointer) {
  std::string domain, message;
  for (gsize i = 0; i < count; ++i) {
    const std::string key = fields[i].key;
    if (fields[i].length >= 0) continue;  // only texts are wanted
    if (key == "GLIB_DOMAIN") domain = static_cast<const char*>(fields[i].value);
    if (key == "MESSAGE") message = static_cast<const char*>(fields[i].value);
  }
  if (domain == "orvalune") logLines().push_back(message);
  return g_log_writer_default(level, fields, count, nullptr);
}

template <class Api>
class Gtk3ModuleTest : public ::testing::Test {
 protected:
  using FileInfo = typename Api::FileInfo;
  using File = TestFile<Api>;

  Gtk3ModuleTest() {
    home.holdTheUsersFolders();
    std::filesystem::create_directories(music());
    saveState(R"({"signedIn":true,"pro":false,"folders":["/Demos","/Demos/2024"],
      "songs":[{"path":"/Demos/Rain.wav","name":"Rain.wav","at":1}],"uploads":[],"busy":[]})");
    Api::getter() = [](GFile* location, gboolean) -> FileInfo* {
      char* uri = g_file_get_uri(location);
      auto found = files().find(uri);
      g_free(uri);
      return found == files().end() ? nullptr : reinterpret_cast<FileInfo*>(g_object_ref(found->second));
    };
  }

  ~Gtk3ModuleTest() override {
    // What the file manager would destroy as the test's views close.
    for (GtkWidget* token : tokens_) gtk_widget_destroy(token);
    for (GtkWidget* token : tokens_) g_object_unref(token);
    for (GList* items : menus_) Api::itemListFree(items);
    for (auto& [uri, file] : files()) g_object_unref(file);
    files().clear();
    Api::getter() = nullptr;
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  }

  /// Loads the module and makes its provider; its first call follows: the
  /// first state is read off the main loop.
  void load() {
    const std::size_t mark = logLines().size();
    provider = loadProvider<Api>();
    ASSERT_TRUE(provider);
    answer(file(uri("notes.txt")));
    menusIn(mark);
  }

  /// Lets the main loop run until menus are made of a state newer than the
  /// one they were made of at `mark`, a count of the module's lines: a menu
  /// never waits for a load, and is made of the state before it meanwhile.
  static void menusIn(std::size_t mark) {
    ASSERT_TRUE(runUntil([mark] {
      const auto& lines = logLines();
      return std::find(lines.begin() + static_cast<std::ptrdiff_t>(mark), lines.end(),
                       "menus: made of the new state") != lines.end();
    })) << "menus were never made of the state loaded";
  }

  /// Asks for an item's information and lets the main loop run until it is
  /// answered: everything given before it has run by then.
  typename Api::OperationResult answer(FileInfo* item) {
    struct Completion {
      bool called = false;
      typename Api::OperationResult result{};
    } completion;
    GClosure* closure = g_cclosure_new(
        G_CALLBACK(+[](GObject*, gpointer, typename Api::OperationResult result, gpointer data) {
          auto* c = static_cast<Completion*>(data);
          c->called = true;
          c->result = result;
        }),
        &completion, nullptr);
    g_closure_set_marshal(closure, g_cclosure_marshal_generic);
    g_closure_sink(g_closure_ref(closure));
    typename Api::OperationHandle* handle = nullptr;
    auto result = Api::updateFileInfo(reinterpret_cast<typename Api::InfoProvider*>(provider), item,
                                      closure, &handle);
    if (result == Api::inProgress) {
      while (!completion.called) g_main_context_iteration(nullptr, TRUE);
      result = completion.result;
    }
    g_closure_unref(closure);
    return result;
  }

  std::string music() const { return (home.path() / "Music/Demos").string(); }
  std::string uri(const std::string& name) const { return "file://" + music() + "/" + name; }

  // The state file, with a modification time of its own each time in the
  // process, as the extension reloads the state when that time changes.
  void saveState(const std::string& json) {
    static int saves = 0;
    const auto file = TempHome::write(home.container() / "state.json", json);
    ++saves;
    timespec times[2] = {{1'700'000'000 + saves, 0}, {1'700'000'000 + saves, 0}};
    ::utimensat(AT_FDCWD, file.c_str(), times, 0);
  }

  /// The state's upload record of a file of the music folder, and the file
  /// as it was uploaded: one byte, modified at second 1.
  std::string upload(const std::string& name) const {
    const auto file = TempHome::write(music() + "/" + name, "x");
    timespec times[2] = {{1, 0}, {1, 0}};
    ::utimensat(AT_FDCWD, file.c_str(), times, 0);
    return R"({"file":")" + music() + "/" + name +
           R"(","size":1,"mtime":1,"path":"/Demos/)" + name + R"(","link":"l","at":1})";
  }

  /// The file the file manager holds for this URI (one per URI).
  FileInfo* file(const std::string& uri, bool directory = false) {
    auto& made = files()[uri];
    if (!made) {
      auto* test = static_cast<File*>(g_object_new(File::type(), nullptr));
      test->uri = g_strdup(uri.c_str());
      test->directory = directory;
      test->emblems = new std::vector<std::string>;
      made = G_OBJECT(test);
    }
    return reinterpret_cast<FileInfo*>(made);
  }
  const std::vector<std::string>& emblems(FileInfo* item) { return *File::of(item)->emblems; }

  // The module's items for a selection of files; the test keeps them.
  GList* menu(const std::vector<std::string>& uris) {
    GList* files = nullptr;
    for (const auto& uri : uris) files = g_list_append(files, file(uri));
    GList* items =
        Api::fileItems(reinterpret_cast<typename Api::MenuProvider*>(provider), nullptr, files);
    g_list_free(files);
    if (items) menus_.push_back(items);
    return items;
  }

  /// The widget the module gives for a slot's new location, packed as the
  /// file manager packs it (the test holds it until it ends, or until
  /// `close`).
  GtkWidget* show(const std::string& location) {
    GtkWidget* token = Api::widget(reinterpret_cast<typename Api::LocationProvider*>(provider),
                                   location.c_str(), nullptr);
    if (token) {
      g_object_ref_sink(token);
      tokens_.push_back(token);
    }
    return token;
  }
  /// The slot leaves its location: the file manager destroys the widget.
  void close(GtkWidget* token) {
    gtk_widget_destroy(token);
    tokens_.erase(std::find(tokens_.begin(), tokens_.end(), token));
    g_object_unref(token);
  }

  /// Lets the main loop run what is due: the extension's turns and idle
  /// callbacks.
  static void settle() {
    for (int i = 0; i < 1000 && g_main_context_iteration(nullptr, FALSE); ++i) {
    }
  }

  /// Lets the main loop run until `done`, or gives up after a while.
  template <class Done>
  static bool runUntil(Done done) {
    const gint64 deadline = g_get_monotonic_time() + 20 * G_USEC_PER_SEC;
    // A wake-up now and then, so that a wait for what never comes ends at
    // the deadline rather than in an iteration with nothing due.
    const guint tick = g_timeout_add(50, +[](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    while (!done() && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, TRUE);
    g_source_remove(tick);
    return done();
  }

  std::string looking() const {
    const auto file = home.container() / "looking.json";
    return std::filesystem::exists(file) ? TempHome::read(file) : "";
  }


  TempHome home;
  GObject* provider = nullptr;

 private:
  static std::map<std::string, GObject*>& files() {
    static std::map<std::string, GObject*> made;
    return made;
  }
  std::vector<GtkWidget*> tokens_;
  std::vector<GList*> menus_;
};

/// The menu items as text: "title" or "title (off)", submenus in braces,
/// separators "---".
template <class Api>
std::string describe(GList* items) {
  std::string out;
  for (GList* item = items; item; item = item->next) {
    char* label = nullptr;
    gboolean sensitive = TRUE;
    typename Api::Menu* submenu = nullptr;
    g_object_get(item->data, "label", &label, "sensitive", &sensitive, "menu", &submenu, nullptr);
    if (!out.empty()) out += "; ";
    out += label ? label : "---";
    if (!sensitive) out += " (off)";
    if (submenu) {
      GList* children = Api::menuItems(submenu);
      out += " {" + describe<Api>(children) + "}";
      Api::itemListFree(children);
      g_object_unref(submenu);
    }
    g_free(label);
  }
  return out;
}

/// Every item of a menu, depth first, with `visit(item, submenu)`.
template <class Api, class Visit>
void forEachItem(GList* items, Visit visit) {
  for (GList* item = items; item; item = item->next) {
    typename Api::Menu* submenu = nullptr;
    g_object_get(item->data, "menu", &submenu, nullptr);
    visit(G_OBJECT(item->data), submenu != nullptr);
    if (submenu) {
      GList* children = Api::menuItems(submenu);
      forEachItem<Api>(children, visit);
      Api::itemListFree(children);
      g_object_unref(submenu);
    }
  }
}

/// The item reached by following labels down the submenus.
template <class Api>
GObject* find(GList* items, std::vector<std::string> path) {
  GObject* found = nullptr;
  for (GList* item = items; item && !found; item = item->next) {
    char* label = nullptr;
    typename Api::Menu* submenu = nullptr;
    g_object_get(item->data, "label", &label, "menu", &submenu, nullptr);
    if (label && path.front() == label) {
      if (path.size() == 1) {
        found = G_OBJECT(item->data);
      } else if (submenu) {
        GList* children = Api::menuItems(submenu);
        found = find<Api>(children, {path.begin() + 1, path.end()});
        Api::itemListFree(children);  // the menu keeps its items
      }
    }
    if (submenu) g_object_unref(submenu);
    g_free(label);
  }
  return found;
}

/// GTK and the log writer, once for the test program.
inline int runTests(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  g_log_set_writer_func(keepLine, nullptr, nullptr);
  // Settings the tests change stay in the process.
  ::setenv("GSETTINGS_BACKEND", "memory", 1);
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "no X server to draw on (ctest runs the tests under xvfb-run)\n");
    return 1;
  }
  return RUN_ALL_TESTS();
}

}  // namespace ov::testing
