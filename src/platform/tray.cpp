#include "platform/tray.hpp"

#include <gio/gio.h>
#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>
#include <cstdio>

#include "platform/app.hpp"
#include "platform/gobject_ptr.hpp"

namespace platform {

struct Tray::Impl {
    // The session bus, held for the tray's life: the indicator asks for the
    // same shared connection, and letting it go between the watcher check and
    // the indicator's own request made a loaded machine hand the indicator a
    // connection that was being torn down.
    GObjectPtr<GDBusConnection> bus;
    TrayOptions options;
    TrayBackend backend = TrayBackend::StatusIcon;
    GtkWidget* menu = nullptr;  // owned through a sunk reference
    std::vector<std::pair<std::string, GtkWidget*>> items;
    GObjectPtr<GObject> indicator;  // AppIndicator or GtkStatusIcon
    std::string icon_path;          // the icon written for the indicator
};

namespace {

bool status_notifier_host_present(GDBusConnection* bus) {
    if (!bus) return false;
    GErrorPtr error;
    GVariant* reply =
        g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                    "NameHasOwner", g_variant_new("(s)", "org.kde.StatusNotifierWatcher"),
                                    G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, error.out());
    if (!reply) return false;
    gboolean present = FALSE;
    g_variant_get(reply, "(b)", &present);
    g_variant_unref(reply);
    return present != FALSE;
}

GObjectPtr<GdkPixbuf> pixbuf_of(const Image& icon) {
    GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
    GObjectPtr<GdkPixbuf> pixbuf(
        gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, icon.width, icon.height, icon.width * 4));
    g_bytes_unref(bytes);
    return pixbuf;
}

void on_item_activate(GtkMenuItem* item, gpointer data) {
    auto* impl = static_cast<Tray::Impl*>(data);
    const auto* id = static_cast<const std::string*>(g_object_get_data(G_OBJECT(item), "platform-tray-item-id"));
    if (!id || !impl->options.on_menu) return;
    try {
        impl->options.on_menu(*id);
    } catch (...) {
        std::fprintf(stderr, "platform: a tray menu handler threw\n");
    }
}

MouseButton button_of(guint button) {
    if (button == 3) return MouseButton::Right;
    if (button == 2) return MouseButton::Middle;
    return MouseButton::Left;
}

void report(Tray::Impl& impl, TrayIconEvent event) {
    if (!impl.options.on_icon) return;
    event.tray_id = impl.options.id;
    try {
        impl.options.on_icon(event);
    } catch (...) {
        std::fprintf(stderr, "platform: a tray icon handler threw\n");
    }
}

gboolean on_icon_press(GtkStatusIcon*, GdkEventButton* event, gpointer data) {
    TrayIconEvent out;
    out.kind = event->type == GDK_2BUTTON_PRESS ? TrayIconEventKind::DoubleClick : TrayIconEventKind::Click;
    out.button = button_of(event->button);
    out.state = ButtonState::Pressed;
    out.position = {static_cast<std::int32_t>(event->x_root), static_cast<std::int32_t>(event->y_root)};
    report(*static_cast<Tray::Impl*>(data), out);
    return FALSE;
}

gboolean on_icon_release(GtkStatusIcon*, GdkEventButton* event, gpointer data) {
    auto* impl = static_cast<Tray::Impl*>(data);
    TrayIconEvent out;
    out.kind = TrayIconEventKind::Click;
    out.button = button_of(event->button);
    out.state = ButtonState::Released;
    out.position = {static_cast<std::int32_t>(event->x_root), static_cast<std::int32_t>(event->y_root)};
    report(*impl, out);
    if (event->button == 3) gtk_menu_popup_at_pointer(GTK_MENU(impl->menu), reinterpret_cast<GdkEvent*>(event));
    return FALSE;
}

}  // namespace

