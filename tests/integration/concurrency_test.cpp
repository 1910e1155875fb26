// The companion's save rewriting state.json over and over while the host
// answers menus: every menu comes from one whole state, never from a mix of two and
// never from the empty state that a torn read would give.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <set>
#include <thread>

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
    saves = testing::runToEnd({testing::kBin + "/ov_save_loop", fileA, fileB, "2000"}, env);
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

}  // namespace
}  // namespace ov
