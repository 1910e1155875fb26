/*
 * Runs a program with its three standard streams on pipes, so that a test can talk to it line by
 * line under time limits. Output is read through fill() into one buffer per stream, and wait()
 * drains into the same buffers, so what arrives while waiting can still be read afterwards. The
 * exit status is set once, in wait(), and tells the destructor whether a child is left to kill.
 */
#include "integration/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

extern char** environ;

namespace ov::testing {
namespace {

using Clock = std::chrono::steady_clock;

void pipeOrThrow(int fds[2]) {
  // Close-on-exec keeps the parent's ends out of the child, which would otherwise hold its own
  // input open and never see it end. The copies dup2 makes on 0, 1 and 2 don't carry the flag.
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
}

int remaining(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  // Clamped because poll() takes a negative timeout as no limit.
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::map<std::string, std::string>& env) {
  int in[2], out[2], err[2];
  pipeOrThrow(in);
  pipeOrThrow(out);
  pipeOrThrow(err);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);

  std::map<std::string, std::string> merged;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const auto eq = entry.find('=');
    if (eq != std::string::npos) merged[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  for (const auto& [key, value] : env) {
    // An empty value removes an inherited variable: {"LANG", ""} starts the child without LANG.
    if (value.empty())
      merged.erase(key);
    else
      merged[key] = value;
  }
  std::vector<std::string> envStrings;
  for (const auto& [key, value] : merged) envStrings.push_back(key + "=" + value);
  // These pointers lead into envStrings and argvCopy, so both must stay unchanged until the spawn.
  std::vector<char*> envp, args;
  for (auto& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argvCopy = argv;
  for (auto& s : argvCopy) args.push_back(s.data());
  args.push_back(nullptr);

  // argv[0] must be a path, since posix_spawn doesn't search PATH.
  const int rc = ::posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  in_ = in[1];
  out_ = out[0];
  err_ = err[0];
  if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
  ::signal(SIGPIPE, SIG_IGN);
}

ChildProcess::~ChildProcess() {
  // Once wait() has reaped the child its pid may belong to another process, so it must not be
  // signalled.
  if (!status_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  for (int fd : {in_, out_, err_}) {
    if (fd >= 0) ::close(fd);
  }
}

void ChildProcess::write(const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(in_, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      // With SIGPIPE ignored, writing to a child that has gone fails here and the rest of the text
      // is dropped.
      return;
    }
    done += static_cast<std::size_t>(n);
  }
}

void ChildProcess::closeInput() {
  if (in_ >= 0) ::close(in_);
  in_ = -1;
}

// Does one read of up to 4096 bytes; false means timeout, end of stream or error alike.
bool ChildProcess::fill(int fd, std::string& buffer, Clock::time_point deadline) {
  pollfd p{fd, POLLIN, 0};
  const int ready = ::poll(&p, 1, remaining(deadline));
  if (ready <= 0) return false;
  char chunk[4096];
  const ssize_t n = ::read(fd, chunk, sizeof chunk);
  if (n <= 0) return false;
  buffer.append(chunk, static_cast<std::size_t>(n));
  return true;
}

std::optional<std::string> ChildProcess::readLine(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    // The buffer is searched before the pipe, so a line already received is returned even with a
    // zero timeout. Text without a newline stays buffered.
    const auto end = outBuffer_.find('\n');
    if (end != std::string::npos) {
      std::string line = outBuffer_.substr(0, end);
      outBuffer_.erase(0, end + 1);
      return line;
    }
    if (!fill(out_, outBuffer_, deadline)) return std::nullopt;
  }
}

std::optional<std::string> ChildProcess::readUntil(const std::string& needle,
                                                   std::vector<std::string>* skipped,
                                                   std::chrono::milliseconds timeout) {
  // One deadline covers all the lines together; lines passed over are consumed.
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    auto line = readLine(std::chrono::milliseconds(remaining(deadline)));
    if (!line) return std::nullopt;
    if (line->find(needle) != std::string::npos) return line;
    if (skipped) skipped->push_back(*line);
  }
}

std::string ChildProcess::errors() {
  // Takes only what is there now, and returns everything gathered since the start.
  while (fill(err_, errBuffer_, Clock::now())) {
  }
  return errBuffer_;
}

std::optional<int> ChildProcess::wait(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!status_) {
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      // A signal is reported as shells do: SIGKILL, 9, gives 137.
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    if (Clock::now() > deadline) return std::nullopt;
    // Keep the pipes drained so the child never blocks on a full one.
    fill(out_, outBuffer_, Clock::now() + std::chrono::milliseconds(10));
    fill(err_, errBuffer_, Clock::now());
  }
  return status_;
}

Finished runToEnd(const std::vector<std::string>& argv,
                  const std::map<std::string, std::string>& env, const std::string& input,
                  std::chrono::milliseconds limit) {
  ChildProcess child(argv, env);
  child.write(input);
  child.closeInput();
  Finished finished;
  auto status = child.wait(limit);
  // -1 stands for a timeout and can't be a real status; the child is then killed when it goes out
  // of scope.
  finished.status = status.value_or(-1);
  while (auto line = child.readLine(std::chrono::milliseconds(100))) finished.out += *line + "\n";
  finished.err = child.errors();
  return finished;
}

}  // namespace ov::testing
