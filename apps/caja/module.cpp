// orvalune-caja: the extension inside Caja (MATE's file manager), the GTK 3
// module over Caja's names.  Caja's menus have no separators, and Caja
// frames the widgets above a view, so the frame around the invisible one
// that stands for a shown folder is hidden again.
#include <libcaja-extension/caja-file-info.h>
#include <libcaja-extension/caja-info-provider.h>
#include <libcaja-extension/caja-location-widget-provider.h>
#include <libcaja-extension/caja-menu-provider.h>
#include <libcaja-extension/caja-menu.h>

#include "gtk3/gtk3_module.h"

namespace {

// Caja shows a slot's box of location widgets in an etched frame as soon as
// one is added, visible or not: an empty strip above every view.  The frame
// goes again when nothing in the box shows, after Caja shows it and before
// the window is drawn.
gboolean hideEmptyFrame(gpointer token) {
  GtkWidget* box = gtk_widget_get_parent(GTK_WIDGET(token));
  GtkWidget* frame = box ? gtk_widget_get_ancestor(box, GTK_TYPE_FRAME) : nullptr;
  if (!frame) return G_SOURCE_REMOVE;
  GList* children = gtk_container_get_children(GTK_CONTAINER(box));
  bool shown = false;
  for (GList* child = children; child && !shown; child = child->next) {
    shown = gtk_widget_get_visible(GTK_WIDGET(child->data));
  }
  g_list_free(children);
  if (!shown) gtk_widget_hide(frame);
  return G_SOURCE_REMOVE;
}

void onPacked(GtkWidget* token, GtkWidget*, gpointer) {
  if (!gtk_widget_get_parent(token)) return;
  g_idle_add_full(G_PRIORITY_HIGH_IDLE, hideEmptyFrame, g_object_ref(token), g_object_unref);
}

struct Caja {
  using FileInfo = CajaFileInfo;
  using MenuItem = CajaMenuItem;
  using Menu = CajaMenu;
  using OperationHandle = CajaOperationHandle;
  using OperationResult = CajaOperationResult;
  using InfoProvider = CajaInfoProvider;
  using InfoIface = CajaInfoProviderIface;
  using MenuProvider = CajaMenuProvider;
  using MenuIface = CajaMenuProviderIface;
  using LocationProvider = CajaLocationWidgetProvider;
  using LocationIface = CajaLocationWidgetProviderIface;

  static constexpr OperationResult complete = CAJA_OPERATION_COMPLETE;
  static constexpr OperationResult inProgress = CAJA_OPERATION_IN_PROGRESS;
  // Caja draws the desktop in its own process, unless started without it.
  static constexpr ov::gtk3::Desktop desktop{"x-caja-desktop", "org.mate.caja.preferences"};

  static GType infoProviderType() { return CAJA_TYPE_INFO_PROVIDER; }
  static GType menuProviderType() { return CAJA_TYPE_MENU_PROVIDER; }
  static GType locationProviderType() { return CAJA_TYPE_LOCATION_WIDGET_PROVIDER; }

  static constexpr auto getUri = caja_file_info_get_uri;
  static constexpr auto isDirectory = caja_file_info_is_directory;
  static constexpr auto addEmblem = caja_file_info_add_emblem;
  static constexpr auto lookupForUri = caja_file_info_lookup_for_uri;
  static constexpr auto invalidate = caja_file_info_invalidate_extension_info;
  static constexpr auto updateComplete = caja_info_provider_update_complete_invoke;
  static constexpr auto itemNew = caja_menu_item_new;
  static constexpr auto menuNew = caja_menu_new;
  static constexpr auto append = caja_menu_append_item;
  static constexpr auto setSubmenu = caja_menu_item_set_submenu;

  static void tokenMade(GtkWidget* token) {
    g_signal_connect(token, "parent-set", G_CALLBACK(onPacked), nullptr);
  }
};

using Module = ov::gtk3::Module<Caja>;

}  // namespace

extern "C" {

G_MODULE_EXPORT void caja_module_initialize(GTypeModule* module) { Module::initialize(module); }

// Caja never unloads a module; one the user disabled is loaded and never
// called, so it makes nothing.
G_MODULE_EXPORT void caja_module_shutdown(void) {}

G_MODULE_EXPORT void caja_module_list_types(const GType** types, int* count) {
  Module::listTypes(types, count);
}

}  // extern "C"
