/*
 * Tracks when the X screen was last drawn on and lets a caller wait until it goes quiet. After the
 * constructor, a reader thread takes the DAMAGE events, stamps last_ and wakes settled, which
 * works from that stamp alone. The mutex guards last_ and the stop flag.
 */
#include "dolphin/screen_damage.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>

#include <stdexcept>

namespace ov::bench {

struct ScreenDamage::X {
  Display* display = nullptr;
  Damage damage = 0;
  int event = 0;
};

ScreenDamage::ScreenDamage() : x_(new X) {
  x_->display = XOpenDisplay(nullptr);
  int error = 0;
  if (!x_->display || !XDamageQueryExtension(x_->display, &x_->event, &error)) {
    if (x_->display) XCloseDisplay(x_->display);
    delete x_;
    throw std::runtime_error("no X server with DAMAGE at $DISPLAY");
  }
  x_->damage = XDamageCreate(x_->display, DefaultRootWindow(x_->display),
                             XDamageReportRawRectangles);
  XFlush(x_->display);
  reader_ = std::thread([this] { read(); });
}

ScreenDamage::~ScreenDamage() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  // The reader uses the display, so it must end before the display is closed.
  reader_.join();
  XDamageDestroy(x_->display, x_->damage);
  XCloseDisplay(x_->display);
  delete x_;
}

void ScreenDamage::read() {
  pollfd watched{ConnectionNumber(x_->display), POLLIN, 0};
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
    }
    // Xlib may already have queued events that poll on the socket would not see, so the queue is
    // checked first. The 20 ms limit lets the loop notice stopping_ on an idle screen.
    if (XPending(x_->display) == 0) {
      ::poll(&watched, 1, 20);
      continue;
    }
    XEvent event;
    XNextEvent(x_->display, &event);
    if (event.type != x_->event + XDamageNotify) continue;
    std::lock_guard lock(mutex_);
    last_ = Clock::now();
    drawn_.notify_all();
  }
}

std::optional<Clock::time_point> ScreenDamage::settled(Clock::time_point since,
                                                       Clock::duration quiet,
                                                       Clock::duration timeout) {
  const auto deadline = Clock::now() + timeout;
  std::unique_lock lock(mutex_);
  for (;;) {
    // Drawing before since is ignored. With since at 0 ms, quiet of 100 ms and a drawing at 30 ms,
    // the wait moves from 100 to 130 ms and the result is 30 ms.
    const auto last = std::max(last_, since);
    const auto now = Clock::now();
    if (now - last >= quiet) return last;
    if (now >= deadline) return std::nullopt;
    drawn_.wait_until(lock, std::min(last + quiet, deadline));
  }
}

}  // namespace ov::bench
