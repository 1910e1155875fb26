/*
 * Keeps a live table of the X server's top-level windows and sends it keyboard and pointer input,
 * over two separate connections. A pump thread reads the first connection, stamps each event on
 * arrival, updates the table under a mutex and wakes whoever waits on it. Queries and waits work
 * on copies of that table, so they never touch the connection. Input, focus and pixel reads go
 * through the second connection, from the caller's thread. The constructor finishes with the first
 * connection before it starts the thread, and the destructor joins the thread before it closes
 * either.
 */
#include "nautilus/x_screen.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace ov::bench {

struct XScreen::Impl {
  Display* events = nullptr;  // read by the pump thread only
  Display* input = nullptr;   // used by the caller's thread only
  Window root = 0;
  Atom pid = 0;
  // The first event number the server gave to DAMAGE; the number of a drawing report is this plus
  // XDamageNotify, known only at run time.
  int damageEvent = 0;
  // A pipe whose reading end the pump polls beside the connection; one byte from the destructor
  // ends the thread at once.
  int wake[2] = {-1, -1};
};

namespace {

// A window may be gone before a request about it arrives (a popup closes
// at once); such errors say nothing about the measurement.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

// Gives 0 when the property is absent or is not exactly one 32-bit cardinal.
int windowPid(Display* display, Window window, Atom property) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  int pid = 0;
  if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format,
                         &count, &after, &data) == Success &&
      data && format == 32 && count == 1) {
    // Xlib hands 32-bit properties over as an array of unsigned long, even where long has 64 bits,
    // so the data must be read through that type.
    pid = static_cast<int>(*reinterpret_cast<unsigned long*>(data));
  }
  // Xlib may allocate the buffer even when the format or the count is not the one wanted, so it is
  // freed outside the check.
  if (data) XFree(data);
  return pid;
}

struct Key {
  KeyCode code = 0;
  bool shifted = false;
};

// The key must exist in the server's current keyboard mapping, so what can be pressed depends on
// the layout.
Key keyFor(Display* display, KeySym sym) {
  const KeyCode code = XKeysymToKeycode(display, sym);
  if (!code) throw std::runtime_error("no key gives the key symbol " + std::to_string(sym));
  // Level 0 is the key alone, level 1 the key with Shift. On a US layout "a" is found at level 0
  // and needs no Shift; "A" is on the same key at level 1, so `shifted` is true.
  const bool plain = XkbKeycodeToKeysym(display, code, 0, 0) == sym;
  return {code, !plain && XkbKeycodeToKeysym(display, code, 0, 1) == sym};
}

// XStringToKeysym needs a terminated string, which a string_view does not promise, hence the copy.
KeySym symbolFor(std::string_view name) {
  const std::string text(name);
  const KeySym sym = XStringToKeysym(text.c_str());
  if (sym == NoSymbol) throw std::runtime_error("no key is named \"" + text + "\"");
  return sym;
}

}  // namespace

