// The folders a file manager shows, from the locations of its views, and
// what changes between two readings.
#include <gtest/gtest.h>

#include "host/open_locations.h"

namespace ov::host {
namespace {

std::vector<std::string> texts(const auto& urls) {
  std::vector<std::string> out;
  for (const auto& url : urls) out.push_back(url.text());
  return out;
}

TEST(ShownFolders, LocalFoldersOnceEachAsFolderUrls) {
  const std::vector<std::string> tabs = {
      "file:///home/u/Music",
      "file:///home/u/Music/",  // the same folder, as a folder URL
      "file:///home/u/./Music/../Music",
      "file:///home/u/My%20Songs",
      "file:///",
      "trash:///",
      "recent:///",
      "x-nautilus-search://0/",
      "sftp://host/home/u",
      "file://elsewhere/home/u",  // a host's file: not local
      "",
  };
  EXPECT_EQ(texts(shownFolders(tabs)),
            (std::vector<std::string>{"file:///", "file:///home/u/Music/",
                                      "file:///home/u/My%20Songs/"}));
}

TEST(ShownFolders, ChangesBetweenTwoReadings) {
  const struct {
    std::vector<std::string> before, after, ended, begun;
  } cases[] = {
      {{}, {"file:///a"}, {}, {"file:///a/"}},                             // first window
      {{"file:///a"}, {"file:///b"}, {"file:///a/"}, {"file:///b/"}},      // a tab navigates
      {{"file:///a", "file:///a"}, {"file:///a"}, {}, {}},                 // one of two tabs closes
      {{"file:///a"}, {"file:///a", "trash:///"}, {}, {}},                 // a tab opens elsewhere
      {{"file:///a", "file:///b"}, {}, {"file:///a/", "file:///b/"}, {}},  // every window closes
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    auto changes = folderChanges(shownFolders(cases[i].before), shownFolders(cases[i].after));
    EXPECT_EQ(texts(changes.ended), cases[i].ended) << "case " << i;
    EXPECT_EQ(texts(changes.begun), cases[i].begun) << "case " << i;
  }
}

}  // namespace
}  // namespace ov::host
