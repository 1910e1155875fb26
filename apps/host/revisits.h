// Emblems of a folder shown again.  A file manager keeps what it learnt of
// a folder's files while the folder is not shown and asks extensions
// nothing when it comes back (GNOME Files on Back, or a tab reopened): an
// emblem given or taken by a save meanwhile would stay unseen.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <set>

#include "platform/file_url.h"

namespace ov::host {

class Revisits {
 public:
  /// `askAgain` makes the file manager ask again for one item's
  /// information.
  explicit Revisits(std::function<void(const platform::FileUrl&)> askAgain);
  ~Revisits();
  Revisits(const Revisits&) = delete;
  Revisits& operator=(const Revisits&) = delete;

  /// A folder is shown.  When it was shown before, its audio files are
  /// listed off the main loop (GIO's own threads) and asked for again, a
  /// batch at a time.
  void shown(const platform::FileUrl& folder);

 private:
  struct Listing;
  static void onEnumerated(GObject* file, GAsyncResult* result, gpointer listing);
  static void onBatch(GObject* enumerator, GAsyncResult* result, gpointer listing);

  std::function<void(const platform::FileUrl&)> askAgain_;
  std::set<platform::FileUrl> seen_;
  GCancellable* cancellable_;
};

}  // namespace ov::host
