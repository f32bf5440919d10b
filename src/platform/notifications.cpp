#include "platform/notifications.hpp"

#include <gio/gio.h>

#include "platform/gobject_ptr.hpp"

namespace platform {

Result<std::uint32_t> show_notification(const Notification& notification, std::chrono::milliseconds call_timeout) {
    GErrorPtr error;
    GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out()));
    if (!bus) return vexa::fail(ErrorKind::Other, std::string("session bus unavailable: ") + error.message());

    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    const std::string body = notification.body.value_or("");
    GVariant* parameters =
        g_variant_new("(susssasa{sv}i)", notification.app_name.c_str(), 0u, notification.icon.c_str(),
                      notification.title.c_str(), body.c_str(), &actions, &hints, notification.expire_timeout_ms);
    GVariant* reply = g_dbus_connection_call_sync(bus.get(), "org.freedesktop.Notifications",
                                                  "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                                                  "Notify", parameters, G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
                                                  static_cast<int>(call_timeout.count()), nullptr, error.out());
    if (!reply) return vexa::fail(ErrorKind::Other, error.message());
    std::uint32_t id = 0;
    g_variant_get(reply, "(u)", &id);
    g_variant_unref(reply);
    return id;
}

}  // namespace platform
