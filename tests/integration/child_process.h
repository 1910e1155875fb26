// A program run as a child process with pipes to its standard streams, for
// tests that drive the real programs.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ov::testing {

class ChildProcess {
 public:
  /// Starts `argv` with the test's environment changed by `env` (an empty
  /// value removes the variable).
  ChildProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env);
  ~ChildProcess();  // kills the child if it still runs
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  void write(const std::string& text);
  void writeLine(const std::string& line) { write(line + "\n"); }
  void closeInput();

  /// The next line of standard output, or nothing when none came in time or
  /// the output ended.
  std::optional<std::string> readLine(std::chrono::milliseconds timeout = std::chrono::seconds(10));

  /// Reads lines until one contains `needle`; the lines read before it are
  /// appended to `skipped` when given.
  std::optional<std::string> readUntil(
      const std::string& needle, std::vector<std::string>* skipped = nullptr,
      std::chrono::milliseconds timeout = std::chrono::seconds(10));

  /// The child's process id.
  int pid() const { return pid_; }

  /// Everything on standard error so far.
  std::string errors();

  /// Waits for the exit status; nothing when the child did not exit in time.
  std::optional<int> wait(std::chrono::milliseconds timeout = std::chrono::seconds(10));

 private:
  bool fill(int fd, std::string& buffer, std::chrono::steady_clock::time_point deadline);

  int pid_ = -1;
  int in_ = -1, out_ = -1, err_ = -1;
  std::string outBuffer_, errBuffer_;
  std::optional<int> status_;
};

/// Runs a program to its end and gives its status and output; a program
/// still running after `limit` is reported with status -1.
struct Finished {
  int status = -1;
  std::string out;
  std::string err;
};
Finished runToEnd(const std::vector<std::string>& argv,
                  const std::map<std::string, std::string>& env, const std::string& input = "",
                  std::chrono::milliseconds limit = std::chrono::seconds(30));

}  // namespace ov::testing
