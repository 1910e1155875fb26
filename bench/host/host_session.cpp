/*
 * Runs a child process with two threads beside the caller's: one reads its output and stamps each
 * line, the other writes a ping about every millisecond. A pong is matched to the oldest
 * unanswered ping and becomes a delay; other lines queue until next or sync takes them. One mutex
 * guards both queues, the delays and the end flag. Pinging stops before the child's input is
 * closed, so that no ping is written to a closed input.
 */
#include "host/host_session.h"

#include <signal.h>

#include <utility>

#include "platform/json.h"

namespace ov::bench {
namespace {

constexpr std::string_view kPong = R"({"event":"pong"})";

std::optional<BadgeCall> badgeCall(const std::string& line) {
  // A plain text search first, so that lines of other kinds cost no JSON parse.
  if (line.find(R"("call":"setBadgeIdentifier")") == std::string::npos) return std::nullopt;
  platform::json::Document document;
  auto root = document.parse(line);
  auto id = root ? root->field("id") : std::nullopt;
  auto url = root ? root->field("url") : std::nullopt;
  auto idText = id ? id->string() : std::nullopt;
  auto urlText = url ? url->string() : std::nullopt;
  if (!idText || !urlText) return std::nullopt;
  return BadgeCall{std::string(*idText), std::string(*urlText)};
}

}  // namespace

HostSession::HostSession(const std::string& program, const std::map<std::string, std::string>& env)
    : child_({program}, env) {
  // Started once every member it uses exists.
  reader_ = std::thread([this] { read(); });
}

HostSession::~HostSession() {
  stopPinging();
  // After finish the reader is already joined; this is for a session left early, as when an
  // exception unwinds it.
  if (reader_.joinable()) {
    child_.closeInput();
    ::kill(child_.pid(), SIGKILL);  // ends the output if the host still runs
    reader_.join();
  }
}

void HostSession::read() {
  for (;;) {
    auto line = child_.readLine(std::chrono::hours(1));
    // Taken before the lock, so that a wait for the mutex does not count as the host's delay.
    const auto at = Clock::now();
    std::lock_guard lock(mutex_);
    if (!line) {
      ended_ = true;
      arrived_.notify_all();
      return;
    }
    if (*line == kPong) {
      // Answers come in the order of the pings.
      if (!sent_.empty()) {
        delays_.push_back(std::chrono::duration<double, std::milli>(at - sent_.front()).count());
        sent_.pop_front();
      }
      continue;
    }
    HostLine out{std::move(*line), at, std::nullopt};
    out.badge = badgeCall(out.text);
    lines_.push_back(std::move(out));
    arrived_.notify_all();
  }
}

void HostSession::startPinging() {
  if (pinging_.exchange(true)) return;
  pinger_ = std::thread([this] {
    while (pinging_) {
      {
        // Queued before the ping is written: a pong that found no entry would be dropped, and
        // later pongs would pair with the wrong pings.
        std::lock_guard lock(mutex_);
        sent_.push_back(Clock::now());
      }
      // One write per line, shorter than a pipe's atomic size, so pings
      // never tear the driver's other lines.
      child_.writeLine(R"({"msg":"ping"})");
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
}

void HostSession::stopPinging() {
  // A second call, as from the destructor after finish, returns here instead of joining twice.
  if (!pinging_.exchange(false)) return;
  pinger_.join();
}

std::optional<HostLine> HostSession::next(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  if (!arrived_.wait_for(lock, timeout, [&] { return !lines_.empty() || ended_; })) {
    return std::nullopt;
  }
  // Lines queued before the output ended are still handed out first.
  if (lines_.empty()) return std::nullopt;
  HostLine line = std::move(lines_.front());
  lines_.pop_front();
  return line;
}

std::optional<std::vector<HostLine>> HostSession::sync(const std::string& id,
                                                       std::chrono::milliseconds timeout) {
  const std::string answer = R"({"event":"synced","id":")" + id + "\"}";
  send(R"({"msg":"sync","id":")" + id + "\"}");
  // One deadline for all lines: of 60 s, a line taken after 20 s leaves 40 s for the rest.
  const auto deadline = Clock::now() + timeout;
  std::vector<HostLine> before;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    auto line = next(std::max(left, std::chrono::milliseconds(0)));
    if (!line) return std::nullopt;
    if (line->text == answer) return before;
    before.push_back(std::move(*line));
  }
}

std::vector<double> HostSession::takeDelays() {
  std::lock_guard lock(mutex_);
  return std::exchange(delays_, {});
}

std::optional<int> HostSession::finish() {
  stopPinging();
  child_.closeInput();
  bool ended = false;
  {
    // The output ends when the host does.
    std::unique_lock lock(mutex_);
    ended = arrived_.wait_for(lock, std::chrono::seconds(30), [this] { return ended_; });
  }
  if (!ended) ::kill(child_.pid(), SIGKILL);
  reader_.join();
  auto status = child_.wait(std::chrono::seconds(30));
  // A killed host's status is withheld, since it tells only of the kill.
  if (!ended) return std::nullopt;
  return status;
}

}  // namespace ov::bench
