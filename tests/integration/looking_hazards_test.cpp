// The folder of lists behind looking.json in the real world: another
// process holding the turn, the container removed or moved under running
// hosts, entries that are not lists, another user's folder, and writers
// killed inside their turn.  Each with real processes on a private bus.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <thread>

#include "integration/looking_texts.h"
#include "integration/program_fixture.h"

namespace ov {
namespace {

namespace fs = std::filesystem;
using testing::ChildProcess;
using testing::fileJson;
using testing::heard;
using testing::kBin;
using testing::runToEnd;
using testing::TempHome;

// Another user, for what is left by a file manager run under another name.
constexpr uid_t kOther = 65534;

// Another process that holds a lock on a file, as a keeper in its turn or a
// live keeper of a list does: forked, it takes the lock, says so, and keeps
// it until it is killed.  Optionally it then runs as another user.
class LockHolder {
 public:
  explicit LockHolder(const fs::path& file, std::optional<uid_t> as = std::nullopt) {
    const std::string path = file.string();
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      // Only calls that are safe after a fork.  Nothing of the test's is
      // kept open but the pipe, moved to 0: the hosts' input pipes must
      // close when the test closes them.
      if (::dup2(ready[1], 0) != 0 || ::close_range(3, ~0U, 0) != 0) ::_exit(1);
      const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
      struct flock lock {};
      lock.l_type = F_WRLCK;
      lock.l_whence = SEEK_SET;
      if (fd < 0 || ::fcntl(fd, F_OFD_SETLK, &lock) != 0) ::_exit(1);
      if (as && (::syscall(SYS_setresgid, *as, *as, *as) != 0 ||
                 ::syscall(SYS_setresuid, *as, *as, *as) != 0)) {
        ::_exit(1);
      }
      const char byte = 'r';
      if (::write(0, &byte, 1) != 1) ::_exit(1);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char byte = 0;
    held_ = pid_ > 0 && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
  }
  ~LockHolder() { release(); }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  bool held() const { return held_; }

  // Ends the process, and with it the lock.
  void release() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  bool held_ = false;
};

class LookingHazards : public testing::ProgramFixture {
 protected:
  fs::path looking() const { return home.container() / "looking.json"; }
  fs::path lists() const { return home.container() / "looking.d"; }

