/*
 * Runs Nautilus as a child process and turns its standard output and error into timed lines. The
 * constructor spawns the child with both streams on one pipe, then starts a thread that copies the
 * bytes to the log and appends complete lines to lines_ under mutex_. Callers take a mark before
 * they act and later read or wait for the lines after it; the list only grows, so a mark stays
 * valid. A second pipe, stop_, ends the thread in the destructor.
 */
#include "nautilus/nautilus_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace ov::bench {
namespace {

constexpr std::string_view kModulePrefix = "orvalune-DEBUG: ";

// The moment of a "HH:MM:SS.mmm" stamp of today's local time on the steady
// clock, given when the line arrived: a stamp is never after its arrival,
// and the two are less than a day apart.
std::optional<Clock::time_point> stampTime(std::string_view stamp, Clock::time_point arrived,
                                           const timespec& arrivedReal) {
  int h = 0, m = 0, s = 0, ms = 0;
  if (stamp.size() != 12 ||
      std::sscanf(std::string(stamp).c_str(), "%2d:%2d:%2d.%3d", &h, &m, &s, &ms) != 4) {
    return std::nullopt;
  }
  tm local{};
  const time_t seconds = arrivedReal.tv_sec;
  localtime_r(&seconds, &local);
  const long long dayMs = 86'400'000;
  const long long nowMs = ((local.tm_hour * 60LL + local.tm_min) * 60 + local.tm_sec) * 1000 +
                          arrivedReal.tv_nsec / 1'000'000;
  const long long stampMs = ((h * 60LL + m) * 60 + s) * 1000 + ms;
  // The second remainder brings a negative difference back into one day: an arrival at
  // 00:00:00.005 and a stamp of 23:59:59.990 give 5 - 86399990 = -86399985, which becomes 15 ms.
  const long long behind = ((nowMs - stampMs) % dayMs + dayMs) % dayMs;
  return arrived - std::chrono::milliseconds(behind);
}

}  // namespace

NautilusProcess::NautilusProcess(const std::vector<std::string>& argv,
                                 const std::map<std::string, std::string>& env,
                                 const std::string& log) {
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    // Inherited entries that env also names are left out, so the child sees only the value from
    // env.
    if (!env.count(entry.substr(0, entry.find('=')))) environment.push_back(entry);
  }
  for (const auto& [key, value] : env) environment.push_back(key + "=" + value);
  std::vector<char*> args, envp;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  // These pointers lead into the strings of environment, so they are taken only once that list has
  // stopped growing.
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  int pipe[2];
  // Close-on-exec keeps these descriptors from the child; the copies dup2 makes on its output
  // streams do not carry the flag.
  if (::pipe2(pipe, O_CLOEXEC) != 0 || ::pipe2(stop_, O_CLOEXEC) != 0) {
    throw std::runtime_error("cannot make a pipe");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, pipe[1], STDERR_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  log_ = std::fopen(log.c_str(), "w");
  started_ = Clock::now();
  const int error =
      ::posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), envp.data());
  // The parent's write end is closed on success and failure alike: while it stayed open, the
  // reader could see no end of file.
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe[1]);
  if (error) {
    ::close(pipe[0]);
    if (log_) std::fclose(log_);
    throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(error));
  }
  // Started last, because the thread uses log_ and stop_ without a lock.
  reader_ = std::thread([this, fd = pipe[0]] { read(fd); });
}

NautilusProcess::~NautilusProcess() {
  if (running()) {
    ::kill(pid_, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (running() && Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (running()) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  // A helper Nautilus started may still hold the pipe open: the reader
  // stops on its own signal rather than on the pipe's end.
  (void)!::write(stop_[1], "x", 1);
  // The thread must be over before the stop pipe and the log, which it uses, are closed.
  reader_.join();
  ::close(stop_[0]);
  ::close(stop_[1]);
  if (log_) std::fclose(log_);
}

bool NautilusProcess::running() {
  int status = 0;
  std::lock_guard lock(mutex_);
  if (pid_ <= 0) return false;
  if (::waitpid(pid_, &status, WNOHANG) == pid_) {
    // A negative pid_ records that the child was reaped, so later calls neither wait for nor
    // signal a number the system may have given to another process.
    pid_ = -pid_;
    return false;
  }
  return true;
}

void NautilusProcess::read(int fd) {
  std::string pending;
  char buffer[65536];
  for (;;) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    // An interrupted poll leaves both revents at zero, so the loop just goes round again.
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) break;
    if (fds[1].revents) break;
    if (!fds[0].revents) continue;
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    const auto arrived = Clock::now();
    timespec real{};
    clock_gettime(CLOCK_REALTIME, &real);
    if (log_) {
      std::fwrite(buffer, 1, static_cast<std::size_t>(n), log_);
      std::fflush(log_);
    }
    pending.append(buffer, static_cast<std::size_t>(n));
    std::vector<NautilusLine> lines;
    // Text after the last newline stays in pending until a later read completes it.
    for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
      NautilusLine line;
      line.arrived = arrived;
      line.stamped = arrived;
      std::string_view text(pending.data(), end);
      // GLib's form: "(PROGRAM:PID): DOMAIN-DEBUG: HH:MM:SS.mmm: message",
      // the first part only where the program has a name.
      const std::size_t at = text.find(kModulePrefix);
      // The 14 are the stamp's 12 characters and the ": " after it. In "orvalune-DEBUG:
      // 03:32:01.123: badge: x" the stamp starts at 16 and the message at 30.
      if (at != std::string_view::npos && (at == 0 || (at >= 3 && text.substr(at - 3, 3) == "): ")) &&
          text.size() >= at + kModulePrefix.size() + 14) {
        const std::size_t stampAt = at + kModulePrefix.size();
        auto stamp = stampTime(text.substr(stampAt, 12), arrived, real);
        if (stamp && text.substr(stampAt + 12, 2) == ": ") {
          line.module = true;
          line.stamped = *stamp;
          text = text.substr(stampAt + 14);
        }
      }
      line.message = std::string(text);
      lines.push_back(std::move(line));
      pending.erase(0, end + 1);
    }
    if (lines.empty()) continue;
    {
      std::lock_guard lock(mutex_);
      for (auto& line : lines) lines_.push_back(std::move(line));
    }
    arrived_.notify_all();
  }
  ::close(fd);
}

std::size_t NautilusProcess::mark() const {
  std::lock_guard lock(mutex_);
  return lines_.size();
}

std::vector<NautilusLine> NautilusProcess::since(std::size_t mark) const {
  std::lock_guard lock(mutex_);
  if (mark >= lines_.size()) return {};
  return {lines_.begin() + static_cast<std::ptrdiff_t>(mark), lines_.end()};
}

// The predicate runs with mutex_ held, so it must not call mark, since or any other method here
// that locks it.
std::optional<NautilusLine> NautilusProcess::waitFor(
    std::size_t mark, const std::function<bool(const NautilusLine&)>& match,
    Clock::duration timeout) const {
  const auto deadline = Clock::now() + timeout;
  std::unique_lock lock(mutex_);
  for (std::size_t at = mark;;) {
    for (; at < lines_.size(); ++at) {
      if (match(lines_[at])) return lines_[at];
    }
    // The index survives the wait, so each line is tested once, and lines that came in by the
    // deadline are still tested before giving up.
    if (arrived_.wait_until(lock, deadline) == std::cv_status::timeout && at == lines_.size()) {
      return std::nullopt;
    }
  }
}

}  // namespace ov::bench
