#include "host/revisits.h"

#include <string>

#include "state/ov.h"

namespace ov::host {

struct Revisits::Listing {
  Revisits* owner;  // to be used only while `cancellable` is not cancelled
  platform::FileUrl folder;
  GCancellable* cancellable;
  ~Listing() { g_object_unref(cancellable); }
};

namespace {
constexpr int kBatch = 200;
}  // namespace

Revisits::Revisits(std::function<void(const platform::FileUrl&)> askAgain)
    : askAgain_(std::move(askAgain)), cancellable_(g_cancellable_new()) {}

Revisits::~Revisits() {
  // Listings under way end with their callbacks finding the cancellation.
  g_cancellable_cancel(cancellable_);
  g_object_unref(cancellable_);
}

void Revisits::shown(const platform::FileUrl& folder) {
  if (seen_.insert(folder).second) return;  // the first time, the file manager asks anyway
  GFile* file = g_file_new_for_path(folder.path().c_str());
  g_file_enumerate_children_async(file, G_FILE_ATTRIBUTE_STANDARD_NAME,
                                  G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, G_PRIORITY_LOW,
                                  cancellable_, &Revisits::onEnumerated,
                                  new Listing{this, folder, G_CANCELLABLE(g_object_ref(cancellable_))});
  g_object_unref(file);
}

void Revisits::onEnumerated(GObject* file, GAsyncResult* result, gpointer data) {
  auto* listing = static_cast<Listing*>(data);
  GFileEnumerator* enumerator = g_file_enumerate_children_finish(G_FILE(file), result, nullptr);
  if (!enumerator || g_cancellable_is_cancelled(listing->cancellable)) {
    // Gone, unreadable, or the module is going.
    if (enumerator) g_object_unref(enumerator);
    delete listing;
    return;
  }
  g_file_enumerator_next_files_async(enumerator, kBatch, G_PRIORITY_LOW, listing->cancellable,
                                     &Revisits::onBatch, listing);
}

void Revisits::onBatch(GObject* source, GAsyncResult* result, gpointer data) {
  auto* listing = static_cast<Listing*>(data);
  auto* enumerator = G_FILE_ENUMERATOR(source);
  GList* infos = g_file_enumerator_next_files_finish(enumerator, result, nullptr);
  if (!infos || g_cancellable_is_cancelled(listing->cancellable)) {
    // The end, an error, or the module is going.
    g_list_free_full(infos, g_object_unref);
    g_object_unref(enumerator);
    delete listing;
    return;
  }
  for (GList* item = infos; item; item = item->next) {
    const char* name = g_file_info_get_name(G_FILE_INFO(item->data));
    auto url = platform::FileUrl::fromPath(listing->folder.path() + "/" + name);
    // Only audio files carry the emblem.
    if (OV::isAudio(url)) listing->owner->askAgain_(url);
  }
  g_list_free_full(infos, g_object_unref);
  g_file_enumerator_next_files_async(enumerator, kBatch, G_PRIORITY_LOW, listing->cancellable,
                                     &Revisits::onBatch, listing);
}

}  // namespace ov::host