XScreen::XScreen() : impl_(new Impl) {
  // The handler holds for the whole process, so for both connections. Xlib's default handler would
  // end the program on the first request about a window that has just closed.
  XSetErrorHandler(ignoreErrors);
  impl_->events = XOpenDisplay(nullptr);
  impl_->input = XOpenDisplay(nullptr);
  if (!impl_->events || !impl_->input) {
    // The destructor does not run when the constructor throws, so what was opened has to be
    // released here.
    if (impl_->events) XCloseDisplay(impl_->events);
    if (impl_->input) XCloseDisplay(impl_->input);
    delete impl_;
    throw std::runtime_error("cannot open the X display (DISPLAY unset or no server)");
  }
  int damageError = 0, event = 0, error = 0, major = 0, minor = 0;
  if (!XDamageQueryExtension(impl_->events, &impl_->damageEvent, &damageError) ||
      !XTestQueryExtension(impl_->input, &event, &error, &major, &minor)) {
    XCloseDisplay(impl_->events);
    XCloseDisplay(impl_->input);
    delete impl_;
    throw std::runtime_error("the X server lacks the DAMAGE or XTEST extension");
  }
  Display* display = impl_->events;
  impl_->root = DefaultRootWindow(display);
  width_ = DisplayWidth(display, DefaultScreen(display));
  height_ = DisplayHeight(display, DefaultScreen(display));
  impl_->pid = XInternAtom(display, "_NET_WM_PID", False);
  // New windows are reported from here on; those there already are
  // listed once.
  XSelectInput(display, impl_->root, SubstructureNotifyMask);
  // The listing comes after the event selection, so a window created in between is not missed.
  // Should it turn up in both, the map still holds one entry, since both use its id as the key.
  Window rootReturn = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, impl_->root, &rootReturn, &parent, &children, &count)) {
    for (unsigned int i = 0; i < count; ++i) {
      XWindowAttributes attributes;
      // A window can close between the listing and this request; it is then left out.
      if (!XGetWindowAttributes(display, children[i], &attributes)) continue;
      // At the raw level the server reports each drawing without waiting for earlier damage to be
      // subtracted, so no reply to the reports is needed.
      XDamageCreate(display, children[i], XDamageReportRawRectangles);
      TopWindow& top = windows_[children[i]];
      top.id = children[i];
      top.mapped = attributes.map_state == IsViewable;
      top.popup = attributes.override_redirect;
      top.x = attributes.x, top.y = attributes.y;
      top.width = attributes.width, top.height = attributes.height;
      top.pid = windowPid(display, children[i], impl_->pid);
    }
    if (children) XFree(children);
  }
  // Waits until the server has handled the requests above, so drawing is being reported by the
  // time the constructor returns.
  XSync(display, False);
  if (::pipe(impl_->wake) != 0) throw std::runtime_error("cannot make a pipe");
  // Started last: the thread uses the connection, the pipe and the window map without any further
  // handshake.
  pumper_ = std::thread([this] { pump(); });
}

XScreen::~XScreen() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  (void)!::write(impl_->wake[1], "x", 1);
  // The pump may still be inside an Xlib call, so nothing it uses can be closed before it has
  // returned.
  pumper_.join();
  ::close(impl_->wake[0]);
  ::close(impl_->wake[1]);
  XCloseDisplay(impl_->events);
  XCloseDisplay(impl_->input);
  delete impl_;
}

void XScreen::pump() {
  Display* display = impl_->events;
  const int damageNotify = impl_->damageEvent + XDamageNotify;
  for (;;) {
    // The poll below is limited to 100 ms because Xlib may already hold events in its own queue,
    // read during the constructor's XSync; the socket does not show those, but XPending does.
    pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {impl_->wake[0], POLLIN, 0}};
    ::poll(fds, 2, 100);
    // Checked before the events, so whatever is still queued at shutdown is dropped.
    if (fds[1].revents) return;
    bool any = false;
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      // Taken before the lock, so that waiting for a reader of the map does not count as drawing
      // time.
      const auto now = Clock::now();
      any = true;
      std::lock_guard lock(mutex_);
      if (event.type == damageNotify) {
        const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
        // Looked up with find, not [], so that a report for an unknown window does not create an
        // entry.
        auto it = windows_.find(damage.drawable);
        if (it != windows_.end()) {
          it->second.lastDamage = now;
          ++it->second.damages;
        }
        continue;
      }
      switch (event.type) {
        case CreateNotify: {
          const auto& created = event.xcreatewindow;
          // Only children of the root are tracked.
          if (created.parent != impl_->root) break;
          // Watched before it can be mapped, so that its first drawing is
          // seen.
          XDamageCreate(display, created.window, XDamageReportRawRectangles);
          TopWindow& top = windows_[created.window];
          top.id = created.window;
          top.popup = created.override_redirect;
          top.x = created.x, top.y = created.y;
          top.width = created.width, top.height = created.height;
          break;
        }
        case MapNotify: {
          auto it = windows_.find(event.xmap.window);
          if (it == windows_.end()) break;
          it->second.mapped = true;
          it->second.mappedAt = now;
          // A new entry starts with pid 0, as the property is usually set between creating and
          // mapping a window. This asks the server and waits for the answer with the mutex held,
          // so readers of the map wait too.
          if (!it->second.pid) it->second.pid = windowPid(display, event.xmap.window, impl_->pid);
          break;
        }
        case UnmapNotify: {
          auto it = windows_.find(event.xunmap.window);
          // The entry stays, with its times and counts, since the window may be mapped again.
          if (it != windows_.end()) it->second.mapped = false;
          break;
        }
        case DestroyNotify:
          windows_.erase(event.xdestroywindow.window);
          break;
        case ConfigureNotify: {
          auto it = windows_.find(event.xconfigure.window);
          if (it == windows_.end()) break;
          it->second.x = event.xconfigure.x, it->second.y = event.xconfigure.y;
          it->second.width = event.xconfigure.width, it->second.height = event.xconfigure.height;
          break;
        }
        default:
          break;
      }
    }
    // One wake-up for the whole batch, sent when the lock is no longer held.
    if (any) changed_.notify_all();
  }
}

