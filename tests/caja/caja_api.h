// How Caja calls a module, for its tests and benchmarks
// (gtk3/module_loader.h); ORVALUNE_CAJA_MODULE is the module's file.
#pragma once

#include <libcaja-extension/caja-file-info.h>
#include <libcaja-extension/caja-info-provider.h>
#include <libcaja-extension/caja-location-widget-provider.h>
#include <libcaja-extension/caja-menu-provider.h>
#include <libcaja-extension/caja-menu.h>

#include <string>

// Caja sets it to find the file it holds for a location; not in its headers.
extern "C" {
extern CajaFileInfo* (*caja_file_info_getter)(GFile* location, gboolean create);
}

namespace ov::testing {

struct Caja {
  static constexpr const char* name = "caja";
  static constexpr const char* module = ORVALUNE_CAJA_MODULE;
  static constexpr const char* desktopScheme = "x-caja-desktop";
  static constexpr const char* preferences = "org.mate.caja.preferences";
  using FileInfo = CajaFileInfo;
  using FileInfoIface = CajaFileInfoIface;
  using Menu = CajaMenu;
  using OperationHandle = CajaOperationHandle;
  using OperationResult = CajaOperationResult;
  using InfoProvider = CajaInfoProvider;
  using MenuProvider = CajaMenuProvider;
  using LocationProvider = CajaLocationWidgetProvider;
  static constexpr OperationResult complete = CAJA_OPERATION_COMPLETE;
  static constexpr OperationResult inProgress = CAJA_OPERATION_IN_PROGRESS;

  static GType fileInfoType() { return CAJA_TYPE_FILE_INFO; }
  static constexpr auto updateFileInfo = caja_info_provider_update_file_info;
  static constexpr auto fileItems = caja_menu_provider_get_file_items;
  static constexpr auto backgroundItems = caja_menu_provider_get_background_items;
  static constexpr auto widget = caja_location_widget_provider_get_widget;
  static constexpr auto menuItems = caja_menu_get_items;
  static constexpr auto itemListFree = caja_menu_item_list_free;
  static void activate(GObject* item) { caja_menu_item_activate(CAJA_MENU_ITEM(item)); }
  static auto& getter() { return caja_file_info_getter; }
  // Caja's interface has no separators: they are left out.
  static std::string shown(std::string items) {
    for (std::size_t at; (at = items.find("; ---")) != std::string::npos;) items.erase(at, 5);
    return items;
  }
};

}  // namespace ov::testing
