// The Caja module as Caja loads it: what it does as Nemo's does
// (gtk3/module_tests.h), the frame it hides, and the key file that names it
// in Caja's list of extensions.
#include <libcaja-extension/caja-file-info.h>
#include <libcaja-extension/caja-info-provider.h>
#include <libcaja-extension/caja-location-widget-provider.h>
#include <libcaja-extension/caja-menu-provider.h>
#include <libcaja-extension/caja-menu.h>

#include "gtk3/module_tests.h"

// Caja sets it to find the file it holds for a location; not in its headers.
extern "C" {
extern CajaFileInfo* (*caja_file_info_getter)(GFile* location, gboolean create);
}

namespace ov::testing {
namespace {

struct Caja {
  static constexpr const char* name = "caja";
  static constexpr const char* module = ORVALUNE_MODULE;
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

INSTANTIATE_TYPED_TEST_SUITE_P(Caja, Gtk3Module, Caja);

using CajaModule = Gtk3ModuleTest<Caja>;

// Caja packs a slot's location widgets into a box in an etched frame,
// which it shows as soon as one is added: the frame goes again while
// nothing in it shows, and stays while something does.
TEST_F(CajaModule, HidesTheEmptyFrameAroundItsWidget) {
  load();
  for (bool another : {false, true}) {
    GtkWidget* frame = gtk_frame_new(nullptr);
    g_object_ref_sink(frame);
    GtkWidget* events = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(frame), events);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
    gtk_container_add(GTK_CONTAINER(events), box);
    gtk_widget_show_all(frame);
    gtk_widget_hide(frame);
    if (another) {
      GtkWidget* label = gtk_label_new("another extension's");
      gtk_box_pack_start(GTK_BOX(box), label, TRUE, TRUE, 0);
      gtk_widget_show(label);
    }
    GtkWidget* token = show("file://" + music());
    ASSERT_TRUE(token);
    gtk_box_pack_start(GTK_BOX(box), token, TRUE, TRUE, 0);
    gtk_widget_show(frame);
    settle();
    EXPECT_EQ(gtk_widget_get_visible(frame), another) << "another widget: " << another;
    close(token);
    gtk_widget_destroy(frame);
    g_object_unref(frame);
  }
}

// Caja names an extension in its list after the key file named as the
// module's file, without ".so".
TEST(CajaExtensionFile, NamesTheModule) {
  const std::string module = ORVALUNE_MODULE;
  const std::string folder = module.substr(0, module.rfind('/') + 1);
  const std::string stem = module.substr(folder.size(), module.size() - folder.size() - 3);
  GKeyFile* file = g_key_file_new();
  ASSERT_TRUE(g_key_file_load_from_file(file, (folder + stem + ".caja-extension").c_str(),
                                        G_KEY_FILE_NONE, nullptr));
  auto text = [&](const char* key) {
    char* value = g_key_file_get_locale_string(file, "Caja Extension", key, nullptr, nullptr);
    std::string out = value ? value : "";
    g_free(value);
    return out;
  };
  EXPECT_EQ(text("Name"), "orvalune");
  EXPECT_FALSE(text("Description").empty());
  EXPECT_EQ(text("Version"), ORVALUNE_VERSION);
  EXPECT_EQ(text("Icon"), "emblem-orvalune");
  g_key_file_free(file);
}

}  // namespace
}  // namespace ov::testing

int main(int argc, char** argv) { return ov::testing::runTests(argc, argv); }
