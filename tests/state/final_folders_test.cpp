// The final-folder tests on account paths.
#include <gtest/gtest.h>

#include "state/shared_state.h"

namespace ov {
namespace {

SharedState withFinals(std::optional<std::vector<Text>> finals) {
  SharedState state;
  state.finals = std::move(finals);
  return state;
}

// isFinal matches the entry itself, underFinal the entry or a path below it. inFinal gives in each
// row what underFinal would give for the path's parent, so "/Album/Final" is under but not in.
// Components must match whole: "/Album/Finals" fails although it starts with the entry.
TEST(FinalFolders, OneFinalFolder) {
  const SharedState state = withFinals(std::vector<Text>{"/Album/Final"});
  const struct {
    const char* path;
    bool isFinal, under, in;
  } cases[] = {
      {"/Album/Final", true, true, false},
      {"/album/FINAL", true, true, false},
      {"/ALBUM/final", true, true, false},
      {"/Album/Final/Mixes", false, true, true},
      {"/Album/Final/Mixes/Old", false, true, true},
      {"/Album/Final/demo.wav", false, true, true},
      {"/Album/Final/Mixes/demo.wav", false, true, true},
      {"/Album", false, false, false},
      {"/Album/Finals", false, false, false},
      {"/Album/Final2/x", false, false, false},
      {"Album/Final", false, false, false},
      {"/Album/demo.wav", false, false, false},
      {"/Album/Final/\u0301x", false, false, true},  // the "/" carries a mark: another name
  };
  for (const auto& c : cases) {
    EXPECT_EQ(state.isFinal(c.path), c.isFinal) << c.path;
    EXPECT_EQ(state.underFinal(c.path), c.under) << c.path;
    EXPECT_EQ(state.inFinal(c.path), c.in) << c.path;
  }
}

// An absent list and an empty one must answer alike, also for the empty path and the root, which
// an entry of "" or "/" would match.
TEST(FinalFolders, AbsentAndEmptyFinalsHoldNothing) {
  for (const auto& state : {withFinals(std::nullopt), withFinals(std::vector<Text>{})}) {
    for (const char* path : {"", "/", "/Album/Final", "demo.wav"}) {
      EXPECT_FALSE(state.isFinal(path) || state.underFinal(path) || state.inFinal(path)) << path;
    }
  }
}

// Entries are not trimmed: underFinal wants the path to equal the entry or to start with the entry
// plus "/". For "/" that prefix is "//", so "/Album" is not under it, yet its parent "/" is, which
// makes inFinal true. For "" the prefix is "/", which "demo.wav" lacks.
TEST(FinalFolders, EntriesAreUsedAsStored) {
  const struct {
    const char* entry;
    const char* path;
    bool under, in;
  } cases[] = {
      {"/Album/Final/", "/Album/Final", false, false},
      {"/Album/Final/", "/Album/Final/Mixes", false, false},
      {"/Album/Final/", "/album/final/", true, false},
      {"/Album/Final/", "/Album/Final//x", true, false},
      {"/", "/", true, true},
      {"/", "/Album", false, true},
      {"/", "/demo.wav", false, true},
      {"", "", true, true},
      {"", "/anything", true, true},
      {"", "demo.wav", false, true},
  };
  for (const auto& c : cases) {
    const SharedState state = withFinals(std::vector<Text>{c.entry});
    EXPECT_EQ(state.underFinal(c.path), c.under) << "'" << c.entry << "' " << c.path;
    EXPECT_EQ(state.inFinal(c.path), c.in) << "'" << c.entry << "' " << c.path;
  }
}

TEST(FinalFolders, CaseAndCompositionDoNotMatter) {
  // The second entry is stored decomposed, while the paths below ask for it composed and in
  // capitals.
  const SharedState state = withFinals(std::vector<Text>{"/\u0152uvres", "/Cafe\u0301"});
  EXPECT_TRUE(state.underFinal("/\u0153uvres/x"));
  EXPECT_TRUE(state.isFinal("/CAF\u00C9"));
  EXPECT_TRUE(state.inFinal("/caf\u00e9/song.wav"));
  EXPECT_FALSE(state.underFinal("/Cafe"));
}

}  // namespace
}  // namespace ov
