// The companion's save rewriting state.json over and over while the host
// answers menus: every menu comes from one whole state, never from a mix of two and
// never from the empty state that a torn read would give.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <iostream>
#include <set>
#include <string_view>
#include <thread>
#include <utility>

#include "integration/program_fixture.h"

namespace ov {
namespace {

// In memory where the machine has a memory file system: the test is about
// the order of reads and writes, and thousands of flushes to a disk would
// only make it slow.
std::filesystem::path memoryBacked() {
  std::error_code error;
  return std::filesystem::is_directory("/dev/shm", error) && ::access("/dev/shm", W_OK) == 0
             ? std::filesystem::path("/dev/shm")
             : std::filesystem::path();
}

class Concurrency : public testing::ProgramFixture {
 protected:
  Concurrency() : ProgramFixture(memoryBacked()) {}
};

TEST_F(Concurrency, MenusDuringTwoThousandSavesShowOneStateOrTheOther) {
  // Two states that differ in every part a menu shows, and big enough that
  // a read could catch a write half done.
  std::vector<std::string> many;
  for (int i = 0; i < 200; ++i) many.push_back(music("other " + std::to_string(i) + ".wav"));
  const std::string b = state(many, "/Beta");
  many.push_back(music("a.wav"));
  const std::string a = state(many, "/Alpha");

  auto finder = host();
  // What is asked here is which state a menu shows, not how soon: a menu
  // may wait for the loads that the stream of changes sets off.
  const auto menu = [&] {
    finder->writeLine(R"({"msg":"menu","kind":0,"selection":["file://)" + music("a.wav") + "\"]}");
    return finder->readUntil("\"event\":\"menu\"", nullptr, std::chrono::seconds(60))
        .value_or("(no answer)");
  };
  ASSERT_EQ(companion({"save"}, a).status, 0);
  const std::string menuA = menu();
  ASSERT_EQ(companion({"save"}, b).status, 0);
  const std::string menuB = menu();
  ASSERT_NE(menuA.find("\"Alpha\""), std::string::npos) << menuA;
  ASSERT_NE(menuB.find("\"Beta\""), std::string::npos) << menuB;

  const auto fileA = testing::TempHome::write(home.path() / "a.json", a);
  const auto fileB = testing::TempHome::write(home.path() / "b.json", b);
  std::atomic<bool> saving = true;
  testing::Finished saves;
  std::thread saver([&] {
    // The test ends when the 2,000 saves are done, however long a loaded
    // machine takes for them under the sanitizers (over 30 s seen); the
    // limit only stops a saver that hangs, well inside ctest's own.
    saves = testing::runToEnd({testing::kBin + "/ov_save_loop", fileA, fileB, "2000"}, env, "",
                              std::chrono::minutes(8));
    saving = false;
  });
  std::set<std::string> seen;
  int menus = 0;
  while (saving) {
    const std::string answer = menu();
    ++menus;
    if (answer != menuA && answer != menuB) {
      ADD_FAILURE() << "menu " << menus << " is from neither state: " << answer;
      break;
    }
    seen.insert(answer);
  }
  saver.join();
  EXPECT_EQ(saves.status, 0) << saves.err;
  // The host did follow the saves, and answered all along.
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_GT(menus, 10);
  finder->closeInput();
  EXPECT_EQ(finder->wait(), 0) << finder->errors();
}

// Counts the opens of state.json in the container, which is what each load
// of the host does once: the loads that ran in a span of the test.
class StateOpens {
 public:
  explicit StateOpens(const std::filesystem::path& container)
      : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    std::filesystem::create_directories(container);
    ::inotify_add_watch(fd_, container.c_str(), IN_OPEN);
  }
  ~StateOpens() { ::close(fd_); }
  /// The opens since the last call.
  int take() {
    int opens = 0;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
      const ssize_t got = ::read(fd_, buffer, sizeof buffer);
      if (got <= 0) return opens;
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->len && std::string_view(event->name) == "state.json") ++opens;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }

