// orvalune-nemo: the extension inside Nemo (Cinnamon's file manager), the
// GTK 3 module over Nemo's names.  Nemo draws separators, also inside
// submenus, and its plugin dialog shows a name and a description.
#include <libnemo-extension/nemo-file-info.h>
#include <libnemo-extension/nemo-info-provider.h>
#include <libnemo-extension/nemo-location-widget-provider.h>
#include <libnemo-extension/nemo-menu-provider.h>
#include <libnemo-extension/nemo-menu.h>
#include <libnemo-extension/nemo-name-and-desc-provider.h>

#include "gtk3/gtk3_module.h"

namespace {

struct Nemo {
  using FileInfo = NemoFileInfo;
  using MenuItem = NemoMenuItem;
  using Menu = NemoMenu;
  using OperationHandle = NemoOperationHandle;
  using OperationResult = NemoOperationResult;
  using InfoProvider = NemoInfoProvider;
  using InfoIface = NemoInfoProviderInterface;
  using MenuProvider = NemoMenuProvider;
  using MenuIface = NemoMenuProviderInterface;
  using LocationProvider = NemoLocationWidgetProvider;
  using LocationIface = NemoLocationWidgetProviderInterface;

  static constexpr OperationResult complete = NEMO_OPERATION_COMPLETE;
  static constexpr OperationResult inProgress = NEMO_OPERATION_IN_PROGRESS;
  // It asks about only the first items of a folder as it lists them
  // (`deferred-attribute-preload-limit`), the others once in sight.
  static constexpr bool asksOnlySome = true;
  // The desktop is drawn by nemo-desktop, a process of its own.
  static constexpr ov::gtk3::Desktop desktop{"x-nemo-desktop", "org.nemo.preferences"};

  static GType infoProviderType() { return NEMO_TYPE_INFO_PROVIDER; }
  static GType menuProviderType() { return NEMO_TYPE_MENU_PROVIDER; }
  static GType locationProviderType() { return NEMO_TYPE_LOCATION_WIDGET_PROVIDER; }

  static constexpr auto getUri = nemo_file_info_get_uri;
  static constexpr auto isDirectory = nemo_file_info_is_directory;
  static constexpr auto addEmblem = nemo_file_info_add_emblem;
  static constexpr auto lookupForUri = nemo_file_info_lookup_for_uri;
  static constexpr auto invalidate = nemo_file_info_invalidate_extension_info;
  static constexpr auto isGone = nemo_file_info_is_gone;
  static constexpr auto updateComplete = nemo_info_provider_update_complete_invoke;
  static constexpr auto itemNew = nemo_menu_item_new;
  static constexpr auto menuNew = nemo_menu_new;
  static constexpr auto append = nemo_menu_append_item;
  static constexpr auto setSubmenu = nemo_menu_item_set_submenu;
  static constexpr auto separator = nemo_menu_item_new_separator;

  // What Nemo's plugin dialog shows of the extension: "NAME:::DESCRIPTION",
  // the caller's to free.
  static GList* nameAndDescription(NemoNameAndDescProvider*) {
    return g_list_append(nullptr, g_strdup("orvalune:::Badges the audio files that are on "
                                           "orvalune and adds a menu to upload them"));
  }
  static void initNameAndDescription(gpointer iface, gpointer) {
    static_cast<NemoNameAndDescProviderInterface*>(iface)->get_name_and_desc = nameAndDescription;
  }
  static void addInterfaces(GTypeModule* module, GType type) {
    static const GInterfaceInfo info = {initNameAndDescription, nullptr, nullptr};
    g_type_module_add_interface(module, type, NEMO_TYPE_NAME_AND_DESC_PROVIDER, &info);
  }
};

using Module = ov::gtk3::Module<Nemo>;

}  // namespace

extern "C" {

G_MODULE_EXPORT void nemo_module_initialize(GTypeModule* module) { Module::initialize(module); }

// Nemo loads a module the user disabled, and unloads it again at once: the
// module stays mapped (it is linked so), and it made nothing yet.
G_MODULE_EXPORT void nemo_module_shutdown(void) {}

G_MODULE_EXPORT void nemo_module_list_types(const GType** types, int* count) {
  Module::listTypes(types, count);
}

}  // extern "C"