  // The names in a folder that match, sorted.
  static std::vector<std::string> names(const fs::path& folder,
                                        const std::function<bool(const std::string&)>& match) {
    std::vector<std::string> out;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
      const std::string name = entry.path().filename();
      if (match(name)) out.push_back(name);
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  static std::size_t listCount(const fs::path& folder) {
    return names(folder, [](const std::string& name) { return name.ends_with(".list"); }).size();
  }

  void show(ChildProcess& host, const std::string& url, bool begin = true) {
    host.writeLine(std::string(R"({"msg":")") + (begin ? "begin" : "end") + R"(","url":")" + url +
                   "\"}");
    sync(host, std::to_string(++syncs_));
  }

  static constexpr const char* kStrace = "/usr/bin/strace";

  // Whether strace can trace here (a container may forbid it).
  bool canTrace() {
    return fs::exists(kStrace) &&
           runToEnd({kStrace, "-o", "/dev/null", "/bin/true"}, env).status == 0;
  }

  // A host whose system calls `calls` are delayed, or kill it, as `inject`
  // says in strace's words.
  std::unique_ptr<ChildProcess> traced(const std::string& calls, const std::string& inject) {
    auto tracedEnv = env;
    // LeakSanitizer cannot work in a traced process.
    tracedEnv["ASAN_OPTIONS"] = "detect_leaks=0";
    return std::make_unique<ChildProcess>(
        std::vector<std::string>{kStrace, "-f", "-o", "/dev/null", "-e", "trace=" + calls, "-e",
                                 "inject=" + calls + ":" + inject, kBin + "/orvalune-finder"},
        tracedEnv);
  }

  // The looking.json that a listener heard next.
  static std::string nextLook(ChildProcess& listener) {
    return listener.readUntil("\"notification\"", nullptr, std::chrono::seconds(30)).value_or("");
  }

 private:
  int syncs_ = 0;
};

// The turn is held by another process (a keeper stopped in its turn, or one
// whose disk takes seconds to flush): the host answers at once, and what it
// was told lands once the turn is free, with its look notification after.
TEST_F(LookingHazards, AReportThatCannotTakeItsTurnLandsOnceTheTurnIsFree) {
  ASSERT_EQ(companion({"save"}, state({})).status, 0);
  fs::create_directories(lists());
  fs::permissions(lists(), fs::perms::owner_all);
  ChildProcess listener({kBin + "/orvalune-companion", "listen"}, env);
  ASSERT_TRUE(listener.readUntil("\"event\":\"ready\""));
  auto host = this->host();

  LockHolder turn(lists() / "lock");
  ASSERT_TRUE(turn.held());
  show(*host, "file:///Music");
  show(*host, "file:///Demos");
  show(*host, "file:///Music", /*begin=*/false);
  // Nothing can be written while the other process has its turn, and the
  // companion is not told of a list that is not there yet.
  EXPECT_FALSE(fs::exists(looking()));
  turn.release();
  // The newest list lands, once, then its look notification goes out.
  EXPECT_EQ(nextLook(listener), heard({"/Demos"}));
  EXPECT_EQ(TempHome::read(looking()), fileJson({"/Demos"}));
  EXPECT_EQ(listCount(lists()), 1u);

  // Turns that are free are taken at once, as before.
  show(*host, "file:///Takes");
  EXPECT_EQ(TempHome::read(looking()), fileJson({"/Demos", "/Takes"}));
  EXPECT_EQ(nextLook(listener), heard({"/Demos", "/Takes"}));
  host->closeInput();
  EXPECT_EQ(host->wait(), 0) << host->errors();
}

// The same with the turn held by another host whose disk takes seconds to
// flush each write: the report made meanwhile lands once that turn ends.
TEST_F(LookingHazards, AReportLandsAfterAnotherHostsSlowTurn) {
  if (!canTrace()) GTEST_SKIP() << "strace cannot trace here";
  ASSERT_EQ(companion({"save"}, state({})).status, 0);
  ChildProcess listener({kBin + "/orvalune-companion", "listen"}, env);
  ASSERT_TRUE(listener.readUntil("\"event\":\"ready\""));
  auto slow = traced("fsync,fdatasync", "delay_enter=1500000");
  ASSERT_TRUE(slow->readUntil("\"event\":\"ready\""));
  slow->writeLine(R"({"msg":"begin","url":"file:///Demos"})");
  // Waits until the slow host has its turn: someone holds the lock.
  const auto held = [&] {
    const int fd = ::open((lists() / "lock").c_str(), O_RDONLY | O_CLOEXEC);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    const bool locked = fd >= 0 && ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    if (fd >= 0) ::close(fd);
    return locked;
  };
  for (int i = 0; i < 3000 && !held(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(held());
  auto host = this->host();
  show(*host, "file:///Music");
  EXPECT_EQ(listener.readUntil(heard({"/Demos", "/Music"}), nullptr, std::chrono::seconds(60)),
            heard({"/Demos", "/Music"}));
  EXPECT_EQ(TempHome::read(looking()), fileJson({"/Demos", "/Music"}));
  for (auto* child : {slow.get(), host.get()}) {
    child->closeInput();
    EXPECT_EQ(child->wait(std::chrono::seconds(30)), 0) << child->errors();
  }
}

// The companion may remove its container, or move it aside, at any time:
// the next report of a running host reaches the container now at the path,
// and nothing is written into the one moved aside.
TEST_F(LookingHazards, EachReportReachesTheContainerAtThePathNow) {
  ASSERT_EQ(companion({"save"}, state({})).status, 0);
  auto first = host();
  show(*first, "file:///Music");
  EXPECT_EQ(TempHome::read(looking()), fileJson({"/Music"}));

  // Removed, then made again by the companion's next save.
  fs::remove_all(home.container());
  ASSERT_EQ(companion({"save"}, state({})).status, 0);
  show(*first, "file:///Demos");
  EXPECT_EQ(TempHome::read(looking()), fileJson({"/Demos", "/Music"}));
  EXPECT_EQ(listCount(lists()), 1u);

  // Moved aside, and a new one made: a host started since writes there, and
  // so does the first one at its next report.
  const fs::path aside = home.container().string() + ".old";
  fs::rename(home.container(), aside);
  ASSERT_EQ(companion({"save"}, state({})).status, 0);
  auto second = host();
  show(*second, "file:///Takes");
  EXPECT_EQ(TempHome::read(looking()), fileJson({"/Takes"}));
  show(*first, "file:///Music", /*begin=*/false);
  EXPECT_EQ(TempHome::read(looking()), fileJson({"/Demos", "/Takes"}));
  EXPECT_EQ(listCount(lists()), 2u);
  // The old container keeps what it held, less the first host's list.
  EXPECT_EQ(TempHome::read(aside / "looking.json"), fileJson({"/Demos", "/Music"}));
  EXPECT_EQ(listCount(aside / "looking.d"), 0u);
  EXPECT_TRUE(names(aside, [](const std::string& name) { return name.starts_with("."); }).empty());

  // Gone for good: the reports write nothing, and the host carries on.
  fs::remove_all(home.container());
  show(*first, "file:///Music");
  EXPECT_FALSE(fs::exists(home.container()));
  for (auto* host : {first.get(), second.get()}) {
    host->closeInput();
    EXPECT_EQ(host->wait(), 0) << host->errors();
  }
}

// An entry of the folder that cannot be opened as a list, or a lock that is
// not a lock file, is passed over or replaced: it stops no one's report.
TEST_F(LookingHazards, OneBadEntryNeverStopsTheOthersReports) {
  const fs::path outside = home.path() / "outside";
  const struct {
    const char* what;
    std::function<std::unique_ptr<LockHolder>(const fs::path& folder)> plant;
    std::function<void(const fs::path& folder)> check;
  } cases[] = {
      {"a UNIX socket named as a list",
       [](const fs::path& folder) {
         const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         const std::string path = (folder / "x.list").string();
         path.copy(address.sun_path, sizeof address.sun_path - 1);
         EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
         ::close(fd);
         return nullptr;
       },
       [](const fs::path& folder) {
         EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "x.list")));
       }},
      {"a FIFO named as a list",
       [](const fs::path& folder) {
         EXPECT_EQ(::mkfifo((folder / "y.list").c_str(), 0600), 0);
         return nullptr;
       },
       [](const fs::path& folder) {
         EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "y.list")));
       }},
      {"the lock replaced by a folder",
       [](const fs::path& folder) {
         fs::remove(folder / "lock");
         TempHome::write(folder / "lock" / "deeper" / "note", "x");
         return nullptr;
       },
       [](const fs::path& folder) {
         EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder / "lock")));
       }},
      {"the lock replaced by a link to a file outside",
       [&](const fs::path& folder) {
         fs::remove(folder / "lock");
         TempHome::write(outside, "keep");
         fs::create_symlink(outside, folder / "lock");
         return nullptr;
       },
       [&](const fs::path& folder) {
         EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder / "lock")));
         EXPECT_EQ(TempHome::read(outside), "keep");
       }},
      {"a live list that is not a whole list",
       [](const fs::path& folder) {
         TempHome::write(folder / "torn.list", "9:/short,");
         return std::make_unique<LockHolder>(folder / "torn.list");
       },
       [](const fs::path&) {}},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    fs::remove_all(home.container());
    ASSERT_EQ(companion({"save"}, state({})).status, 0);
    auto other = host();
    show(*other, "file:///Demos");
    auto holder = row.plant(lists());
    EXPECT_TRUE(!holder || holder->held());
    auto host = this->host();
    show(*host, "file:///Music");
    EXPECT_EQ(TempHome::read(looking()), fileJson({"/Demos", "/Music"}));
    show(*other, "file:///Takes");
    EXPECT_EQ(TempHome::read(looking()), fileJson({"/Demos", "/Music", "/Takes"}));
    row.check(lists());
    for (auto* child : {other.get(), host.get()}) {
      child->closeInput();
      EXPECT_EQ(child->wait(), 0) << child->errors();
    }
  }
}

