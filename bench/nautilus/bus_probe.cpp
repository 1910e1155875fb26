/*
 * Times another program's answers on the session bus from a thread of the probe's own, and offers
 * two single queries to the same bus. The thread waits for `start`, then makes one blocking read
 * after another and records when each successful one was sent and answered. `mutex_` guards the
 * flags, the records and the failure text, while `changed_` wakes both the thread and callers
 * waiting for a read to end.
 */
#include "nautilus/bus_probe.h"

#include <gio/gio.h>

#include <algorithm>

namespace ov::bench {

BusProbe::BusProbe(std::string owner, std::chrono::microseconds gap)
    : owner_(std::move(owner)), gap_(gap), thread_([this] { run(); }) {}

// The join can last as long as the read in flight, since `stopping_` is looked at only between
// reads.
BusProbe::~BusProbe() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void BusProbe::start() {
  {
    std::lock_guard lock(mutex_);
    running_ = true;
  }
  changed_.notify_all();
}

void BusProbe::stop() {
  std::unique_lock lock(mutex_);
  running_ = false;
  // `busy_` also covers the pause before a read, so a read already due is still sent and recorded
  // before this returns.
  changed_.wait(lock, [this] { return !busy_; });
}

std::string BusProbe::failure() const {
  std::lock_guard lock(mutex_);
  return failure_;
}

std::optional<double> BusProbe::longest(Clock::time_point from, Clock::time_point to) {
  std::unique_lock lock(mutex_);
  // A read sent before `to` and not yet answered may be the longest.
  changed_.wait_for(lock, std::chrono::minutes(1), [&] {
    // Reads are recorded in the order sent, so once the last was sent at or after `to`, no earlier
    // one is pending.
    return !busy_ || (!reads_.empty() && reads_.back().sent >= to);
  });
  std::optional<double> out;
  for (const Read& read : reads_) {
    // Overlap is enough, and the whole delay counts: for 10 to 20 ms, a read from 8 to 13 gives 5.
    if (read.answered < from || read.sent > to) continue;
    const double ms = std::chrono::duration<double, std::milli>(read.answered - read.sent).count();
    out = std::max(out.value_or(0.0), ms);
  }
  return out;
}

void BusProbe::run() {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    std::lock_guard lock(mutex_);
    failure_ = error ? error->message : "no session bus";
    g_clear_error(&error);
    return;
  }
  auto next = Clock::now();
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return running_ || stopping_; });
      if (stopping_) break;
      busy_ = true;
    }
    std::this_thread::sleep_until(next);
    const auto sent = Clock::now();
    // Counted from the actual send, so a slow answer causes no burst: with a 1 ms gap and a 5 ms
    // answer, one read follows at once.
    next = sent + gap_;
    // All of the interface's properties: Nemo's and Caja's object has none
    // of Nautilus's, and each serves the read on its main loop alike.
    GVariant* reply = g_dbus_connection_call_sync(
        bus, owner_.c_str(), "/org/freedesktop/FileManager1", "org.freedesktop.DBus.Properties",
        "GetAll", g_variant_new("(s)", "org.freedesktop.FileManager1"),
        G_VARIANT_TYPE("(a{sv})"), G_DBUS_CALL_FLAGS_NO_AUTO_START, 60'000, nullptr, &error);
    const auto answered = Clock::now();
    {
      std::lock_guard lock(mutex_);
      // Cleared under the same lock that stores the result, so a woken waiter finds the record
      // already there.
      busy_ = false;
      if (reply) {
        reads_.push_back({sent, answered});
      } else {
        failure_ = error ? error->message : "no answer";
      }
    }
    changed_.notify_all();
    if (reply) g_variant_unref(reply);
    if (error) {
      // This also resets `error` to null, which GLib requires before the next call.
      g_clear_error(&error);
      // The owner is gone or refuses: reading on would only spin.
      std::lock_guard lock(mutex_);
      running_ = false;
    }
  }
  g_object_unref(bus);
}

std::optional<std::string> openWindowsWithLocations(const std::string& owner) {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return std::nullopt;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, owner.c_str(), "/org/freedesktop/FileManager1", "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", "org.freedesktop.FileManager1", "OpenWindowsWithLocations"),
      G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, 60'000, nullptr, nullptr);
  g_object_unref(bus);
  if (!reply) return std::nullopt;
  gchar* text = g_variant_print(reply, FALSE);
  std::string out = text;
  g_free(text);
  g_variant_unref(reply);
  return out;
}

std::optional<std::string> busOwner(const std::string& name, std::chrono::milliseconds timeout) {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return std::nullopt;
  std::optional<std::string> owner;
  const auto deadline = Clock::now() + timeout;
  // With a zero timeout the bus is never asked.
  while (!owner && Clock::now() < deadline) {
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "GetNameOwner", g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE("(s)"),
        G_DBUS_CALL_FLAGS_NONE, 10'000, nullptr, nullptr);
    if (reply) {
      const char* unique = nullptr;
      g_variant_get(reply, "(&s)", &unique);
      // `&s` lends a pointer into `reply`, so the name is copied before the unref.
      owner = unique;
      g_variant_unref(reply);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  g_object_unref(bus);
  return owner;
}

}  // namespace ov::bench
