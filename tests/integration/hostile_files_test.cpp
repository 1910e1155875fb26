// The programs against a hostile or unlucky container: items of the wrong
// kind where state.json, an ask file or the box should be, a full file
// system and a read-only one.  Whatever happens, the host stays alive and
// answers, nothing partial or temporary is left, and no run URL is opened
// without its ask file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <thread>

#include "integration/private_mounts.h"
#include "integration/program_fixture.h"
#include "support/hostile_items.h"

namespace ov {
namespace {

namespace fs = std::filesystem;
using testing::ChildProcess;
using testing::TempHome;

constexpr const char* kId = "0C4A1B9E-5D2F-4E61-9A3B-7F0D2C8E6B15";
constexpr std::uintmax_t kGiB = 1ull << 30;

class HostileFiles : public testing::ProgramFixture {
 protected:
  HostileFiles() {
    // Should a read run away, it aborts at the first huge allocation
    // instead of taking the machine's memory first.
    env["ASAN_OPTIONS"] = "max_allocation_size_mb=256";
    fs::create_directories(home.container());
  }

  fs::path stateFile() const { return home.container() / "state.json"; }
  fs::path box() const { return home.container() / "asks"; }

  // The host's answer to a menu for one file.
  static std::string menu(ChildProcess& finder, const std::string& file) {
    finder.writeLine(R"({"msg":"menu","kind":0,"selection":["file://)" + file + "\"]}");
    return finder.readUntil("\"event\":\"menu\"").value_or("(no answer)");
  }

  // Chooses the first item of a menu and gives everything the host said
  // up to the sync after it.
  static std::vector<std::string> runFirstItem(ChildProcess& finder, const std::string& file) {
    EXPECT_NE(menu(finder, file).find("\"tag\":0"), std::string::npos);
    finder.writeLine(R"({"msg":"run","tag":0})");
    return sync(finder, "ran");
  }

  static bool opensUrl(const std::vector<std::string>& lines) {
    return std::any_of(lines.begin(), lines.end(),
                       [](const std::string& l) { return l.find("openURL") != std::string::npos; });
  }

  // What the atomic writes may have left: temporary files anywhere below.
  std::vector<std::string> temporaries() const {
    std::vector<std::string> found;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(home.path(), error);
         it != fs::recursive_directory_iterator(); it.increment(error)) {
      if (it->path().filename().string().starts_with(".tmp-")) found.push_back(it->path());
    }
    return found;
  }