// The same for a user who is not root, who cannot open what root or the user
// himself made unreadable: a list and a lock left by a file manager run as
// root with the user's home, and a dead list without read permission.
TEST_F(LookingHazards, ListsTheUserCannotOpenStopNoReport) {
  ASSERT_EQ(companion({"save"}, state({})).status, 0);
  const auto asOther = [&] {
    auto child = std::make_unique<ChildProcess>(
        std::vector<std::string>{"/usr/bin/setpriv", "--reuid=" + std::to_string(kOther),
                                 "--regid=" + std::to_string(kOther), "--clear-groups",
                                 kBin + "/orvalune-finder"},
        env);
    EXPECT_TRUE(child->readUntil("\"event\":\"ready\""));
    return child;
  };
  // The home is the other user's, as it would be his own.
  for (const auto& entry : fs::recursive_directory_iterator(home.path())) {
    ASSERT_EQ(::lchown(entry.path().c_str(), kOther, kOther), 0);
  }
  ASSERT_EQ(::chown(home.path().c_str(), kOther, kOther), 0);
  fs::permissions(home.path(),
                  fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  auto first = asOther();
  show(*first, "file:///Demos");
  ASSERT_EQ(TempHome::read(looking()), fileJson({"/Demos"}));

  TempHome::write(lists() / "root.list", "6:/Root,");
  fs::permissions(lists() / "root.list", fs::perms::owner_read | fs::perms::owner_write);
  TempHome::write(lists() / "unreadable.list", "7:/Nobody,");
  ASSERT_EQ(::chown((lists() / "unreadable.list").c_str(), kOther, kOther), 0);
  fs::permissions(lists() / "unreadable.list", fs::perms::none);
  // And root's lock, made by the same file manager.
  fs::remove(lists() / "lock");
  TempHome::write(lists() / "lock", "");
  fs::permissions(lists() / "lock", fs::perms::owner_read | fs::perms::owner_write);
  auto second = asOther();
  show(*second, "file:///Music");
  EXPECT_EQ(TempHome::read(looking()), fileJson({"/Demos", "/Music"}));
  show(*first, "file:///Takes");
  EXPECT_EQ(TempHome::read(looking()), fileJson({"/Demos", "/Music", "/Takes"}));
  EXPECT_EQ(listCount(lists()), 2u);
  for (auto* child : {first.get(), second.get()}) {
    child->closeInput();
    EXPECT_EQ(child->wait(), 0) << child->errors();
  }
}

// A container made with umask 0 and a folder of lists made by another user:
// that user's lists never reach this user's looking.json, and the folder is
// made private to this user before it is used.
TEST_F(LookingHazards, AFolderOfListsOfAnotherUserIsNotUsedAsItIs) {
  const struct {
    const char* what;
    uid_t folderOwner;
  } cases[] = {
      {"the folder and the live list of another user", kOther},
      {"a folder of this user's that anyone may write, with another user's live list", ::geteuid()},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    fs::remove_all(home.container());
    ASSERT_EQ(companion({"save"}, state({})).status, 0);
    fs::permissions(home.container(), fs::perms::all);
    fs::create_directories(lists());
    fs::permissions(lists(), fs::perms::all);
    ASSERT_EQ(::chown(lists().c_str(), row.folderOwner, row.folderOwner), 0);
    const fs::path theirs = lists() / "theirs.list";
    TempHome::write(theirs, "7:/Theirs,");
    ASSERT_EQ(::chown(theirs.c_str(), kOther, kOther), 0);
    LockHolder alive(theirs, kOther);
    ASSERT_TRUE(alive.held());

    auto host = this->host();
    show(*host, "file:///Music");
    EXPECT_EQ(TempHome::read(looking()), fileJson({"/Music"}));
    struct stat st {};
    ASSERT_EQ(::stat(lists().c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(listCount(lists()), 1u);
    host->closeInput();
    EXPECT_EQ(host->wait(), 0) << host->errors();
  }
}

// Hosts killed inside their writes, as their new file is flushed or moved
// into place, leave no temporary file behind once a live host has had a
// turn: neither of looking.json, in the container, nor of an ask, in the box.
TEST_F(LookingHazards, WritersKilledInsideTheirWritesLeaveNothingBehind) {
  if (!canTrace()) GTEST_SKIP() << "strace cannot trace here";
  ASSERT_EQ(companion({"save"}, state({})).status, 0);
  const std::string showing = R"({"msg":"begin","url":"file:///Doomed"})";
  const std::string choosing = R"({"msg":"menu","kind":0,"selection":["file://)" +
                               music("Take.wav") + R"("]})" + "\n" + R"({"msg":"run","tag":0})";
  const struct {
    const char* what;
    const char* calls;  // the first of which kills the host
    const std::string& input;
  } cases[] = {
      {"looking.json as it moves into place", "rename,renameat,renameat2", showing},
      {"looking.json as it moves into place, again", "rename,renameat,renameat2", showing},
      {"looking.json as it is flushed", "fsync,fdatasync", showing},
      {"an ask as it is flushed", "fsync,fdatasync", choosing},
      {"an ask as it is flushed, again", "fsync,fdatasync", choosing},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    auto doomed = traced(row.calls, "signal=KILL");
    ASSERT_TRUE(doomed->readUntil("\"event\":\"ready\""));
    doomed->writeLine(row.input);
    EXPECT_EQ(doomed->wait(std::chrono::seconds(30)), 128 + SIGKILL);
  }
  EXPECT_FALSE(fs::exists(looking()));
  auto host = this->host();
  show(*host, "file:///Music");
  EXPECT_EQ(TempHome::read(looking()), fileJson({"/Music"}));
  const auto hidden = [](const std::string& name) { return name.starts_with("."); };
  EXPECT_EQ(names(home.container(), hidden), std::vector<std::string>{});
  EXPECT_EQ(names(home.container() / "asks", hidden), std::vector<std::string>{});
  EXPECT_EQ(listCount(lists()), 1u);
  host->closeInput();
  EXPECT_EQ(host->wait(), 0) << host->errors();
}

}  // namespace
}  // namespace ov
