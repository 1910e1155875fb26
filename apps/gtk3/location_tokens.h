// Which folders a GTK 3 file manager shows.  Nemo and Caja ask each
// location-widget provider for a widget whenever a tab or pane (a slot)
// shows a new location, pack it above the view, and remove it, so destroy
// it, when the slot leaves that location or closes.  An invisible widget
// per slot therefore stands for one view showing one folder.
#pragma once

#include <gtk/gtk.h>

#include <optional>

#include "host/folder_views.h"
#include "platform/file_url.h"

namespace ov::gtk3 {

/// How a file manager names the desktop, which it draws as a location of
/// its own, and where it keeps the setting that makes the desktop show the
/// home folder.
struct Desktop {
  const char* scheme;       // "x-nemo-desktop"
  const char* preferences;  // the settings schema with "desktop-is-home-dir"
};

/// The local folder a slot shows at `uri`, as a folder URL: a file: URI's
/// folder, or the folder the desktop shows; nothing for other locations
/// (trash, search, network).
std::optional<platform::FileUrl> shownFolder(const char* uri, const Desktop& desktop);

/// A widget, never shown, that stands for a view of `folder` in `views`
/// until it is destroyed.  The file manager owns it once it packs it.
GtkWidget* locationToken(host::FolderViews& views, const platform::FileUrl& folder);

}  // namespace ov::gtk3
