#include "gtk3/location_tokens.h"

#include <string>

namespace ov::gtk3 {
namespace {

// The folder the desktop shows: the home folder when the file manager is
// set so, else the user's desktop folder.
std::optional<std::string> desktopFolder(const char* preferences) {
  bool home = false;
  // Read only where the schema is installed: GSettings aborts on a schema
  // it does not know.
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  GSettingsSchema* schema =
      source ? g_settings_schema_source_lookup(source, preferences, TRUE) : nullptr;
  if (schema) {
    if (g_settings_schema_has_key(schema, "desktop-is-home-dir")) {
      GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
      home = g_settings_get_boolean(settings, "desktop-is-home-dir");
      g_object_unref(settings);
    }
    g_settings_schema_unref(schema);
  }
  const char* folder = home ? g_get_home_dir() : g_get_user_special_dir(G_USER_DIRECTORY_DESKTOP);
  if (!folder) return std::nullopt;
  return std::string(folder);
}

void onDestroy(GtkWidget* token, gpointer views) {
  static_cast<host::FolderViews*>(views)->close(token);
}

}  // namespace

std::optional<platform::FileUrl> shownFolder(const char* uri, const Desktop& desktop) {
  if (!uri) return std::nullopt;
  std::optional<std::string> path;
  if (auto url = platform::FileUrl::parse(uri)) {
    path = url->path();
  } else {
    char* scheme = g_uri_parse_scheme(uri);
    if (scheme && g_ascii_strcasecmp(scheme, desktop.scheme) == 0) {
      path = desktopFolder(desktop.preferences);
    }
    g_free(scheme);
  }
  if (!path) return std::nullopt;
  // File managers name folders without the trailing "/" of a folder URL.
  return platform::FileUrl::fromPath(*path, true).standardized();
}

GtkWidget* locationToken(host::FolderViews& views, const platform::FileUrl& folder) {
  GtkWidget* token = gtk_label_new(nullptr);
  // A slot that shows all its widgets leaves this one out.
  gtk_widget_set_no_show_all(token, TRUE);
  views.show(token, {folder});
  g_signal_connect(token, "destroy", G_CALLBACK(onDestroy), &views);
  return token;
}

}  // namespace ov::gtk3
