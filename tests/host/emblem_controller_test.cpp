// Badges remembered as emblems, and the file manager asked again for the
// items whose badge changed: later, from the main loop, a few per turn.
#include <glib.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/emblem_controller.h"

namespace ov::host {
namespace {

using platform::FileUrl;

FileUrl url(const std::string& text) { return *FileUrl::parse(text); }

// One turn of the main loop, as far as it has something ready.
bool turn() { return g_main_context_iteration(nullptr, FALSE); }

class Emblems : public ::testing::Test {
 protected:
  std::unique_ptr<EmblemController> make(std::size_t perTurn = EmblemController::kAsksPerTurn) {
    auto made = std::make_unique<EmblemController>(
        [this](const FileUrl& url) { asked.push_back(url.text()); }, "emblem-orvalune", perTurn);
    made->setBadgeImage({"Badge", "/r/Badge.png"}, "On orvalune", "on");
    return made;
  }

  std::vector<std::string> asked;
};

TEST_F(Emblems, RememberedByStandardisedUrlAndOnlyTheBadgeHasAnEmblem) {
  auto controller = make();
  controller->setBadgeImage({"MenuTile", "/r/MenuTile.png"}, "", "tile");
  controller->setBadgeIdentifier("on", url("file:///M/./x/../a.wav"));
  controller->setBadgeIdentifier("tile", url("file:///M/b.wav"));
  controller->setBadgeIdentifier("unknown", url("file:///M/c.wav"));
  EXPECT_EQ(controller->emblem(url("file:///M/a.wav")), "emblem-orvalune");
  EXPECT_EQ(controller->emblem(url("file:///M//a.wav")), "emblem-orvalune");
  EXPECT_EQ(controller->emblem(url("file:///M/b.wav")), std::nullopt);
  EXPECT_EQ(controller->emblem(url("file:///M/c.wav")), std::nullopt);
  controller->setBadgeIdentifier("", url("file:///M/a.wav"));
  EXPECT_EQ(controller->emblem(url("file:///M/a.wav")), std::nullopt);
}

// The file manager answers an ask at once, inside it, by asking the
// extension for the item: the ask must wait until the extension object's
// call is over.  The item being answered needs no ask of its own.
TEST_F(Emblems, AsksWaitForTheMainLoopAndSkipTheItemBeingAnswered) {
  auto controller = make();
  const FileUrl answered = url("file:///M/./a.wav").standardized();
  controller->answering(&answered);
  controller->setBadgeIdentifier("on", url("file:///M/./a.wav"));
  controller->setBadgeIdentifier("on", url("file:///M/b.wav"));
  controller->answering(nullptr);
  EXPECT_TRUE(asked.empty());
  while (turn()) {
  }
  EXPECT_EQ(asked, std::vector<std::string>{"file:///M/b.wav"});
}

// A save that changes thousands of badges must not hold the loop for all
// of them at once: each turn asks for a bounded number, in the order the
// badges changed, each item once however often it changed.
TEST_F(Emblems, AsksAreSpreadOverTurnsOfTheMainLoop) {
  auto controller = make(3);
  for (const char* name : {"1", "2", "3", "2", "4", "5", "6", "7"}) {
    controller->setBadgeIdentifier("on", url(std::string("file:///M/") + name + ".wav"));
  }
  std::vector<std::size_t> perTurn;
  while (turn()) perTurn.push_back(asked.size());
  EXPECT_EQ(perTurn, (std::vector<std::size_t>{3, 6, 7}));
  EXPECT_EQ(asked, (std::vector<std::string>{"file:///M/1.wav", "file:///M/2.wav",
                                             "file:///M/3.wav", "file:///M/4.wav",
                                             "file:///M/5.wav", "file:///M/6.wav",
                                             "file:///M/7.wav"}));
}

// With a gap, a turn that leaves items waits before the next one: what the
// file manager does after a turn (redrawing the icons it changed, on a timer
// of its own) comes before more items change, not once all of them did.
TEST_F(Emblems, TurnsAGapApartLetTheFileManagerRedrawBetweenThem) {
  EmblemController controller([this](const FileUrl& url) { asked.push_back(url.text()); },
                              "emblem-orvalune", 2, /*gap=*/50);
  for (const char* name : {"1", "2", "3", "4", "5", "6"}) {
    controller.setBadgeIdentifier("on", url(std::string("file:///M/") + name + ".wav"));
  }
  struct Redraw {
    const std::vector<std::string>* asked;
    std::size_t seen = 0;
    bool ran = false;
  } redraw{&asked};
  // The file manager's redraw, due a few milliseconds after the first turn.
  g_timeout_add(
      5,
      +[](gpointer data) -> gboolean {
        auto& r = *static_cast<Redraw*>(data);
        r.seen = r.asked->size();
        r.ran = true;
        return G_SOURCE_REMOVE;
      },
      &redraw);
  while (asked.size() < 6 || !redraw.ran) g_main_context_iteration(nullptr, TRUE);
  EXPECT_EQ(redraw.seen, 2u);
}

// Asking re-enters the extension, which may change other badges meanwhile:
// they are asked for in a later turn, and the loop ends.
TEST_F(Emblems, BadgesChangedWhileAskingAreAskedForLater) {
  EmblemController* self = nullptr;
  std::vector<std::string> log;
  EmblemController controller(
      [&](const FileUrl& asked) {
        log.push_back(asked.text());
        self->answering(&asked);
        self->setBadgeIdentifier("on", asked);  // the answer: no new ask
        self->answering(nullptr);
        if (asked.text() == "file:///M/a.wav") self->setBadgeIdentifier("", url("file:///M/b.wav"));
      },
      "emblem-orvalune", 1);
  self = &controller;
  controller.setBadgeIdentifier("on", url("file:///M/a.wav"));
  int turns = 0;
  while (turn()) ++turns;
  EXPECT_EQ(log, (std::vector<std::string>{"file:///M/a.wav", "file:///M/b.wav"}));
  EXPECT_EQ(turns, 2);
}

TEST_F(Emblems, AsksStillWaitingWhenTheControllerGoesAreDropped) {
  auto controller = make();
  controller->setBadgeIdentifier("on", url("file:///M/a.wav"));
  controller.reset();
  while (turn()) {
  }
  EXPECT_TRUE(asked.empty());
}

}  // namespace
}  // namespace ov::host
