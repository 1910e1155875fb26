// A throwaway home on the test's private session bus, with helpers that run
// the real programs in it: the companion to its end, the host as a child
// that is driven line by line.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "integration/child_process.h"
#include "support/temp_home.h"

namespace ov::testing {

inline const std::string kBin = ORVALUNE_BIN_DIR;

class ProgramFixture : public ::testing::Test {
 protected:
  /// The home lies in `base` when given, else with the temporary files.
  explicit ProgramFixture(const std::filesystem::path& base = {})
      : home(base.empty() ? std::filesystem::temp_directory_path() : base) {
    env = {{"HOME", home.path().string()},
           {"XDG_DATA_HOME", (home.path() / ".local/share").string()},
           {"XDG_CONFIG_HOME", (home.path() / ".config").string()},
           {"LANGUAGE", ""},
           {"LC_ALL", ""},
           {"LC_MESSAGES", ""},
           {"LANG", "C.UTF-8"},
           // The user's runtime folder of a desktop session, where the
           // processes of one home share what they loaded.
           {"XDG_RUNTIME_DIR", (home.path() / "run").string()}};
    std::filesystem::create_directories(home.path() / "Music/sub");
    std::filesystem::create_directories(home.path() / "run");
    std::filesystem::permissions(home.path() / "run", std::filesystem::perms::owner_all);
  }

  Finished companion(const std::vector<std::string>& args, const std::string& input = "") {
    std::vector<std::string> argv{kBin + "/orvalune-companion"};
    argv.insert(argv.end(), args.begin(), args.end());
    return runToEnd(argv, env, input);
  }

  std::unique_ptr<ChildProcess> host() {
    auto child =
        std::make_unique<ChildProcess>(std::vector<std::string>{kBin + "/orvalune-finder"}, env);
    startup.clear();
    EXPECT_TRUE(child->readUntil("\"event\":\"ready\"", &startup));
    return child;
  }

  // Everything the host says up to the answer of a sync.
  static std::vector<std::string> sync(ChildProcess& child, const std::string& id) {
    std::vector<std::string> lines;
    child.writeLine(R"({"msg":"sync","id":")" + id + "\"}");
    EXPECT_TRUE(child.readUntil(R"({"event":"synced","id":")" + id + "\"}", &lines));
    return lines;
  }

  std::string music(const std::string& name = "") const {
    return (home.path() / "Music").string() + (name.empty() ? "/" : "/" + name);
  }

  // A signed-in state with one folder and an upload for each file.
  static std::string state(const std::vector<std::string>& uploads,
                           const std::string& folder = "/Demos") {
    std::string list;
    for (const auto& file : uploads) {
      if (!list.empty()) list += ",";
      list += R"({"file":")" + file + R"(","size":1,"mtime":1,"path":")" + folder +
              R"(/a.wav","link":"l","at":1})";
    }
    return R"({"signedIn":true,"pro":false,"folders":[")" + folder +
           R"("],"songs":[],"busy":[],"uploads":[)" + list + "]}";
  }

  TempHome home;
  std::map<std::string, std::string> env;
  std::vector<std::string> startup;
};

}  // namespace ov::testing