std::vector<TopWindow> XScreen::windows() const {
  std::lock_guard lock(mutex_);
  std::vector<TopWindow> out;
  out.reserve(windows_.size());
  // Copied under the lock, so callers can look through the list while the pump goes on.
  for (const auto& [id, top] : windows_) out.push_back(top);
  return out;
}

std::optional<TopWindow> XScreen::window(unsigned long id) const {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(id);
  if (it == windows_.end()) return std::nullopt;
  return it->second;
}

bool XScreen::waitFor(const std::function<bool(const std::vector<TopWindow>&)>& done,
                      Clock::duration timeout) const {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    // Runs without the lock, so `done` may itself call the other queries. It comes before the
    // deadline check, so even a zero timeout looks once.
    if (done(windows())) return true;
    if (Clock::now() >= deadline) return false;
    std::unique_lock lock(mutex_);
    // An event that arrives between the check and this wait notifies nobody; the 20 ms limit makes
    // sure it is still seen soon.
    changed_.wait_for(lock, std::chrono::milliseconds(20));
  }
}

std::optional<TopWindow> XScreen::waitForWindow(const std::function<bool(const TopWindow&)>& match,
                                                Clock::duration timeout) const {
  std::optional<TopWindow> found;
  waitFor(
      [&](const std::vector<TopWindow>& windows) {
        for (const auto& w : windows) {
          if (match(w)) found = w;
        }
        return found.has_value();
      },
      timeout);
  return found;
}

bool XScreen::waitClosed(unsigned long id, Clock::duration timeout) const {
  return waitFor(
      [&](const std::vector<TopWindow>& windows) {
        // Also true for an id that is not in the list at all, so a destroyed window counts as
        // closed.
        return std::none_of(windows.begin(), windows.end(),
                            [&](const TopWindow& w) { return w.id == id && w.mapped; });
      },
      timeout);
}

Clock::time_point XScreen::press(std::string_view combo) {
  Display* display = impl_->input;
  std::vector<KeyCode> modifiers;
  std::string_view rest = combo;
  // Each part before a "+" is a modifier: "shift+F10" gives "shift" and leaves "F10" as the key.
  for (std::size_t plus; (plus = rest.find('+')) != std::string_view::npos && plus > 0;) {
    const std::string_view name = rest.substr(0, plus);
    const KeySym sym = name == "shift" ? XK_Shift_L
                       : name == "ctrl" ? XK_Control_L
                       : name == "alt"  ? XK_Alt_L
                                        : symbolFor(name);
    modifiers.push_back(keyFor(display, sym).code);
    rest = rest.substr(plus + 1);
  }
  const Key key = keyFor(display, symbolFor(rest));
  // A symbol on the shifted level, such as "A", gets its Shift here without the caller naming it.
  if (key.shifted) modifiers.push_back(keyFor(display, XK_Shift_L).code);
  for (KeyCode code : modifiers) XTestFakeKeyEvent(display, code, True, CurrentTime);
  // The modifiers are handled by the server before the clock is read, so the time given covers the
  // key's press alone.
  XSync(display, False);
  const auto sent = Clock::now();
  XTestFakeKeyEvent(display, key.code, True, CurrentTime);
  // Sends the press now instead of leaving it in Xlib's buffer until the release is queued too,
  // which would make `sent` too early.
  XFlush(display);
  XTestFakeKeyEvent(display, key.code, False, CurrentTime);
  // Released in the reverse order, as fingers would.
  for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) {
    XTestFakeKeyEvent(display, *it, False, CurrentTime);
  }
  XSync(display, False);
  return sent;
}