 private:
  int fd_;
};

// The companion saving several times a second (upload progress, say) while
// the host is asked for badges, menus and syncs: each answer waits for the
// load in flight when it was asked, and for no later one.  Loads are counted
// by the host's opens of the state file, so the test holds however slow the
// machine.
TEST_F(Concurrency, AStreamOfSavesHoldsNoAnswerBackForMoreThanTwoLoads) {
  // Large enough that saves come while a load is read.
  std::vector<std::string> many;
  for (int i = 0; i < 20000; ++i) {
    many.push_back(home.path().string() + "/Other/" + std::to_string(i) + ".wav");
  }
  many.push_back(music("a.wav"));
  const auto fileA = testing::TempHome::write(home.path() / "a.json", state(many, "/Alpha"));
  const auto fileB = testing::TempHome::write(home.path() / "b.json", state(many, "/Beta"));
  ASSERT_EQ(companion({"save", fileB.string()}).status, 0);

  auto finder = host();
  finder->writeLine(R"({"msg":"begin","url":"file://)" + music() + "\"}");
  sync(*finder, "start");
  StateOpens opens(home.container());

  std::atomic<bool> saving = true;
  testing::Finished saves;
  std::thread saver([&] {
    // A save every 20 ms, 250 of them.
    saves = testing::runToEnd({testing::kBin + "/ov_save_loop", fileA, fileB, "250", "20"}, env,
                              "", std::chrono::minutes(8));
    saving = false;
  });
  int rounds = 0, most = 0, all = 0;
  while (saving) {
    const std::string id = std::to_string(++rounds);
    all += opens.take();
    finder->writeLine(R"({"msg":"badge","url":"file://)" + music("a.wav") + "\"}");
    finder->writeLine(R"({"msg":"menu","kind":0,"selection":["file://)" + music("a.wav") + "\"]}");
    finder->writeLine(R"({"msg":"sync","id":")" + id + "\"}");
    ASSERT_TRUE(finder->readUntil(R"({"event":"synced","id":")" + id + "\"}", nullptr,
                                  std::chrono::minutes(2)))
        << "round " << rounds;
    const int loads = opens.take();
    all += loads;
    most = std::max(most, loads);
    // The answers wait for two loads at most: the one that may have started
    // before the host's loop read the lines, and the one due that the menu
    // starts and the sync waits for.  A third may open the file after the
    // sync's answer went out, the change that came meanwhile, before the
    // count is taken here; a fourth would be an answer held back by more.
    EXPECT_LE(loads, 3) << "round " << rounds;
  }
  saver.join();
  EXPECT_EQ(saves.status, 0) << saves.err;
  EXPECT_GT(all, 2);
  finder->closeInput();
  EXPECT_EQ(finder->wait(), 0) << finder->errors();
  std::cout << rounds << " rounds answered during the saves, " << all << " loads, at most "
            << most << " begun while one round waited\n";
}

// A driver that writes far more than the host can answer while a load is in
// flight: the host stops reading until its queue is down, and answers every
// message, in order, once the load is in.
TEST_F(Concurrency, AFloodOfMessagesDuringALoadIsAnsweredInFull) {
  std::vector<std::string> many;
  for (int i = 0; i < 20000; ++i) {
    many.push_back(home.path().string() + "/Other/" + std::to_string(i) + ".wav");
  }
  many.push_back(music("a.wav"));
  ASSERT_EQ(companion({"save"}, state(many, "/Alpha")).status, 0);
  auto finder = host();
  // A change is in flight while the flood comes.
  ASSERT_EQ(companion({"save"}, state(many, "/Beta")).status, 0);
  constexpr int kLines = 100000;
  const std::string line = R"({"msg":"badge","url":"file://)" + music("a.wav") + "\"}\n";
  std::thread writer([&] {
    std::string chunk;
    for (int i = 0; i < kLines; ++i) {
      chunk += line;
      if (chunk.size() > 60000) finder->write(std::exchange(chunk, {}));
    }
    finder->write(chunk + R"({"msg":"sync","id":"flood"})" + "\n");
  });
  std::vector<std::string> lines;
  const bool synced = finder->readUntil(R"({"event":"synced","id":"flood"})", &lines,
                                        std::chrono::minutes(5))
                          .has_value();
  writer.join();
  ASSERT_TRUE(synced);
  const std::string answer = R"("setBadgeIdentifier","id":"on","url":"file://)" + music("a.wav");
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [&](const std::string& l) { return l.find(answer) != std::string::npos; }),
            kLines);
  finder->closeInput();
  EXPECT_EQ(finder->wait(), 0) << finder->errors();
}

}  // namespace
}  // namespace ov
