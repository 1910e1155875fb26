// File URLs: reading, standardising and path arithmetic.
#include <gtest/gtest.h>

#include "platform/file_url.h"

namespace ov::platform {
namespace {

// Tables of exact URL text pin down FileUrl. parse keeps the spelling it was given in text() and
// puts the decoded form, without a trailing slash, in path(). standardized() rewrites that
// spelling, and fromPath builds it from a plain path. The last test takes its URLs from fromPath,
// so its results rest on the trailing slash rule checked just before it.
TEST(FileUrl, ParseAcceptsOnlyLocalFileUrls) {
  const struct {
    const char* text;
    const char* path;  // nullptr: refused
  } cases[] = {
      {"file:///Music/a%20b.wav", "/Music/a b.wav"},
      {"file://localhost/Music/", "/Music"},
      {"FILE:///x", "/x"},
      {"file:///", "/"},
      {"file:///M%C3%BCsik/%23%3F%25", "/M\u00fcsik/#?%"},
      {"file://server/x", nullptr},
      {"file:relative", nullptr},
      {"http:///x", nullptr},
      {"file:///x?query", nullptr},
      {"file:///x#fragment", nullptr},
      {"file:///bad%2", nullptr},
      {"file:///nul%00byte", nullptr},
      {"/Music/a.wav", nullptr},
  };
  for (const auto& c : cases) {
    auto url = FileUrl::parse(c.text);
    // A refused row has no URL to look into, so the row ends here before the dereferences below.
    if (!c.path) {
      EXPECT_FALSE(url) << c.text;
      continue;
    }
    ASSERT_TRUE(url) << c.text;
    EXPECT_EQ(url->path(), c.path) << c.text;
    EXPECT_EQ(url->text(), c.text);
  }
}

TEST(FileUrl, StandardisedFormRemovesDotsAndKeepsTheFolderSlash) {
  const struct {
    const char* text;
    const char* standard;
  } cases[] = {
      {"file:///Music/./demo.wav", "file:///Music/demo.wav"},
      {"file:///Music/x/../demo.wav", "file:///Music/demo.wav"},
      {"file:///Music/x/..", "file:///Music/"},
      {"file:///Music/x/.", "file:///Music/x/"},
      {"file:///../..", "file:///"},
      {"file:///Music//Sub/", "file:///Music/Sub/"},
      {"file:///a%20b/%61", "file:///a%20b/a"},
      {"file://localhost/x%2Fy", "file:///x/y"},
      {"file:///%E2%82%AC+&=", "file:///%E2%82%AC+&="},
  };
  for (const auto& c : cases) {
    auto url = FileUrl::parse(c.text);
    ASSERT_TRUE(url) << c.text;
    // Escapes are decoded and written afresh, so "%61" becomes "a" and "x%2Fy" becomes two
    // components. A final "." or ".." leaves a folder, hence the slash after "/Music/x/..", and
    // ".." at the root stays there.
    EXPECT_EQ(url->standardized().text(), c.standard) << c.text;
  }
}

TEST(FileUrl, FromPathMeetsTheHostsUrlsInStandardForm) {
  // A bare "#" would start a fragment, which parse refuses, so it must come out as "%23".
  EXPECT_EQ(FileUrl::fromPath("/Music/a b#1.wav").text(), "file:///Music/a%20b%231.wav");
  EXPECT_EQ(FileUrl::fromPath("/Music/").text(), "file:///Music/");
  // The second argument overrules the path's own ending: true adds the slash, false takes it away.
  EXPECT_EQ(FileUrl::fromPath("/Music", true).text(), "file:///Music/");
  EXPECT_EQ(FileUrl::fromPath("/Music/", false).text(), "file:///Music");
  EXPECT_EQ(FileUrl::fromPath("/M\u00fcsik").text(), "file:///M%C3%BCsik");
  EXPECT_TRUE(FileUrl::fromPath("relative.wav").path().starts_with("/"));
  EXPECT_TRUE(FileUrl::fromPath("relative.wav").path().ends_with("/relative.wav"));
}

TEST(FileUrl, PathArithmetic) {
  const struct {
    const char* path;
    const char* parent;
    const char* last;
    const char* extension;
  } cases[] = {
      {"/Music/Take 1.WAV", "file:///Music/", "Take 1.WAV", "WAV"},
      {"/Music/Sub/", "file:///Music/", "Sub", ""},
      {"/a.wav", "file:///", "a.wav", "wav"},
      {"/", "file:///", "/", ""},
      {"/x/.hidden", "file:///x/", ".hidden", ""},
      {"/x/song.mp3.zip", "file:///x/", "song.mp3.zip", "zip"},
  };
  for (const auto& c : cases) {
    const FileUrl url = FileUrl::fromPath(c.path);
    // The slash of a folder is no component of its own: the parent of "/Music/Sub/" is "/Music/".
    // The root is its own parent.
    EXPECT_EQ(url.deletingLastPathComponent().text(), c.parent) << c.path;
    EXPECT_EQ(url.lastPathComponent(), c.last) << c.path;
    // Just the last dot counts, so "song.mp3.zip" gives "zip", and a leading dot starts no
    // extension.
    EXPECT_EQ(url.pathExtension(), c.extension) << c.path;
  }
}

}  // namespace
}  // namespace ov::platform
