#include "nautilus/nautilus_session.h"

#include <algorithm>
#include <cstdlib>
#include <deque>

#include "support/process_stats.h"

namespace ov::bench {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Deadlines: far beyond what a step takes on a loaded machine, so that
// only a hang ends a run.
constexpr auto kWindowDeadline = seconds(90);
constexpr auto kSettleDeadline = seconds(240);
// Quiet that ends a step nobody times.
constexpr auto kBetweenSteps = milliseconds(500);
// The main thread counts as idle below this share of one CPU.
constexpr double kIdleShare = 0.1;

// SessionFailure does not derive from std::exception, so a handler for that type does not catch
// it.
[[noreturn]] void fail(const std::string& message) { throw SessionFailure{message}; }

}  // namespace

bool isBadgeAnswer(const NautilusLine& line) {
  return line.module && line.message.rfind("badge: file://", 0) == 0;
}

NautilusSession::NautilusSession(const BenchFolder& folder, bool module, const std::string& log,
                                 FileManagerKind fm, bool lines)
    : module_(module), lines_(lines), fm_(fm) {
  // GTK's GL renderer keeps a software-drawn window on "Loading" for long
  // on a busy machine; settings in memory keep each session alike.
  std::map<std::string, std::string> env{
      {"GSK_RENDERER", "cairo"},      {"GDK_BACKEND", "x11"},       {"NO_AT_BRIDGE", "1"},
      {"GTK_A11Y", "none"},           {"GSETTINGS_BACKEND", "memory"}};
  if (lines) env["G_MESSAGES_DEBUG"] = "orvalune";
  std::vector<std::string> argv{"nautilus", "--new-window", folder.parent};
  if (fm == FileManagerKind::nemo) argv = {"nemo", folder.parent};
  if (fm == FileManagerKind::caja) {
    // No desktop: its icons would stand among the window's.
    argv = {"caja", "--no-desktop", folder.parent};
    const char* modules = ::getenv("ORVALUNE_MODULE_FOLDER");
    if (modules) env["CAJA_EXTENSION_DIRS"] = modules;
  }
  process_ = std::make_unique<NautilusProcess>(argv, env, log);
  const int nautilus = process_->pid();
  auto shown = screen_.waitForWindow(
      [&](const TopWindow& w) { return w.mapped && !w.popup && w.pid == nautilus && w.width > 100; },
      kWindowDeadline);
  if (!shown) fail("Nautilus showed no window");
  main_ = shown->id;
  auto owner = busOwner("org.freedesktop.FileManager1", milliseconds(60'000));
  if (!owner) fail("Nautilus took no FileManager1 name on the bus");
  owner_ = *owner;
  probe_ = std::make_unique<BusProbe>(owner_, std::chrono::microseconds(2000));
}

NautilusSession::~NautilusSession() {
  // The probe questions the process, so it goes first.
  probe_.reset();
  process_.reset();
}

double NautilusSession::mainThreadMs() const {
  auto times = mainThreadTimes(process_->pid());
  if (!times) fail("Nautilus is gone");
  return times->running;
}

long NautilusSession::residentKiB() const {
  auto kib = residentMemoryKiB(process_->pid());
  if (!kib) fail("Nautilus is gone");
  return *kib;
}

std::string NautilusSession::locations() {
  if (fm_ != FileManagerKind::nautilus) return "";
  return openWindowsWithLocations(owner_).value_or("");
}

Settled NautilusSession::settle(Clock::time_point from, Clock::duration quiet, std::size_t mark,
                                bool badge, bool pixels) {
  return settleWindow(main_, from, quiet, mark, badge, false, pixels);
}

Settled NautilusSession::settleWindow(unsigned long window, Clock::time_point from,
                                      Clock::duration quiet, std::size_t mark, bool badge,
                                      bool drawn, bool pixels) {
  const auto deadline = Clock::now() + kSettleDeadline;
  std::deque<std::pair<Clock::time_point, double>> cpu;  // the main thread's, over time
  std::size_t seen = mark;
  Clock::time_point lastLine = from;
  bool badged = !badge || !module_ || !lines_;
  // The pixels as last read, the drawings seen by then, and the drawing
  // that last changed them.
  // (0 for none: a digest of pixels is 0 once in 2^64.)
  std::uint64_t picture = pixels ? screen_.picture(window).value_or(0) : 0;
  std::uint64_t pictureDamages = 0;
  Clock::time_point pictured = from;
  if (pixels) {
    if (auto top = screen_.window(window)) pictureDamages = top->damages;
  }
  for (;;) {
    const auto now = Clock::now();
    cpu.emplace_back(now, mainThreadMs());
    while (cpu.size() > 2 && cpu[1].first <= now - quiet) cpu.pop_front();
    for (const auto& line : process_->since(seen)) {
      ++seen;
      if (!line.module) continue;
      lastLine = std::max(lastLine, line.arrived);
      if (isBadgeAnswer(line)) badged = true;
    }
    auto top = screen_.window(window);
    if (!top) fail("a window Nautilus was measured in is gone");
    const Clock::time_point lastDamage = std::max(from, top->lastDamage);
    if (pixels && top->damages != pictureDamages) {
      // Read after the drawings seen: they are in the server's pixels.
      pictureDamages = top->damages;
      const std::uint64_t now = screen_.picture(window).value_or(0);
      if (now != picture) pictured = lastDamage;
      picture = now;
    }
    const bool idle = cpu.front().first <= now - quiet &&
                      cpu.back().second - cpu.front().second <=
                          kIdleShare * std::chrono::duration<double, std::milli>(quiet).count();
    if (badged && (!drawn || top->lastDamage > from) && now - std::max(lastDamage, lastLine) >= quiet &&
        idle) {
      return {lastDamage, now, pixels ? pictured : lastDamage};
    }
    if (now > deadline) {
      fail(std::string("Nautilus did not settle: ") + (badged ? "" : "no badge answered, ") +
           (drawn && top->lastDamage <= from ? "its window was not drawn, " : "") +
           "last drawn " +
           std::to_string(std::chrono::duration_cast<milliseconds>(now - lastDamage).count()) +
           " ms ago");
    }
    if (!process_->running()) fail("Nautilus ended");
    std::this_thread::sleep_for(milliseconds(20));
  }
}

void NautilusSession::focusView() {
  auto top = screen_.window(main_);
  if (!top) fail("Nautilus's window is gone");
  // The lower right of the view is empty in both folders: the parent
  // holds one folder, and the big folder's first rows fill the top.
  screen_.focus(main_);
  const std::size_t mark = process_->mark();
  const auto at = Clock::now();
  // For a window of 800 by 600 at (100, 50) this clicks at (800, 575).
  screen_.click(top->x + top->width * 7 / 8, top->y + top->height * 7 / 8);
  screen_.moveTo(screen_.width() - 1, screen_.height() - 1);
  settle(at, kBetweenSteps, mark);
}

void NautilusSession::checkMenuFor(std::size_t mark, std::size_t count) {
  if (!module_ || !lines_ || count == 0) return;
  // The module's menu lists the selection's URLs, each with its scheme.
  auto line = process_->waitFor(
      mark, [](const NautilusLine& l) { return l.module && l.message.rfind("menu for ", 0) == 0; },
      seconds(5));
  if (!line) return;  // the module may offer no menu for some selections
  std::size_t urls = 0;
  for (std::size_t at = 0; (at = line->message.find(" file://", at)) != std::string::npos; ++at) {
    ++urls;
  }
  if (urls != count) {
    fail("the selection holds " + std::to_string(urls) + " files, not " + std::to_string(count));
  }
}

void NautilusSession::selectMatching(const std::string& pattern, std::size_t count) {
  std::size_t mark = process_->mark();
  screen_.focus(main_);
  screen_.press("ctrl+s");
  const int nautilus = process_->pid();
  auto opened = screen_.waitForWindow(
      [&](const TopWindow& w) { return w.mapped && !w.popup && w.pid == nautilus && w.id != main_; },
      kWindowDeadline);
  if (!opened) fail("\"Select Items Matching\" did not open");
  const unsigned long dialog = opened->id;
  // No window manager hands the new window the keyboard.
  screen_.focus(dialog);
  // The dialog may have been fully drawn before this call, so no new drawing is demanded of it.
  settleWindow(dialog, Clock::now(), milliseconds(300), mark, false, false);
  // A fresh mark keeps lines logged while the dialog opened out of the check on the new selection.
  mark = process_->mark();
  screen_.type(pattern);
  const auto at = screen_.press("Return");
  if (!screen_.waitClosed(dialog, kWindowDeadline)) fail("\"Select Items Matching\" did not close");
  screen_.focus(main_);
  settle(at, kBetweenSteps, mark);
  checkMenuFor(mark, count);
}

void NautilusSession::selectAll(std::size_t count) {
  const std::size_t mark = process_->mark();
  screen_.focus(main_);
  const auto at = screen_.press("ctrl+a");
  settle(at, kBetweenSteps, mark);
  checkMenuFor(mark, count);
}

double NautilusSession::openMenu(Clock::duration quiet, bool settleAfter) {
  screen_.focus(main_);
  std::size_t mark = process_->mark();
  const auto pressed = screen_.press("shift+F10");
  // Comparing the mapping time with the key press rules out a popup that was already open.
  auto opened = screen_.waitForWindow(
      [&](const TopWindow& w) { return w.mapped && w.popup && w.mappedAt >= pressed; },
      kSettleDeadline);
  if (!opened) fail("the context menu did not open");
  const unsigned long menu = opened->id;
  // Drawing is demanded here: a menu that is mapped but still unpainted must not count as settled.
  const Settled painted = settleWindow(menu, pressed, quiet, mark, false, true);
  mark = process_->mark();
  const auto closing = screen_.press("Escape");
  if (!screen_.waitClosed(menu, kWindowDeadline)) fail("the context menu did not close");
  if (settleAfter) settle(closing, kBetweenSteps, mark);
  // With the last drawing 180 ms after the key press and 500 ms of quiet, the result is 180, not
  // 680.
  return std::chrono::duration<double, std::milli>(painted.drawn - pressed).count();
}

}  // namespace ov::bench
