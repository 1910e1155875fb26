// The Nemo module as Nemo loads it: what it does as Caja's does
// (gtk3/module_tests.h), and the name and description of Nemo's plugin
// dialog.
#include "nemo/nemo_api.h"
#include "gtk3/module_tests.h"

namespace ov::testing {
namespace {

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
