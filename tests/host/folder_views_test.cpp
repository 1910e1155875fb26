// Shown folders counted over a file manager's views: one begin when a
// folder is first shown, one end when no view shows it any more.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "host/folder_views.h"

namespace ov::host {
namespace {

using platform::FileUrl;

// One call on the views and the events that this call alone must cause, in that order; an empty
// events list demands that the sink hears nothing.
struct Step {
  int view;                         // which view reports
  std::vector<const char*> shows;   // what it shows now; nothing: it is closed
  std::vector<const char*> events;  // what reaches the sink
};

// Each case gets its own FolderViews and runs its steps in order, so a later step depends on what
// the earlier ones left shown. In the first case view 1 leaves without an event because view 2
// still shows the folder, and view 2's leaving then brings the end.
TEST(FolderViews, BeginOnTheFirstViewEndWhenTheLastLeaves) {
  const struct {
    const char* what;
    std::vector<Step> steps;
  } cases[] = {
      {"two views on one folder end once both leave",
       {{1, {"file:///a/"}, {"begin file:///a/"}},
        {2, {"file:///a/"}, {}},
        {1, {}, {}},
        {2, {}, {"end file:///a/"}}}},
      {"reported twice within one view, ended once",
       {{1, {"file:///a/"}, {"begin file:///a/"}},
        {1, {"file:///a/"}, {}},
        {1, {}, {"end file:///a/"}},
        {2, {"file:///a/"}, {"begin file:///a/"}}}},
      {"a view that navigates ends the folder it left first",
       {{1, {"file:///a/"}, {"begin file:///a/"}},
        {1, {"file:///b/"}, {"end file:///a/", "begin file:///b/"}}}},
      {"a view that navigates to a folder another view shows",
       {{1, {"file:///a/"}, {"begin file:///a/"}},
        {2, {"file:///b/"}, {"begin file:///b/"}},
        {1, {"file:///b/"}, {"end file:///a/"}},
        {2, {}, {}},
        {1, {}, {"end file:///b/"}}}},
      {"a view of several folders (expanded ones) drops one",
       {{1, {"file:///a/", "file:///a/b/"}, {"begin file:///a/", "begin file:///a/b/"}},
        {1, {"file:///a/"}, {"end file:///a/b/"}}}},
      {"one folder however it is named",
       {{1, {"file:///a"}, {"begin file:///a/"}},
        {2, {"file:///x/../a/./"}, {}},
        {1, {"file:///a//"}, {}},
        {1, {}, {}},
        {2, {}, {"end file:///a/"}}}},
      {"a view closed that showed nothing", {{1, {}, {}}}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> events;
    FolderViews views([&](const FileUrl& folder, FolderEvent event) {
      events.push_back((event == FolderEvent::begin ? "begin " : "end ") + folder.text());
    });
    // Steps name views 1 and 2 and use those numbers as indexes directly, so element 0 goes
    // unused.
    const int keys[3] = {};  // the views' addresses tell them apart
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      events.clear();
      if (step.shows.empty()) {
        views.close(&keys[step.view]);
      } else {
        std::set<FileUrl> folders;
        // The result of parse is dereferenced unchecked, so a URL in the table must be one that
        // FileUrl accepts.
        for (const char* url : step.shows) folders.insert(*FileUrl::parse(url));
        views.show(&keys[step.view], std::move(folders));
      }
      EXPECT_EQ(events, std::vector<std::string>(step.events.begin(), step.events.end()))
          << c.what << ", step " << i;
    }
  }
}

}  // namespace
}  // namespace ov::host
