// Two hosts on one state, as two windows of a file manager that runs a
// process per window: each answers exactly as a host alone does, and both
// follow every save, one that comes between their loads included.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <thread>

#include "integration/program_fixture.h"

namespace ov {
namespace {

using testing::ChildProcess;

class TwoProcesses : public testing::ProgramFixture {
 protected:
  // A state whose badges, folders and song matches all differ from the
  // other's.
  std::string account(const std::string& uploaded, const std::string& folder) const {
    const std::string upload = R"({"file":")" + music(uploaded) +
                               R"(","size":1,"mtime":1,"path":")" + folder +
                               R"(/x.wav","link":"https://l/)" + uploaded + R"(","at":1})";
    return R"({"signedIn":true,"pro":true,"folders":[")" + folder + R"("],"songs":[)" +
           R"({"path":")" + folder + R"(/Rain.wav","name":"Rain","at":2}],"busy":[],)" +
           R"("uploads":[)" + upload + "]}";
  }

  std::unique_ptr<ChildProcess> shown() {
    auto child = host();
    child->writeLine(R"({"msg":"begin","url":"file://)" + music() + "\"}");
    sync(*child, "shown");
    return child;
  }

  // The badge lines a host sends up to a sync, once it follows the state
  // that uploads `uploaded`: the menu of that file then offers its link.
  std::vector<std::string> follow(ChildProcess& child, const std::string& uploaded) {
    std::vector<std::string> badges;
    for (int tries = 0; tries < 600; ++tries) {
      for (auto& line : sync(child, "follow"))
        if (line.find("setBadgeIdentifier") != std::string::npos) badges.push_back(line);
      if (menu(child, uploaded).find("Copy orvalune Link") != std::string::npos) return badges;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "the host did not follow the state that uploads " << uploaded;
    return badges;
  }

  // Whether the process maps a state that one of the hosts laid out for
  // the others.
  static bool mapsShared(int pid, const std::string& name = "memfd:orvalune-state") {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; std::getline(maps, line);)
      if (line.find(name) != std::string::npos) return true;
    return false;
  }

  // Hosts share their state once no new one came for a while (ten seconds),
  // and a host that found none to share with looks again every minute:
  // waits for that, for two minutes at most.
  static bool sharesSoon(int pid) {
    for (int tries = 0; tries < 1200; ++tries) {
      if (mapsShared(pid)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  // Where the hosts of the home offer what they loaded.
  std::filesystem::path offers() const {
    for (const auto& entry : std::filesystem::directory_iterator(home.path() / "run"))
      if (entry.path().filename().string().starts_with("orvalune-")) return entry.path();
    ADD_FAILURE() << "no folder of offers";
    return home.path() / "run";
  }

  std::string menu(ChildProcess& child, const std::string& file) const {
    child.writeLine(R"({"msg":"menu","kind":0,"selection":["file://)" + music(file) + "\"]}");
    return child.readUntil("\"event\":\"menu\"").value_or("(no answer)");
  }

  // Runs the menu item titled `title` of `file`'s menu; gives what its ask
  // file holds, which the run URL names by an id of its own.
  std::string ask(ChildProcess& child, const std::string& file, const std::string& title) {
    const std::string answer = menu(child, file);
    std::smatch found;
    if (!std::regex_search(answer, found,
                           std::regex("\"title\":\"" + title + "\",[^}]*\"tag\":([0-9]+)"))) {
      ADD_FAILURE() << "no item \"" << title << "\" in " << answer;
      return {};
    }
    child.writeLine(R"({"msg":"run","tag":)" + found[1].str() + "}");
    const auto opened = child.readUntil("openURL");
    std::smatch id;
    if (!opened || !std::regex_search(*opened, id, std::regex("id=([0-9A-F-]+)"))) {
      ADD_FAILURE() << "no run URL: " << opened.value_or("(none)");
      return {};
    }
    const auto file_ = home.container() / "asks" / id[1].str();
    std::string bytes = testing::TempHome::read(file_);
    std::filesystem::remove(file_);
    return bytes;
  }
};

TEST_F(TwoProcesses, EachAnswersAsOneAloneAndBothFollowEverySave) {
  ASSERT_EQ(companion({"save"}, account("a.wav", "/Alpha")).status, 0);
  auto first = shown();
  auto second = shown();
  EXPECT_EQ(follow(*first, "a.wav"), follow(*second, "a.wav"));

  for (const auto& [file, title] :
       std::vector<std::pair<std::string, std::string>>{{"a.wav", "Copy orvalune Link"},
                                                        {"Rain.wav", "Rain  ·  Alpha"},
                                                        {"new.wav", "Alpha"}}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(menu(*first, file), menu(*second, file));
    const std::string asked = ask(*first, file, title);
    EXPECT_FALSE(asked.empty());
    EXPECT_EQ(asked, ask(*second, file, title));
  }

  // A save, and another right behind it: each host may load the first or
  // not; both end on the second, with the same badges on the way.
  ASSERT_EQ(companion({"save"}, account("b.wav", "/Beta")).status, 0);
  ASSERT_EQ(companion({"save"}, account("c.wav", "/Gamma")).status, 0);
  const auto firstBadges = follow(*first, "c.wav");
  const auto secondBadges = follow(*second, "c.wav");
  ASSERT_FALSE(firstBadges.empty());
  ASSERT_FALSE(secondBadges.empty());
  EXPECT_EQ(firstBadges.back(), secondBadges.back());
  EXPECT_EQ(menu(*first, "new.wav"), menu(*second, "new.wav"));
  EXPECT_NE(menu(*second, "new.wav").find("\"Gamma\""), std::string::npos);

  // A third host started between the two hosts' loads of a save answers
  // as they do once all follow it.
  ASSERT_EQ(companion({"save"}, account("d.wav", "/Delta")).status, 0);
  auto third = shown();
  follow(*first, "d.wav");
  follow(*second, "d.wav");
  follow(*third, "d.wav");
  std::map<std::string, std::string> before;
  for (const std::string file : {"d.wav", "Rain.wav", "new.wav"}) {
    before[file] = menu(*third, file);
    EXPECT_EQ(menu(*first, file), before[file]) << file;
    EXPECT_EQ(menu(*second, file), before[file]) << file;
  }
  // Once quiet, one of them lays its state out and the others use that: the
  // same answers, and the same ask.
  for (auto* child : {first.get(), second.get(), third.get()}) EXPECT_TRUE(sharesSoon(child->pid()));
  for (const auto& [file, menuBefore] : before) {
    for (auto* child : {first.get(), second.get(), third.get()}) {
      EXPECT_EQ(menu(*child, file), menuBefore) << file;
    }
  }
  EXPECT_EQ(ask(*first, "Rain.wav", "Rain  ·  Delta"), ask(*third, "Rain.wav", "Rain  ·  Delta"));
  // The next save is read by each again.
  ASSERT_EQ(companion({"save"}, account("e.wav", "/Epsilon")).status, 0);
  for (auto* child : {first.get(), second.get(), third.get()}) {
    follow(*child, "e.wav");
    EXPECT_NE(menu(*child, "new.wav").find("\"Epsilon\""), std::string::npos);
  }
  for (auto* child : {first.get(), second.get(), third.get()}) {
    child->closeInput();
    EXPECT_EQ(child->wait(), 0) << child->errors();
  }
}

// A host started after the other's quiet moment, when that one found no
// process to share with: the two still come to share one copy.
TEST_F(TwoProcesses, AHostThatComesLaterSharesWithOneAlreadyQuiet) {
  ASSERT_EQ(companion({"save"}, account("a.wav", "/Alpha")).status, 0);
  auto first = shown();
  follow(*first, "a.wav");
  // Its quiet moment passes with no other process.
  std::this_thread::sleep_for(std::chrono::seconds(12));
  EXPECT_FALSE(mapsShared(first->pid()));
  auto second = shown();
  follow(*second, "a.wav");
  EXPECT_TRUE(sharesSoon(second->pid()));
  EXPECT_TRUE(sharesSoon(first->pid()));
  EXPECT_EQ(menu(*first, "new.wav"), menu(*second, "new.wav"));
  for (auto* child : {first.get(), second.get()}) {
    child->closeInput();
    EXPECT_EQ(child->wait(), 0) << child->errors();
  }
}

// What another process of the user may have left where the hosts offer
// what they loaded: no offer, garbage, or a sealed block that is no state
// of this build at the address offered.  A host that meets any of them when
// it would share its state lays out its own, and answers as the others do.
TEST_F(TwoProcesses, AHostThatFindsABadOfferLaysOutItsOwn) {
  ASSERT_EQ(companion({"save"}, account("a.wav", "/Alpha")).status, 0);
  auto first = shown();
  auto second = shown();
  follow(*first, "a.wav");
  follow(*second, "a.wav");
  ASSERT_TRUE(sharesSoon(first->pid()));
  ASSERT_TRUE(sharesSoon(second->pid()));
  const auto newest = offers() / "newest";
  const std::string offer = testing::TempHome::read(newest);
  const std::string expected = menu(*first, "new.wav");
  ASSERT_NE(expected.find("\"Alpha\""), std::string::npos);

  // The block offered, with one byte of its header changed, in a sealed
  // memory file of this process, offered at the same address.
  long pid = 0;
  int fd = -1;
  unsigned long long device = 0, inode = 0, size = 0, address = 0;
  ASSERT_EQ(std::sscanf(offer.c_str(), "%ld %d %llu %llu %llu %llx", &pid, &fd, &device, &inode,
                        &size, &address),
            6);
  std::string bytes = testing::TempHome::read("/proc/" + std::to_string(pid) + "/fd/" +
                                              std::to_string(fd));
  ASSERT_EQ(bytes.size(), size);
  // Were it read, its folder would show as another.
  const auto folder = bytes.find("Alpha");
  ASSERT_NE(folder, std::string::npos);
  bytes.replace(folder, 5, "Omega");
  bytes[8] ^= 1;
  const int spoiled = ::memfd_create("spoiled", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  ASSERT_GE(spoiled, 0);
  ASSERT_EQ(::write(spoiled, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ASSERT_EQ(::fcntl(spoiled, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE), 0);
  struct stat st;
  ASSERT_EQ(::fstat(spoiled, &st), 0);
  char spoiledOffer[160];
  std::snprintf(spoiledOffer, sizeof spoiledOffer, "%ld %d %llu %llu %llu %llx\n",
                static_cast<long>(::getpid()), spoiled,
                static_cast<unsigned long long>(st.st_dev),
                static_cast<unsigned long long>(st.st_ino), size, address);

  const std::vector<std::pair<std::string, std::string>> cases = {
      {"no offer", ""}, {"garbage", "garbage\n"}, {"a block of another build", spoiledOffer}};
  for (const auto& [what, text] : cases) {
    SCOPED_TRACE(what);
    std::filesystem::remove(newest);
    if (!text.empty()) testing::TempHome::write(newest, text);
    auto host = shown();
    follow(*host, "a.wav");
    EXPECT_TRUE(sharesSoon(host->pid()));
    EXPECT_FALSE(mapsShared(host->pid(), "memfd:spoiled"));
    EXPECT_EQ(menu(*host, "new.wav"), expected);
    host->closeInput();
    EXPECT_EQ(host->wait(), 0) << host->errors();
  }
  ::close(spoiled);
  for (auto* child : {first.get(), second.get()}) {
    child->closeInput();
    EXPECT_EQ(child->wait(), 0) << child->errors();
  }
}

}  // namespace
}  // namespace ov
