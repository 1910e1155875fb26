// The synthetic accounts: readable by the state's own rules, the sizes they
// promise, the same bytes every time, and the variety of real accounts.
#include <gtest/gtest.h>

#include <set>

#include "menu/song_matching.h"
#include "platform/file_url.h"
#include "platform/text.h"
#include "state/state_json.h"
#include "synth/synthetic_account.h"

namespace ov {
namespace {

using synth::Account;
using synth::Shape;

std::string folderOf(std::string_view file) {
  return std::string(file.substr(0, file.rfind('/') + 1));
}

SharedState decoded(const Account& account, std::uint32_t variant = 0) {
  std::string where;
  auto state = decodeState(account.json(variant), &where);
  EXPECT_TRUE(state) << account.shape().name << " variant " << variant << ": " << where;
  return state ? std::move(*state) : SharedState();
}

TEST(SyntheticAccount, HoldsWhatItsShapeSays) {
  const struct {
    const char* name;
    std::size_t songs, uploads, folders, finals;
  } cases[] = {
      {"tiny", 10, 20, 5, 1},
      {"small", 100, 200, 20, 2},
      {"medium", 2'000, 5'000, 300, 4},
      {"medium-finals", 2'000, 5'000, 300, 30},
      {"medium-samebase", 2'000, 5'000, 300, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto shape = Shape::named(c.name);
    ASSERT_TRUE(shape);
    const Account account(*shape);
    const SharedState state = decoded(account);
    EXPECT_TRUE(state.signedIn);
    EXPECT_EQ(state.songs.size(), c.songs);
    EXPECT_EQ(state.uploads.size(), c.uploads);
    EXPECT_EQ(state.folders.size(), c.folders);
    EXPECT_EQ(state.finals.value_or(std::vector<Text>{}).size(), c.finals);
    EXPECT_EQ(std::set<std::string_view>(state.folders.begin(), state.folders.end()).size(),
              c.folders);
    EXPECT_EQ(account.shownFolders().size(), shape->shown);

    // The selected file is an audio file on the service, in the first shown
    // folder, and not busy (a busy file gets no menu to measure).
    const auto url = platform::FileUrl::fromPath(account.selectedFile());
    EXPECT_TRUE(state.onOrvalune(url)) << account.selectedFile();
    EXPECT_EQ(folderOf(account.selectedFile()), account.shownFolders().front());
    for (const auto& busy : state.busy) EXPECT_NE(busy, account.selectedFile());
  }
}

TEST(SyntheticAccount, NamesAreUnknownShapesAndSuffixes) {
  for (const char* name : {"", "huge", "large-", "large-final", "-finals", "large-finals-x"}) {
    EXPECT_FALSE(Shape::named(name)) << name;
  }
  auto large = Shape::named("large");
  ASSERT_TRUE(large);
  EXPECT_EQ(large->songs, 50'000u);
  EXPECT_EQ(large->uploads, 200'000u);
  EXPECT_EQ(large->folders, 5'000u);
  auto xlarge = Shape::named("xlarge-samebase");
  ASSERT_TRUE(xlarge);
  EXPECT_EQ(xlarge->folders, 20'000u);
  EXPECT_EQ(xlarge->sharedBase, 10'000u);
}

TEST(SyntheticAccount, IsTheSameBytesEveryTime) {
  const Account first(*Shape::named("small"));
  const Account second(*Shape::named("small"));
  EXPECT_EQ(first.json(0), second.json(0));
  EXPECT_EQ(first.json(3), second.json(3));
  EXPECT_EQ(first.shownFolders(), second.shownFolders());
  EXPECT_EQ(first.selectedFile(), second.selectedFile());
  EXPECT_NE(first.json(0), first.json(1));
}

// Each save keeps the account and changes a little of it: the base entries
// keep their files, a few turn stale, a few files and songs are added.
TEST(SyntheticAccount, AVariantIsOneSaveFromTheLast) {
  const Account account(*Shape::named("medium"));
  const SharedState before = decoded(account, 1);
  const SharedState after = decoded(account, 2);
  ASSERT_GT(after.uploads.size(), before.uploads.size());
  ASSERT_GT(after.songs.size(), before.songs.size());
  EXPECT_EQ(after.folders.size(), before.folders.size() + 1);
  std::size_t same = 0, staleChanged = 0;
  for (std::size_t i = 0; i < before.uploads.size(); ++i) {
    same += after.uploads[i].file == before.uploads[i].file;
    staleChanged += after.uploads[i].stale != before.uploads[i].stale;
  }
  EXPECT_EQ(same, before.uploads.size());
  EXPECT_GT(staleChanged, before.uploads.size() / 200);
  EXPECT_LT(staleChanged, before.uploads.size() / 25);
  // What a save adds lies in the shown folders, so the host sees it.
  const std::set<std::string> shown(account.shownFolders().begin(), account.shownFolders().end());
  for (std::size_t i = before.uploads.size(); i < after.uploads.size(); ++i) {
    EXPECT_TRUE(shown.count(folderOf(after.uploads[i].file))) << after.uploads[i].file;
  }
}

TEST(SyntheticAccount, HasTheVarietyOfARealAccount) {
  const Account account(*Shape::named("medium"));
  const std::string text = account.json(0);
  const SharedState state = decoded(account);

  std::size_t nonAscii = 0, decomposed = 0;
  std::set<std::string> bases;
  for (const Song& song : state.songs) {
    const std::string_view name = song.name;
    nonAscii += std::any_of(name.begin(), name.end(),
                            [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    decomposed += platform::text::nfc(song.name) != song.name;
    bases.insert(OV::base(song.name));
  }
  EXPECT_GT(nonAscii, state.songs.size() / 20);  // about a tenth
  EXPECT_LT(nonAscii, state.songs.size() / 5);
  EXPECT_GT(decomposed, state.songs.size() / 50);
  // Takes and versions: many songs to a base name.
  EXPECT_LT(bases.size(), state.songs.size() / 3);

  std::size_t stale = 0, fresh = 0, unmarked = 0, inShown = 0;
  const std::set<std::string> shown(account.shownFolders().begin(), account.shownFolders().end());
  for (const Upload& upload : state.uploads) {
    (upload.stale ? *upload.stale ? stale : fresh : unmarked) += 1;
    inShown += shown.count(folderOf(upload.file));
  }
  EXPECT_GT(stale, 0u);
  EXPECT_GT(fresh, 0u);
  EXPECT_GT(unmarked, state.uploads.size() / 2);
  // A tenth of the uploads lie in the shown folders (about 19,000 of the
  // large account's 200,000).
  EXPECT_GT(inShown, state.uploads.size() * 8 / 100);
  EXPECT_LT(inShown, state.uploads.size() * 12 / 100);

  // Optional fields present, null and missing; keys the reader skips.
  std::size_t withLink = 0;
  for (const Song& song : state.songs) withLink += song.link.has_value();
  EXPECT_GT(withLink, 0u);
  EXPECT_LT(withLink, state.songs.size());
  for (const char* piece :
       {R"("link":null)", R"("stale":null)", R"("crc":null)", R"("meta":{)", R"("revision":0)"}) {
    EXPECT_NE(text.find(piece), std::string::npos) << piece;
  }

  // A few final folders lie deep in the tree; the inbox is there.
  ASSERT_TRUE(state.finals);
  const auto depth = [](std::string_view path) {
    return std::count(path.begin(), path.end(), '/');
  };
  EXPECT_GE(depth(state.finals->front()), 4);
  EXPECT_NE(std::find(state.folders.begin(), state.folders.end(), "/incoming"),
            state.folders.end());
}

TEST(SyntheticAccount, SameBaseSharesTheSelectedFilesBaseName) {
  for (const char* name : {"medium", "medium-samebase"}) {
    SCOPED_TRACE(name);
    const Account account(*Shape::named(name));
    const SharedState state = decoded(account);
    const std::string file =
        platform::FileUrl::fromPath(account.selectedFile()).lastPathComponent();
    const std::size_t matched = OV::matches(file, state).size();
    EXPECT_GE(matched, 5u);  // a version submenu full of songs
    if (account.shape().sharedBase) {
      EXPECT_GE(matched, account.shape().sharedBase);
    }
  }
}

}  // namespace
}  // namespace ov
