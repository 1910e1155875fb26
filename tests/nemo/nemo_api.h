// How Nemo calls a module, for its tests and benchmarks
// (gtk3/module_loader.h); ORVALUNE_NEMO_MODULE is the module's file.
#pragma once

#include <libnemo-extension/nemo-file-info.h>
#include <libnemo-extension/nemo-info-provider.h>
#include <libnemo-extension/nemo-location-widget-provider.h>
#include <libnemo-extension/nemo-menu-provider.h>
#include <libnemo-extension/nemo-menu.h>
#include <libnemo-extension/nemo-name-and-desc-provider.h>

#include <string>

// Nemo sets it to find the file it holds for a location; not in its headers.
extern "C" {
extern NemoFileInfo* (*nemo_file_info_getter)(GFile* location, gboolean create);
}

namespace ov::testing {

struct Nemo {
  static constexpr const char* name = "nemo";
  static constexpr const char* module = ORVALUNE_NEMO_MODULE;
  static constexpr const char* desktopScheme = "x-nemo-desktop";
  static constexpr const char* preferences = "org.nemo.preferences";
  using FileInfo = NemoFileInfo;
  using FileInfoIface = NemoFileInfoInterface;
  using Menu = NemoMenu;
  using OperationHandle = NemoOperationHandle;
  using OperationResult = NemoOperationResult;
  using InfoProvider = NemoInfoProvider;
  using MenuProvider = NemoMenuProvider;
  using LocationProvider = NemoLocationWidgetProvider;
  static constexpr OperationResult complete = NEMO_OPERATION_COMPLETE;
  static constexpr OperationResult inProgress = NEMO_OPERATION_IN_PROGRESS;

  static GType fileInfoType() { return NEMO_TYPE_FILE_INFO; }
  static constexpr auto updateFileInfo = nemo_info_provider_update_file_info;
  static constexpr auto fileItems = nemo_menu_provider_get_file_items;
  static constexpr auto backgroundItems = nemo_menu_provider_get_background_items;
  static constexpr auto widget = nemo_location_widget_provider_get_widget;
  static constexpr auto menuItems = nemo_menu_get_items;
  static constexpr auto itemListFree = nemo_menu_item_list_free;
  static void activate(GObject* item) { nemo_menu_item_activate(NEMO_MENU_ITEM(item)); }
  static auto& getter() { return nemo_file_info_getter; }
  // Nemo draws separators, also inside submenus.
  static std::string shown(std::string items) { return items; }
};

}  // namespace ov::testing
