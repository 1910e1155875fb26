#include "nautilus/shown_folders.h"

#include <gtk/gtk.h>

#include "host/open_locations.h"

namespace ov::apps {
namespace {

constexpr const char* kPath = "/org/freedesktop/FileManager1";
constexpr const char* kInterface = "org.freedesktop.FileManager1";
constexpr const char* kProperty = "OpenWindowsWithLocations";

}  // namespace

ShownFolders::ShownFolders(std::function<void(std::set<platform::FileUrl>)> changed)
    : changed_(std::move(changed)) {
  bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus_) return;
  // The object is this process's own: only its changes count, whoever else
  // on the bus claims to speak for a file manager.
  const char* self = g_dbus_connection_get_unique_name(bus_);
  subscription_ = g_dbus_connection_signal_subscribe(
      bus_, self, "org.freedesktop.DBus.Properties", "PropertiesChanged", kPath, kInterface,
      G_DBUS_SIGNAL_FLAGS_NONE, &ShownFolders::onPropertiesChanged, this, nullptr);
  cancellable_ = g_cancellable_new();
  // Nautilus leaves a closed window in the property until another window
  // opens or moves: the windows themselves say when one goes.
  if (GApplication* application = g_application_get_default(); GTK_IS_APPLICATION(application)) {
    application_ = G_OBJECT(g_object_ref(application));
    removed_ = g_signal_connect(application_, "window-removed",
                                G_CALLBACK(&ShownFolders::onWindowRemoved), this);
  }
  read();
}

ShownFolders::~ShownFolders() {
  if (removed_) g_signal_handler_disconnect(application_, removed_);
  if (application_) g_object_unref(application_);
  if (cancellable_) {
    g_cancellable_cancel(cancellable_);
    g_object_unref(cancellable_);
  }
  if (subscription_) g_dbus_connection_signal_unsubscribe(bus_, subscription_);
  if (bus_) g_object_unref(bus_);
}

// Asks without waiting: the answer comes from this very process's main
// loop, which a blocking call would hold up.
void ShownFolders::read() {
  g_dbus_connection_call(bus_, g_dbus_connection_get_unique_name(bus_), kPath,
                         "org.freedesktop.DBus.Properties", "Get",
                         g_variant_new("(ss)", kInterface, kProperty), G_VARIANT_TYPE("(v)"),
                         G_DBUS_CALL_FLAGS_NONE, -1, cancellable_, &ShownFolders::onRead, this);
}

void ShownFolders::onRead(GObject* bus, GAsyncResult* result, gpointer self) {
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr);
  // Cancelled only when the watcher is gone: `self` is then not to be used.
  if (!reply) return;
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  static_cast<ShownFolders*>(self)->update(value);
  g_variant_unref(value);
  g_variant_unref(reply);
}

void ShownFolders::onPropertiesChanged(GDBusConnection*, const char*, const char*, const char*,
                                       const char*, GVariant* parameters, gpointer data) {
  auto& self = *static_cast<ShownFolders*>(data);
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv}as)"))) return;
  GVariant* changes = g_variant_get_child_value(parameters, 1);
  GVariant* value = g_variant_lookup_value(changes, kProperty, nullptr);
  if (value) {
    self.update(value);
    g_variant_unref(value);
  } else {
    // Announced without its value: read it.
    const char** invalidated = nullptr;
    g_variant_get_child(parameters, 2, "^a&s", &invalidated);
    for (const char** name = invalidated; name && *name; ++name) {
      if (g_strcmp0(*name, kProperty) == 0) {
        self.read();
        break;
      }
    }
    g_free(invalidated);
  }
  g_variant_unref(changes);
}

void ShownFolders::update(GVariant* windows) {
  if (!g_variant_is_of_type(windows, G_VARIANT_TYPE("a{sas}"))) return;
  windows_.clear();
  GVariantIter iter;
  g_variant_iter_init(&iter, windows);
  const char* window = nullptr;
  GVariant* tabs = nullptr;
  while (g_variant_iter_loop(&iter, "{&s@as}", &window, &tabs)) {
    gsize count = 0;
    const char** uris = g_variant_get_strv(tabs, &count);
    windows_[window].assign(uris, uris + count);
    g_free(uris);
  }
  follow();
}

void ShownFolders::onWindowRemoved(GObject* application, GObject* window, gpointer data) {
  if (!GTK_IS_APPLICATION_WINDOW(window)) return;
  auto& self = *static_cast<ShownFolders*>(data);
  // The window's object path, as the property names it.
  const char* base = g_application_get_dbus_object_path(G_APPLICATION(application));
  if (!base) return;
  const std::string path =
      std::string(base) + "/window/" +
      std::to_string(gtk_application_window_get_id(GTK_APPLICATION_WINDOW(window)));
  if (self.windows_.erase(path)) self.follow();
}

void ShownFolders::follow() {
  std::vector<std::string> locations;
  for (const auto& [window, tabs] : windows_) {
    locations.insert(locations.end(), tabs.begin(), tabs.end());
  }
  changed_(host::shownFolders(locations));
}

}  // namespace ov::apps
