// Which folders GNOME Files shows.  Its extension interface has no call for
// a folder shown or no longer shown; its own D-Bus object
// org.freedesktop.FileManager1 holds the locations of every window's tabs in
// the property OpenWindowsWithLocations and announces each change of it.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/file_url.h"

namespace ov::apps {

class ShownFolders {
 public:
  /// Reads the property once and then follows its changes, calling
  /// `changed` on the main loop with the local folders shown each time.
  explicit ShownFolders(std::function<void(std::set<platform::FileUrl>)> changed);
  ~ShownFolders();
  ShownFolders(const ShownFolders&) = delete;
  ShownFolders& operator=(const ShownFolders&) = delete;

 private:
  static void onPropertiesChanged(GDBusConnection*, const char*, const char*, const char*,
                                  const char*, GVariant* parameters, gpointer self);
  static void onRead(GObject* bus, GAsyncResult* result, gpointer self);
  static void onWindowRemoved(GObject* application, GObject* window, gpointer self);
  void read();
  void update(GVariant* windows);
  void follow();

  std::function<void(std::set<platform::FileUrl>)> changed_;
  GDBusConnection* bus_ = nullptr;
  GCancellable* cancellable_ = nullptr;
  unsigned subscription_ = 0;
  GObject* application_ = nullptr;
  unsigned long removed_ = 0;
  // The locations of each window's tabs, by the window's object path.
  std::map<std::string, std::vector<std::string>> windows_;
};

}  // namespace ov::apps
