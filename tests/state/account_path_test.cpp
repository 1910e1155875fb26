// Path arithmetic on account paths.
#include <gtest/gtest.h>

#include "state/account_path.h"

namespace ov {
namespace {

// A trailing slash does not count as a component, so "/Album/Final/" gives "/Album", and the
// double slash in "/a//b" goes whole. The root is its own parent while a bare name has an empty
// one, so a loop that climbs must stop at both.
TEST(AccountPath, Parent) {
  const struct {
    const char* path;
    const char* parent;
  } cases[] = {
      {"/Album/Final/demo.wav", "/Album/Final"},
      {"/Album/Final/", "/Album"},
      {"/demo.wav", "/"},
      {"/", "/"},
      {"demo.wav", ""},
      {"", ""},
      {"a/b", "a"},
      {"/a//b", "/a"},
  };
  for (const auto& c : cases) EXPECT_EQ(deletingLastPathComponent(c.path), c.parent) << c.path;
}

// An extension needs text on both sides of its dot, within the last component: ".hidden", "name."
// and "/a.b/c" have none. "/Demos/" still loses its slash.
TEST(AccountPath, LastComponentAndExtension) {
  const struct {
    const char* path;
    const char* last;
    const char* extension;
    const char* withoutExtension;
  } cases[] = {
      {"/Demos/Rain.wav", "Rain.wav", "wav", "/Demos/Rain"},
      {"Rain.tar.gz", "Rain.tar.gz", "gz", "Rain.tar"},
      {"/Demos/", "Demos", "", "/Demos"},
      {"/", "/", "", "/"},
      {".hidden", ".hidden", "", ".hidden"},
      {"/a.b/c", "c", "", "/a.b/c"},
      {"name.", "name.", "", "name."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lastPathComponent(c.path), c.last) << c.path;
    EXPECT_EQ(pathExtension(c.path), c.extension) << c.path;
    EXPECT_EQ(deletingPathExtension(c.path), c.withoutExtension) << c.path;
  }
}

}  // namespace
}  // namespace ov
