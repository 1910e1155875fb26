// Several hosts on one bus and one container, as a file manager that runs
// several processes (a window each, a desktop beside the windows): the list
// of shown folders, and what a listening companion reads on each look
// notification, is what any of them shows.
#include <gtest/gtest.h>
#include <signal.h>

#include "integration/looking_texts.h"
#include "integration/program_fixture.h"

namespace ov {
namespace {

using testing::ChildProcess;
using testing::fileJson;
using testing::heard;
using testing::kBin;
using testing::TempHome;

using Looking = testing::ProgramFixture;

TEST_F(Looking, EveryLiveHostsFoldersAreListedAndAKilledHostsDropOut) {
  ASSERT_EQ(companion({"save"}, state({})).status, 0);  // makes the container
  ChildProcess listener({kBin + "/orvalune-companion", "listen"}, env);
  ASSERT_TRUE(listener.readUntil("\"event\":\"ready\""));
  std::unique_ptr<ChildProcess> hosts[] = {host(), host(), host()};
  const auto looking = home.container() / "looking.json";
  const auto lists = [&] {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(home.container() / "looking.d")) {
      count += entry.path().extension() == ".list";
    }
    return count;
  };

  struct Step {
    int host;
    bool begin;
    const char* url;
    std::vector<std::string> listed;
  };
  int syncs = 0;
  const auto run = [&](const Step& step) {
    ChildProcess& host = *hosts[step.host];
    host.writeLine(std::string(R"({"msg":")") + (step.begin ? "begin" : "end") + R"(","url":")" +
                   step.url + "\"}");
    sync(host, std::to_string(++syncs));
    EXPECT_EQ(TempHome::read(looking), fileJson(step.listed));
    // A look goes out when a folder is shown, never when one is no longer.
    if (step.begin) {
      EXPECT_EQ(listener.readUntil("\"notification\""), heard(step.listed));
    }
  };

  const Step before[] = {
      {0, true, "file:///Music", {"/Music"}},
      {1, true, "file:///Demos", {"/Demos", "/Music"}},
      {2, true, "file:///Music", {"/Demos", "/Music"}},  // shown by two, listed once
      {2, true, "file:///Takes", {"/Demos", "/Music", "/Takes"}},
      {1, true, "file:///Takes", {"/Demos", "/Music", "/Takes"}},
      {1, true, "file:///Only%20B", {"/Demos", "/Music", "/Only B", "/Takes"}},
      {0, false, "file:///Music", {"/Demos", "/Music", "/Only B", "/Takes"}},  // 2 shows it still
      {2, true, "file:///Music", {"/Demos", "/Music", "/Only B", "/Takes"}},
      {2, false, "file:///Music", {"/Demos", "/Only B", "/Takes"}},  // twice in one, ended once
  };
  for (std::size_t i = 0; i < std::size(before); ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    run(before[i]);
  }
  EXPECT_EQ(lists(), 3u);

  // Host 1 is killed: it can do nothing about its list, and the next write
  // leaves its folders out all the same.
  ASSERT_EQ(::kill(hosts[1]->pid(), SIGKILL), 0);
  EXPECT_EQ(hosts[1]->wait(), 128 + SIGKILL);
  const Step after[] = {
      {0, true, "file:///Music", {"/Music", "/Takes"}},
      {0, false, "file:///Music", {"/Takes"}},
      {2, false, "file:///Takes", {}},
  };
  for (std::size_t i = 0; i < std::size(after); ++i) {
    SCOPED_TRACE("after the kill, step " + std::to_string(i));
    run(after[i]);
  }
  EXPECT_EQ(lists(), 2u);

  // Hosts that end take their lists with them.
  for (int i : {0, 2}) {
    hosts[i]->closeInput();
    EXPECT_EQ(hosts[i]->wait(), 0) << hosts[i]->errors();
  }
  EXPECT_EQ(lists(), 0u);
  EXPECT_EQ(TempHome::read(looking), "[]");
}

}  // namespace
}  // namespace ov