  void expectHostEndsWell(ChildProcess& finder) {
    EXPECT_TRUE(sync(finder, "alive").empty());
    finder.closeInput();
    EXPECT_EQ(finder.wait(), 0) << finder.errors();
    EXPECT_EQ(temporaries(), std::vector<std::string>{});
  }
};

TEST_F(HostileFiles, TheHostStartsAndAnswersWhateverKindOfItemStateJsonIs) {
  const fs::path elsewhere = home.path() / "elsewhere.json";
  TempHome::write(elsewhere, state({}));
  auto items = testing::hostileItems(kGiB);
  items.push_back(
      {"link to a state", [&](const fs::path& p) { fs::create_symlink(elsewhere, p); }});
  for (const auto& item : items) {
    SCOPED_TRACE(item.name);
    const bool loads = item.name == std::string("link to a state");
    fs::remove_all(stateFile());
    item.make(stateFile());
    auto finder = host();
    EXPECT_EQ(startup.size(), 2u) << finder->errors();
    // The empty state offers only signing in; the loaded one offers uploads.
    const std::string answer = menu(*finder, music("a.wav"));
    EXPECT_NE(answer.find(loads ? "\"Library\"" : "Sign In to orvalune"), std::string::npos)
        << answer;
    expectHostEndsWell(*finder);
  }
}

TEST_F(HostileFiles, TakeAcceptsOnlyARegularFileInTheBoxAndRemovesAnythingElse) {
  fs::create_directories(box());
  const fs::path ask = TempHome::write(home.path() / "ask", "orvalune://signin");
  const fs::path file = box() / kId;
  const std::string runUrl = std::string("orvalune://run?id=") + kId;
  auto items = testing::hostileItems(kGiB);
  items.push_back({"link to a fresh ask", [&](const fs::path& p) { fs::create_symlink(ask, p); }});
  for (const auto& item : items) {
    SCOPED_TRACE(item.name);
    fs::remove_all(file);
    item.make(file);
    const auto taken = companion({"take", runUrl});
    EXPECT_EQ(taken.status, 1);
    EXPECT_EQ(taken.out, "");
    EXPECT_TRUE(taken.err.starts_with("orvalune-companion: take: ")) << taken.err;
    EXPECT_EQ(std::count(taken.err.begin(), taken.err.end(), '\n'), 1) << taken.err;
    // A folder is the one thing that cannot simply be removed.
    EXPECT_EQ(fs::exists(fs::symlink_status(file)), item.name == std::string("folder"));
  }
  fs::remove_all(file);
  // What a link pointed to is left alone; a real ask file is taken.
  EXPECT_EQ(TempHome::read(ask), "orvalune://signin");
  fs::copy_file(ask, file);
  const auto taken = companion({"take", runUrl});
  EXPECT_EQ(taken.status, 0) << taken.err;
  EXPECT_EQ(taken.out, "orvalune://signin\n");
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(HostileFiles, ABoxThatIsNotARealFolderGetsNoAskAndOpensNoRunUrl) {
  ASSERT_EQ(companion({"save"}, state({})).status, 0);
  const fs::path target = home.path() / "target";
  const struct {
    const char* name;
    std::function<void()> make;
  } cases[] = {
      {"link to a folder",
       [&] {
         fs::create_directory(target);
         fs::create_directory_symlink(target, box());
       }},
      {"file", [&] { TempHome::write(box(), "not a folder"); }},
      {"dangling link", [&] { fs::create_directory_symlink(target, box()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(target);
    fs::remove(box());
    c.make();
    auto finder = host();
    EXPECT_FALSE(opensUrl(runFirstItem(*finder, music("a.wav"))));
    EXPECT_FALSE(fs::exists(target) && !fs::is_empty(target));
    EXPECT_FALSE(fs::is_directory(fs::symlink_status(box())));
    expectHostEndsWell(*finder);
  }
}

// The state file near its size bound: a valid state padded with spaces to
// `size` bytes, then `tail`.
void writePadded(const fs::path& file, const std::string& state, std::size_t size,
                 const std::string& tail = "") {
  std::ofstream out(file, std::ios::binary);
  out << state.substr(0, state.size() - 1);
  const std::string spaces(1 << 20, ' ');
  for (std::size_t left = size - state.size(); left > 0;) {
    const std::size_t n = std::min(left, spaces.size());
    out.write(spaces.data(), static_cast<std::streamsize>(n));
    left -= n;
  }
  out << '}' << tail;
}

// What /proc says of a process, in kB: "VmSize", "VmRSS".
std::size_t statusKb(int pid, const std::string& key) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(key + ":")) return std::stoull(line.substr(key.size() + 1));
  }
  ADD_FAILURE() << "no " << key << " for process " << pid;
  return 0;
}

// Under a limit of address space (ulimit -v), a state the memory cannot hold
// must not end the file manager: it is read in full while its records fit,
// and is the empty state once they do not.  The sanitizers map more address
// space than any such limit leaves, so this runs in the release build's test.
TEST_F(HostileFiles, AStateNearTheSizeBoundUnderALimitOfAddressSpace) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's shadow memory leaves no room under a limit of address space";
#endif
  constexpr std::size_t kMiB = 1 << 20;
  // What the host maps of its own, with a state of nothing.
  TempHome::write(stateFile(), state({}));
  std::size_t own = 0;
  {
    auto finder = host();
    own = statusKb(finder->pid(), "VmSize") * 1024;
    expectHostEndsWell(*finder);
  }
  writePadded(stateFile(), state({music("a.wav")}), 300'000'000);
  const struct {
    const char* name;
    std::size_t limit;
    const char* answer;
  } cases[] = {
      {"2 GiB: the records fit", std::size_t{2} << 30, "\"Library\""},
      {"room for the file alone", own + 400 * kMiB, "Sign In to orvalune"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ChildProcess finder({"/usr/bin/prlimit", "--as=" + std::to_string(c.limit), "--",
                         testing::kBin + "/orvalune-finder"},
                        env);
    ASSERT_TRUE(finder.readUntil("\"event\":\"ready\"")) << finder.errors();
    const std::string answer = menu(finder, music("a.wav"));
    EXPECT_NE(answer.find(c.answer), std::string::npos) << answer << finder.errors();
    expectHostEndsWell(finder);
  }
}

// A huge state, refused, then a small one: the memory the huge one took goes
// back to the system rather than wait, kept in reserve, for a state as large.
TEST_F(HostileFiles, AHugeStateGivesItsMemoryBackOnceASmallOneFollows) {
  constexpr std::size_t kHuge = 500'000'000;
  writePadded(stateFile(), state({music("a.wav")}), kHuge, "not JSON");
  auto finder = host();
  EXPECT_NE(menu(*finder, music("a.wav")).find("Sign In to orvalune"), std::string::npos);
  ASSERT_EQ(companion({"save"}, state({music("a.wav")})).status, 0);
  // The saved state is in once a menu offers uploads.
  std::string answer;
  for (int tries = 0; tries < 600 && answer.find("\"Library\"") == std::string::npos; ++tries) {
    if (tries) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    answer = menu(*finder, music("a.wav"));
  }
  EXPECT_NE(answer.find("\"Library\""), std::string::npos) << answer;
  // Read in full, the huge file was resident; what stays is the host's own.
  EXPECT_LT(statusKb(finder->pid(), "VmRSS") * 1024, kHuge / 4);
  expectHostEndsWell(*finder);
}

// A container that cannot take a write: the companion says so and fails,
// the old state stays and is still announced; the host goes on with it.
class UnwritableContainer : public HostileFiles {
 protected:
  void SetUp() override {
    if (const std::string why = testing::enterPrivateMounts(); !why.empty()) GTEST_SKIP() << why;
  }

  void expectNothingLost(const std::string& reason) {
    ChildProcess listener({testing::kBin + "/orvalune-companion", "listen"}, env);
    ASSERT_TRUE(listener.readUntil("\"event\":\"ready\""));
    auto finder = host();
    const auto saved = companion({"save"}, state({music("a.wav")}, "/Other"));
    EXPECT_NE(saved.status, 0);
    EXPECT_EQ(saved.err, "orvalune-companion: save: cannot write " + stateFile().string() + ": " +
                             reason + "\n");
    EXPECT_EQ(TempHome::read(stateFile()), before);
    EXPECT_EQ(listener.readUntil("\"notification\""), R"({"notification":"changed"})");
    // The old state answers, and a chosen item that cannot be written
    // opens nothing.
    finder->writeLine(R"({"msg":"begin","url":"file://)" + music() + "\"}");
    EXPECT_NE(menu(*finder, music("a.wav")).find("\"Demos\""), std::string::npos);
    EXPECT_FALSE(opensUrl(runFirstItem(*finder, music("a.wav"))));
    expectHostEndsWell(*finder);
  }

  std::string before;
};

TEST_F(UnwritableContainer, AFullFileSystemLosesNothing) {
  const auto mounted = testing::Mount::tmpfs(home.container(), 64 * 1024);
  ASSERT_TRUE(mounted);
  ASSERT_EQ(companion({"save"}, state({})).status, 0);
  before = TempHome::read(stateFile());
  fs::create_directories(box());
  // Every block taken: the next write of any size fails.
  {
    std::ofstream filler(home.container() / "filler", std::ios::binary);
    const std::string block(4096, 'x');
    while (filler.write(block.data(), block.size())) {
    }
  }
  expectNothingLost("No space left on device");
}

TEST_F(UnwritableContainer, AReadOnlyContainerLosesNothing) {
  ASSERT_EQ(companion({"save"}, state({})).status, 0);
  before = TempHome::read(stateFile());
  fs::create_directories(box());
  const auto mounted = testing::Mount::readOnly(home.container());
  ASSERT_TRUE(mounted);
  expectNothingLost("Read-only file system");
}

}  // namespace
}  // namespace ov
