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

// Nemo asks about only the first files of a folder as it lists them: the
// module gives the folder's other badged files it holds their emblems at
// once.  An emblem given so is gathered for Nemo's answer to come (a file
// keeps what was gathered when that answer ends): the answer adds none
// again, and a file whose answer is no longer the emblem (renamed here) is
// asked about again, so that the emblem goes.
TEST_F(NemoModule, GivesAFolderItsBadgesBeforeItAsksAndNoneTwice) {
  saveState(R"({"signedIn":true,"pro":false,"folders":[],"songs":[],"busy":[],"uploads":[)" +
            upload("A.wav") + "," + upload("B.wav") + "," + upload("C.wav") + "]}");
  load();
  show("file://" + music());
  auto* a = file(uri("A.wav"));
  auto* b = file(uri("B.wav"));
  auto* c = file(uri("C.wav"));
  answer(a);
  EXPECT_TRUE(emblems(b).empty()) << "given inside Nemo's own call";
  settle();
  const std::vector<std::string> one{"orvalune"};
  EXPECT_EQ(emblems(a), one);
  EXPECT_EQ(emblems(b), one);
  EXPECT_EQ(emblems(c), one);
  answer(b);
  settle();
  EXPECT_EQ(emblems(b), one);
  g_free(File::of(c)->uri);
  File::of(c)->uri = g_strdup(uri("C.txt").c_str());
  answer(c);
  settle();
  EXPECT_TRUE(emblems(c).empty()) << "the emblem given early stayed";
}

}  // namespace
}  // namespace ov::testing

int main(int argc, char** argv) { return ov::testing::runTests(argc, argv); }
