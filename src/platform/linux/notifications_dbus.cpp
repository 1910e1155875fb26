// Distributed notifications on the D-Bus session bus.
//
// Every notification is one broadcast signal that carries its name:
//   path      /org/orvalune/DistributedNotifications
//   interface org.orvalune.DistributedNotifications
//   member    Notify, one string argument: the notification name
// Observers subscribe with a match on that argument, so the bus delivers
// each process only the names it asked for.
#include <gio/gio.h>

#include <memory>

#include "platform/notifications.h"
#include "platform/no_destructor.h"
#include "platform/service.h"

namespace ov::platform {
namespace {

constexpr const char* kPath = "/org/orvalune/DistributedNotifications";
constexpr const char* kInterface = "org.orvalune.DistributedNotifications";
constexpr const char* kMember = "Notify";

void onSignal(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant*,
              gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
}

void destroyHandler(gpointer data) { delete static_cast<std::function<void()>*>(data); }

class DBusNotificationCenter final : public NotificationCenter {
 public:
  void post(const std::string& name) override {
    GDBusConnection* bus = connection();
    if (!bus || !g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr)) return;
    g_dbus_connection_emit_signal(bus, nullptr, kPath, kInterface, kMember,
                                  g_variant_new("(s)", name.c_str()), nullptr);
    // Hand the signal to the bus before returning: a process that exits
    // right after posting would lose it otherwise.
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
  }

  void observe(const std::string& name, std::function<void()> handler) override {
    GDBusConnection* bus = connection();
    if (!bus) return;
    // Signals are dispatched in the main context of the thread that
    // subscribes: the main thread's.
    g_dbus_connection_signal_subscribe(
        bus, nullptr, kInterface, kMember, kPath, name.c_str(), G_DBUS_SIGNAL_FLAGS_NONE, onSignal,
        new std::function<void()>(std::move(handler)), destroyHandler);
    // The bus applies the match rule in order: once a call made after it
    // has been answered, no later post can miss this observer.
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId",
        nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (reply) g_variant_unref(reply);
  }

 private:
  // The session bus, connected on first use; nothing when there is none.
  GDBusConnection* connection() {
    if (!bus_) bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    return bus_;
  }

  GDBusConnection* bus_ = nullptr;
};

}  // namespace

template <>
NotificationCenter& platformDefault<NotificationCenter>() {
  static NoDestructor<DBusNotificationCenter> center;
  return *center;
}

}  // namespace ov::platform
