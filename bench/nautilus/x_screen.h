// The X server as a user meets it: the windows that appear and when each
// was last drawn (DAMAGE), and a keyboard and a pointer (XTEST).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

namespace ov::bench {

using Clock = std::chrono::steady_clock;

/// A window at the top of the X server's tree (no window manager runs, so
/// every application window and every popup is one), as last seen.
struct TopWindow {
  unsigned long id = 0;
  bool mapped = false;
  bool popup = false;  // override-redirect: GTK's popovers and menus
  int pid = 0;         // _NET_WM_PID, 0 when the window does not say
  int x = 0, y = 0, width = 0, height = 0;
  Clock::time_point mappedAt{};
  Clock::time_point lastDamage{};  // when something was last drawn into it
  std::uint64_t damages = 0;       // how many drawing reports so far
};

/// Two connections: one read on a thread of its own, which stamps every
/// event as it arrives, and one that sends the input.
class XScreen {
 public:
  /// Opens $DISPLAY; throws std::runtime_error when it cannot, or when the
  /// server lacks DAMAGE or XTEST.
  XScreen();
  ~XScreen();
  XScreen(const XScreen&) = delete;
  XScreen& operator=(const XScreen&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }

  std::vector<TopWindow> windows() const;
  std::optional<TopWindow> window(unsigned long id) const;

  /// Waits until `done` holds for the windows, re-checked at every event
  /// and every 20 ms; false when `timeout` passes first.
  bool waitFor(const std::function<bool(const std::vector<TopWindow>&)>& done,
               Clock::duration timeout) const;

  /// The first window that `match` accepts, waiting up to `timeout` for
  /// one; nothing when none came.
  std::optional<TopWindow> waitForWindow(const std::function<bool(const TopWindow&)>& match,
                                         Clock::duration timeout) const;
  /// Waits until the window is unmapped or gone; false when `timeout`
  /// passes first.
  bool waitClosed(unsigned long id, Clock::duration timeout) const;

  /// Presses and releases a key with modifiers ("shift+F10", "ctrl+a",
  /// "Return"); gives the moment the key's press left for the server.
  Clock::time_point press(std::string_view combo);
  /// Types printable ASCII text.
  void type(std::string_view text);
  void moveTo(int x, int y);
  void click(int x, int y);
  /// Gives the keyboard to the window, as a window manager would.
  void focus(unsigned long window);
  /// A digest of the window's pixels as the server holds them now; nothing
  /// when the window is gone or not shown.  Two pictures alike give the
  /// same digest: a window drawn again the same has not changed.
  std::optional<std::uint64_t> picture(unsigned long window);

 private:
  struct Impl;
  void pump();

  Impl* impl_;
  int width_ = 0, height_ = 0;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::map<unsigned long, TopWindow> windows_;
  bool stopping_ = false;
  std::thread pumper_;
};

}  // namespace ov::bench
