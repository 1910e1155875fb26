// Two hosts on one state, as two windows of a file manager that runs a
// process per window: each answers exactly as a host alone does, and both
// follow every save, one that comes between their loads included.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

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
  for (const std::string file : {"d.wav", "Rain.wav", "new.wav"}) {
    EXPECT_EQ(menu(*first, file), menu(*third, file)) << file;
    EXPECT_EQ(menu(*second, file), menu(*third, file)) << file;
  }
  for (auto* child : {first.get(), second.get(), third.get()}) {
    child->closeInput();
    EXPECT_EQ(child->wait(), 0) << child->errors();
  }
}

}  // namespace
}  // namespace ov
