// orvalune-nautilus: the extension inside GNOME Files (Nautilus 43).  Each
// of Nautilus's calls only converts its arguments and hands them to the
// extension, made at the first call: badges through the information
// provider, menus through the menu provider, folders shown through
// Nautilus's own D-Bus object.  The extension object decides everything.
#include <glib-object.h>
#include <gmodule.h>
extern "C" {
#include <nautilus-extension.h>
}

#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "host/debug_lines.h"
#include "host/extension.h"
#include "host/menu_budget.h"
#include "nautilus/nautilus_menu.h"
#include "nautilus/shown_folders.h"

namespace {

using ov::platform::FileUrl;

GType providerType = 0;

// Nautilus answers at once, inside this call, by asking the extension for
// the item's information again; an item it does not hold asks when met.
void askAgain(const FileUrl& url) {
  NautilusFileInfo* info = nautilus_file_info_lookup_for_uri(url.text().c_str());
  if (!info) return;
  if (ov::host::debugLines()) g_debug("badge: asking again for %s", url.text().c_str());
  nautilus_file_info_invalidate_extension_info(info);
  g_object_unref(info);
}

// The folders shown are those of every window's tabs, all told at once:
// one view for all of them.
std::shared_ptr<void> watchWindows(ov::host::Extension& extension) {
  static constexpr char kWindows = 0;
  return std::make_shared<ov::apps::ShownFolders>(
      [&folders = extension.folders()](std::set<FileUrl> shown) {
        folders.show(&kWindows, std::move(shown));
      });
}

ov::host::FileManager nautilus() {
  // Resources lie where the module was installed; beside the running
  // program is Nautilus's.
  // Turns that ask again a frame apart, as in the GTK 3 file managers:
  // Nautilus redraws what one turn changed before the next changes more.
  return {.askAgain = askAgain,
          .resources = ORVALUNE_RESOURCES_FOLDER,
          .badgeEmblem = "emblem-orvalune",
          .watch = watchWindows,
          .askGap = 16};
}

ov::host::Extension& extension() { return ov::host::Extension::get(nautilus); }

// The location of an item Nautilus shows, when it is a local one; folders
// as folder URLs, which Nautilus's own URIs never are.
std::optional<FileUrl> location(NautilusFileInfo* file) {
  char* uri = nautilus_file_info_get_uri(file);
  auto url = uri ? FileUrl::parse(uri) : std::nullopt;
  g_free(uri);
  if (url && !url->isDirectory() && nautilus_file_info_is_directory(file)) {
    return FileUrl::fromPath(url->path(), true);
  }
  return url;
}

NautilusOperationResult updateFileInfo(NautilusInfoProvider* provider, NautilusFileInfo* file,
                                       GClosure* complete, NautilusOperationHandle** handle) {
  auto url = location(file);
  if (!url) return NAUTILUS_OPERATION_COMPLETE;
  // Held until the answer is drawn and Nautilus told, however late.
  std::shared_ptr<NautilusFileInfo> item(NAUTILUS_FILE_INFO(g_object_ref(file)), g_object_unref);
  std::shared_ptr<GClosure> closure(g_closure_ref(complete), g_closure_unref);
  auto* pending = extension().requestBadge(
      *url,
      [item](const std::optional<std::string>& emblem) {
        if (emblem) nautilus_file_info_add_emblem(item.get(), emblem->c_str());
      },
      [provider, closure](ov::host::PendingBadge* handle) {
        nautilus_info_provider_update_complete_invoke(
            closure.get(), provider, reinterpret_cast<NautilusOperationHandle*>(handle),
            NAUTILUS_OPERATION_COMPLETE);
      });
  if (!pending) return NAUTILUS_OPERATION_COMPLETE;
  *handle = reinterpret_cast<NautilusOperationHandle*>(pending);
  return NAUTILUS_OPERATION_IN_PROGRESS;
}

void cancelUpdate(NautilusInfoProvider*, NautilusOperationHandle* handle) {
  reinterpret_cast<ov::host::PendingBadge*>(handle)->cancel();
}

void chosen(const ov::host::Choice& choice) { extension().choose(choice); }

GList* getFileItems(NautilusMenuProvider*, GList* files) {
  auto selection = std::make_shared<std::vector<FileUrl>>();
  for (GList* file = files; file; file = file->next) {
    if (auto url = location(NAUTILUS_FILE_INFO(file->data))) selection->push_back(std::move(*url));
  }
  return ov::apps::menuItems(
      extension().menu(0, std::move(selection), ov::host::kMenuBudget), chosen);
}

// The folder's own menu, the kind other than the selection's.
GList* getBackgroundItems(NautilusMenuProvider*, NautilusFileInfo*) {
  return ov::apps::menuItems(extension().menu(1, nullptr, ov::host::kMenuBudget), chosen);
}

void initInfoProvider(gpointer iface, gpointer) {
  auto* info = static_cast<NautilusInfoProviderInterface*>(iface);
  info->update_file_info = updateFileInfo;
  info->cancel_update = cancelUpdate;
}

void initMenuProvider(gpointer iface, gpointer) {
  auto* menu = static_cast<NautilusMenuProviderInterface*>(iface);
  menu->get_file_items = getFileItems;
  menu->get_background_items = getBackgroundItems;
}

}  // namespace

extern "C" {

G_MODULE_EXPORT void nautilus_module_initialize(GTypeModule* module) {
  static const GTypeInfo info = {sizeof(GObjectClass), nullptr, nullptr, nullptr, nullptr, nullptr,
                                 sizeof(GObject),      0,       nullptr, nullptr};
  providerType = g_type_module_register_type(module, G_TYPE_OBJECT, "OrvaluneFinderProvider", &info,
                                             GTypeFlags(0));
  static const GInterfaceInfo infoProvider = {initInfoProvider, nullptr, nullptr};
  g_type_module_add_interface(module, providerType, NAUTILUS_TYPE_INFO_PROVIDER, &infoProvider);
  static const GInterfaceInfo menuProvider = {initMenuProvider, nullptr, nullptr};
  g_type_module_add_interface(module, providerType, NAUTILUS_TYPE_MENU_PROVIDER, &menuProvider);
}

G_MODULE_EXPORT void nautilus_module_shutdown(void) {}

G_MODULE_EXPORT void nautilus_module_list_types(const GType** types, int* count) {
  *types = &providerType;
  *count = 1;
}

}  // extern "C"
