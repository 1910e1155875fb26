// The Caja module as Caja loads it: what it does as Nemo's does
// (gtk3/module_tests.h), the frame it hides, and the key file that names it
// in Caja's list of extensions.
#include "caja/caja_api.h"
#include "gtk3/module_tests.h"

namespace ov::testing {
namespace {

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
  const std::string module = Caja::module;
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
