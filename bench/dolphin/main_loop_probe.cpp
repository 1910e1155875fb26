/*
 * Measures how long another program takes to answer by making one blocking D-Bus call after
 * another from a background thread and keeping the longest round trip. The constructor opens a
 * private bus connection, start launches the thread that runs ping, and stop ends it and reads the
 * result. The thread and its owner share the loop flag and the maximum, both atomic. Each start
 * needs a stop before the next one.
 */
#include "dolphin/main_loop_probe.h"

#include <gio/gio.h>

#include <chrono>
#include <stdexcept>

namespace ov::bench {

MainLoopProbe::MainLoopProbe(std::string service, std::string path, std::string interface,
                             std::string method)
    : service_(std::move(service)),
      path_(std::move(path)),
      interface_(std::move(interface)),
      method_(std::move(method)) {
  // A connection of its own: its replies are read on GDBus's own thread,
  // whatever the caller's main loop does.
  GError* error = nullptr;
  char* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (address) {
    bus_ = g_dbus_connection_new_for_address_sync(
        address,
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    g_free(address);
  }
  if (!bus_) {
    std::string why = error ? error->message : "no session bus";
    g_clear_error(&error);
    throw std::runtime_error("cannot reach the session bus: " + why);
  }
}

MainLoopProbe::~MainLoopProbe() {
  if (thread_.joinable()) stop();
  g_object_unref(bus_);
}

// Gives up after 5000 ms. Errors are dropped, so a timeout, an absent service and an error reply
// all give false.
bool MainLoopProbe::answers() const {
  GVariant* reply = g_dbus_connection_call_sync(bus_, service_.c_str(), path_.c_str(),
                                                interface_.c_str(), method_.c_str(), nullptr,
                                                nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
                                                nullptr);
  if (reply) g_variant_unref(reply);
  return reply != nullptr;
}

void MainLoopProbe::start() {
  // Reset before the thread exists; from then on only ping writes it, so its separate compare and
  // store lose no update.
  longest_ = 0;
  pinging_ = true;
  thread_ = std::thread([this] { ping(); });
}

double MainLoopProbe::stop() {
  pinging_ = false;
  // Waits for a call still in flight, so the figure read next is final.
  thread_.join();
  return longest_;
}

void MainLoopProbe::ping() {
  using Clock = std::chrono::steady_clock;
  while (pinging_) {
    const auto sent = Clock::now();
    // The result is ignored: a call that fails still counts for the time it took, about 5000 ms on
    // a timeout.
    answers();
    const double waited = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
    if (waited > longest_) longest_ = waited;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace ov::bench
