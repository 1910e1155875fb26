// Data derived from a state, built once per state value.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/file_url.h"
#include "state/shared_state.h"

namespace ov {
namespace {

int built = 0;

struct Inner {
  explicit Inner(const SharedState& state) : uploads(state.uploads.size()) { ++built; }
  std::size_t uploads;
};

// Its constructor asks for other derived data, as an index over folders may
// ask whether a folder is final.
struct Outer {
  explicit Outer(const SharedState& state)
      : uploads(state.derived<Inner>().uploads), final(state.underFinal("/F/x")) {}
  std::size_t uploads;
  bool final;
};

TEST(Derived, IsBuiltOnceAndMayUseOtherDerivedData) {
  SharedState state;
  state.uploads.push_back(Upload{"/a.wav", 1, 1, "/p", "l", 1, std::nullopt});
  state.finals = std::vector<Text>{"/F"};
  built = 0;
  EXPECT_EQ(state.derived<Outer>().uploads, 1u);
  EXPECT_TRUE(state.derived<Outer>().final);
  EXPECT_EQ(&state.derived<Inner>(), &state.derived<Inner>());
  EXPECT_EQ(built, 1);
}

TEST(Derived, ACopyStartsOverSoItsChangesAreSeen) {
  SharedState state;
  state.uploads.push_back(Upload{"/a.wav", 1, 1, "/p", "first", 1, std::nullopt});
  const auto url = platform::FileUrl::fromPath("/a.wav");
  ASSERT_EQ(state.onOrvalune(url)->link, "first");
  SharedState copy = state;
  copy.uploads[0].link = "second";
  copy.uploads.push_back(Upload{"/b.wav", 1, 1, "/p", "b", 1, std::nullopt});
  EXPECT_EQ(copy.onOrvalune(url)->link, "second");
  EXPECT_TRUE(copy.onOrvalune(platform::FileUrl::fromPath("/b.wav")));
  EXPECT_EQ(state.onOrvalune(url)->link, "first");
}

// The same state laid out elsewhere takes what was built, and keeps what it
// has of its own.
TEST(Derived, AnotherStateTakesWhatWasBuiltAndKeepsItsOwn) {
  SharedState from, to, own;
  from.uploads.push_back(Upload{"/a.wav", 1, 1, "/p", "l", 1, std::nullopt});
  to.uploads = from.uploads;
  own.uploads = from.uploads;
  built = 0;
  to.adopt<Inner>(from);  // nothing built yet: nothing taken
  const Inner& inner = from.derived<Inner>();
  const Inner& kept = own.derived<Inner>();
  to.adopt<Inner>(from);
  own.adopt<Inner>(from);
  EXPECT_EQ(&to.derived<Inner>(), &inner);
  EXPECT_EQ(&own.derived<Inner>(), &kept);
  EXPECT_EQ(built, 2);
}

// Built while another thread asks for it too, as the worker builds the
// menus' data of a new state while the main thread opens a menu.  The first
// build waits for the second thread a while: should that one build its own
// copy, the count shows it.
std::atomic<int> slowBuilds = 0;
struct Slow {
  explicit Slow(const SharedState&) {
    const int mine = ++slowBuilds;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (mine == 1 && slowBuilds == 1 && std::chrono::steady_clock::now() < until) {
      std::this_thread::yield();
    }
  }
};

TEST(Derived, AThreadThatAsksWhileAnotherBuildsWaitsForThatBuild) {
  SharedState state;
  const Slow* first = nullptr;
  std::thread builder([&] { first = &state.derived<Slow>(); });
  while (slowBuilds == 0) std::this_thread::yield();
  const Slow* second = &state.derived<Slow>();
  builder.join();
  EXPECT_EQ(slowBuilds, 1);
  EXPECT_EQ(first, second);
}

}  // namespace
}  // namespace ov