void XScreen::type(std::string_view text) {
  Display* display = impl_->input;
  const Key shift = keyFor(display, XK_Shift_L);
  for (char c : text) {
    // Bytes above 0x7e fail whether char is signed (negative, so below 0x20) or not. What came
    // before the bad character has been typed by then.
    if (c < 0x20 || c > 0x7e) throw std::runtime_error("only printable ASCII can be typed");
    // Latin-1 key symbols are the characters' own codes.
    const Key key = keyFor(display, c == ' ' ? XK_space : static_cast<KeySym>(c));
    if (key.shifted) XTestFakeKeyEvent(display, shift.code, True, CurrentTime);
    XTestFakeKeyEvent(display, key.code, True, CurrentTime);
    XTestFakeKeyEvent(display, key.code, False, CurrentTime);
    if (key.shifted) XTestFakeKeyEvent(display, shift.code, False, CurrentTime);
    XSync(display, False);
  }
}

void XScreen::moveTo(int x, int y) {
  // Screen -1 means the one the pointer is on; x and y count from the corner of that screen, not
  // of a window.
  XTestFakeMotionEvent(impl_->input, -1, x, y, CurrentTime);
  XSync(impl_->input, False);
}

void XScreen::click(int x, int y) {
  moveTo(x, y);
  XTestFakeButtonEvent(impl_->input, 1, True, CurrentTime);
  XTestFakeButtonEvent(impl_->input, 1, False, CurrentTime);
  XSync(impl_->input, False);
}

void XScreen::focus(unsigned long window) {
  // If the window goes away, the focus falls to its parent. A window that is not viewable makes
  // the server answer with an error, which the handler swallows, so the focus then stays as it
  // was.
  XSetInputFocus(impl_->input, window, RevertToParent, CurrentTime);
  XSync(impl_->input, False);
}

std::optional<std::uint64_t> XScreen::picture(unsigned long window) {
  XWindowAttributes attributes;
  // The server refuses to read the pixels of a window that is not viewable. It can still close
  // before the next request, which is why the image is checked as well.
  if (!XGetWindowAttributes(impl_->input, window, &attributes) ||
      attributes.map_state != IsViewable) {
    return std::nullopt;
  }
  XImage* image = XGetImage(impl_->input, window, 0, 0, attributes.width, attributes.height,
                            AllPlanes, ZPixmap);
  if (!image) return std::nullopt;
  // FNV-1a over the rows' pixels, without the padding at their ends.
  std::uint64_t digest = 14695981039346656037ull;
  // In bytes: 100 pixels at 32 bits make 400. Padding is left out because its content is not part
  // of the picture and could make equal pictures differ.
  const std::size_t row = static_cast<std::size_t>(image->width) * image->bits_per_pixel / 8;
  for (int y = 0; y < image->height; ++y) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(image->data) +
                        static_cast<std::size_t>(y) * image->bytes_per_line;
    for (std::size_t x = 0; x < row; ++x) digest = (digest ^ bytes[x]) * 1099511628211ull;
  }
  XDestroyImage(image);
  return digest;
}

}  // namespace ov::bench