Tray::Tray(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Tray::~Tray() {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    if (impl_->backend == TrayBackend::StatusIcon && impl_->indicator)
        gtk_status_icon_set_visible(GTK_STATUS_ICON(impl_->indicator.get()), FALSE);
    G_GNUC_END_IGNORE_DEPRECATIONS
    impl_->indicator.reset();
    if (impl_->menu) {
        gtk_widget_destroy(impl_->menu);
        g_object_unref(impl_->menu);
    }
    if (!impl_->icon_path.empty()) g_remove(impl_->icon_path.c_str());
}

TrayBackend Tray::backend() const { return impl_->backend; }

void Tray::activate_item(const std::string& item_id) {
    for (auto& [id, widget] : impl_->items)
        if (id == item_id) gtk_menu_item_activate(GTK_MENU_ITEM(widget));
}

Result<std::unique_ptr<Tray>> Tray::create(App& app, TrayOptions options) {
    if (!app.on_ui_thread()) return vexa::fail(ErrorKind::Other, "the tray must be created on the UI thread");
    if (options.id.empty()) return vexa::fail(ErrorKind::InvalidInput, "a tray needs an id");
    if (options.icon && (options.icon->width <= 0 || options.icon->height <= 0 ||
                         options.icon->rgba.size() != static_cast<std::size_t>(options.icon->width) *
                                                          static_cast<std::size_t>(options.icon->height) * 4))
        return vexa::fail(ErrorKind::InvalidInput, "tray icon pixels do not match its size");

    auto impl = std::make_unique<Impl>();
    impl->options = std::move(options);
    impl->bus.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    impl->backend = impl->options.force_backend.value_or(
        status_notifier_host_present(impl->bus.get()) ? TrayBackend::AppIndicator : TrayBackend::StatusIcon);
    impl->menu = gtk_menu_new();
    g_object_ref_sink(impl->menu);
    for (const auto& item : impl->options.menu) {
        if (item.id.empty()) return vexa::fail(ErrorKind::InvalidInput, "a tray menu item needs an id");
        GtkWidget* widget = gtk_menu_item_new_with_label(item.text.c_str());
        g_object_set_data_full(G_OBJECT(widget), "platform-tray-item-id", new std::string(item.id),
                               [](gpointer p) { delete static_cast<std::string*>(p); });
        gtk_widget_set_sensitive(widget, item.enabled);
        g_signal_connect(widget, "activate", G_CALLBACK(on_item_activate), impl.get());
        gtk_menu_shell_append(GTK_MENU_SHELL(impl->menu), widget);
        gtk_widget_show(widget);
        impl->items.emplace_back(item.id, widget);
    }

    GObjectPtr<GdkPixbuf> pixbuf;
    if (impl->options.icon) pixbuf = pixbuf_of(*impl->options.icon);

    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    if (impl->backend == TrayBackend::AppIndicator) {
        // The indicator protocol passes icons by name or file, so the pixels go to a private file.
        if (pixbuf) {
            impl->icon_path = std::string(g_get_user_runtime_dir()) + "/" + impl->options.id + "-" +
                              std::to_string(getpid()) + ".png";
            GErrorPtr error;
            if (!gdk_pixbuf_save(pixbuf.get(), impl->icon_path.c_str(), "png", error.out(), nullptr))
                return vexa::fail(ErrorKind::Other, std::string("tray icon could not be written: ") + error.message());
        }
        AppIndicator* indicator = app_indicator_new(impl->options.id.c_str(), impl->icon_path.c_str(),
                                                    APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
        if (!indicator) return vexa::fail(ErrorKind::Other, "the tray indicator could not be created");
        app_indicator_set_menu(indicator, GTK_MENU(impl->menu));
        app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
        impl->indicator.reset(G_OBJECT(indicator));
    } else {
        GtkStatusIcon* icon = pixbuf ? gtk_status_icon_new_from_pixbuf(pixbuf.get()) : gtk_status_icon_new();
        if (!icon) return vexa::fail(ErrorKind::Other, "the tray icon could not be created");
        gtk_status_icon_set_name(icon, impl->options.id.c_str());
        g_signal_connect(icon, "button-press-event", G_CALLBACK(on_icon_press), impl.get());
        g_signal_connect(icon, "button-release-event", G_CALLBACK(on_icon_release), impl.get());
        gtk_status_icon_set_visible(icon, TRUE);
        impl->indicator.reset(G_OBJECT(icon));
    }
    G_GNUC_END_IGNORE_DEPRECATIONS
    return std::unique_ptr<Tray>(new Tray(std::move(impl)));
}

}  // namespace platform
