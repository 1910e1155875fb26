// The Nemo module as Nemo loads it: what it does as Caja's does
// (gtk3/module_tests.h), and the name and description of Nemo's plugin
// dialog.
#include <libnemo-extension/nemo-file-info.h>
#include <libnemo-extension/nemo-info-provider.h>
#include <libnemo-extension/nemo-location-widget-provider.h>
#include <libnemo-extension/nemo-menu-provider.h>
#include <libnemo-extension/nemo-menu.h>
#include <libnemo-extension/nemo-name-and-desc-provider.h>

#include "gtk3/module_tests.h"

// Nemo sets it to find the file it holds for a location; not in its headers.
extern "C" {
extern NemoFileInfo* (*nemo_file_info_getter)(GFile* location, gboolean create);
}

namespace ov::testing {
namespace {

struct Nemo {
  static constexpr const char* name = "nemo";
  static constexpr const char* module = ORVALUNE_MODULE;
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

INSTANTIATE_TYPED_TEST_SUITE_P(Nemo, Gtk3Module, Nemo);

using NemoModule = Gtk3ModuleTest<Nemo>;

// Nemo's plugin dialog lists each extension's "NAME:::DESCRIPTION" as
// markup: one name, one description, nothing that reads as markup.
TEST_F(NemoModule, TellsThePluginDialogItsNameAndDescription) {
  provider = loadProvider<Nemo>();
  ASSERT_TRUE(provider);
  ASSERT_TRUE(NEMO_IS_NAME_AND_DESC_PROVIDER(provider));
  GList* list = nemo_name_and_desc_provider_get_name_and_desc(NEMO_NAME_AND_DESC_PROVIDER(provider));
  ASSERT_EQ(g_list_length(list), 1u);
  const std::string text = static_cast<const char*>(list->data);
  EXPECT_TRUE(text.starts_with("orvalune:::")) << text;
  EXPECT_EQ(text.find(":::", 11), std::string::npos) << text;
  EXPECT_GT(text.size(), std::string("orvalune:::").size());
  EXPECT_EQ(text.find_first_of("<>&"), std::string::npos) << text;
  g_list_free_full(list, g_free);  // the caller's, whole
}

}  // namespace
}  // namespace ov::testing

int main(int argc, char** argv) { return ov::testing::runTests(argc, argv); }
