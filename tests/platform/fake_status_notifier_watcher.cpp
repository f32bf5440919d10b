/*
 * Plays the panel's side of the tray protocol from a background thread with its own GLib context
 * and private bus connection. The constructor starts the thread, which exports the watcher object,
 * asks for the bus name and runs a main loop until the destructor quits it. Registrations arrive
 * on that thread and are handed to the waiting test through a mutex and a condition variable. Menu
 * reads and clicks run on the test's own thread as synchronous calls over the same connection,
 * each asking the item for its menu path first.
 */
#include "platform/fake_status_notifier_watcher.hpp"

#include <gio/gio.h>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace platform_test {

namespace {

constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr int kCallTimeoutMs = 5000;

const char* kIntrospection = R"(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>)";

// Starts as Pending and moves on when the bus answers or the connection fails; the constructor
// waits for that change.
enum class NameState { Pending, Owned, Lost };

}  // namespace

// State shared by the test's thread and the serving thread. The mutex guards name and items, and
// changed is signalled after either is written. The context and loop are made before the thread
// starts and freed after it has ended.
struct FakeStatusNotifierWatcher::Impl {
    std::mutex mutex;
    std::condition_variable changed;
    NameState name = NameState::Pending;
    std::vector<RegisteredItem> items;
    GDBusConnection* connection = nullptr;  // set before the name is asked for; closed by the thread
    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    std::thread thread;

    void set_name(NameState state) {
        std::lock_guard lock(mutex);
        name = state;
        changed.notify_all();
    }

    // "/path" names the item on the caller's connection; anything else is a bus name
    // whose item sits at the protocol's default path.
    void register_item(const std::string& sender, const std::string& service) {
        RegisteredItem item =
            service.starts_with("/") ? RegisteredItem{sender, service} : RegisteredItem{service, "/StatusNotifierItem"};
        // Built before item is moved into the list. A service "/tray" from ":1.7" is announced as
        // ":1.7/tray", and a service "org.app" as "org.app/StatusNotifierItem".
        const std::string announced = item.bus_name + item.object_path;
        {
            // The lock covers just the list change and is released before the signal is emitted.
            std::lock_guard lock(mutex);
            items.push_back(std::move(item));
            changed.notify_all();
        }
        g_dbus_connection_emit_signal(connection, nullptr, kWatcherPath, kWatcherName, "StatusNotifierItemRegistered",
                                      g_variant_new("(s)", announced.c_str()), nullptr);
    }

    // Returns a floating value, which GDBus takes over as the property's reply. Items are written
    // as bus name plus path, the same form the registration signal carries.
    GVariant* registered_items() {
        GVariantBuilder builder;
        g_variant_builder_init(&builder, G_VARIANT_TYPE("as"));
        std::lock_guard lock(mutex);
        for (const auto& item : items) g_variant_builder_add(&builder, "s", (item.bus_name + item.object_path).c_str());
        return g_variant_builder_end(&builder);
    }

    void serve();
};

namespace {

using Impl = FakeStatusNotifierWatcher::Impl;

void on_method(GDBusConnection*, const char* sender, const char*, const char*, const char* method, GVariant* parameters,
               GDBusMethodInvocation* invocation, gpointer data) {
    auto* impl = static_cast<Impl*>(data);
    const std::string name = method;
    if (name == "RegisterStatusNotifierItem") {
        const char* service = nullptr;
        g_variant_get(parameters, "(&s)", &service);
        impl->register_item(sender ? sender : "", service ? service : "");
    }
    // Both declared methods return nothing, so they share this empty reply. A host registration is
    // accepted without being recorded; an item is already in the list when its caller gets the
    // answer.
    g_dbus_method_invocation_return_value(invocation, nullptr);
}

GVariant* on_get_property(GDBusConnection*, const char*, const char*, const char*, const char* property, GError**,
                          gpointer data) {
    auto* impl = static_cast<Impl*>(data);
    const std::string name = property;
    if (name == "RegisteredStatusNotifierItems") return impl->registered_items();
    // Tells items that a panel is present, since an item may refuse to show itself without a host.
    if (name == "IsStatusNotifierHostRegistered") return g_variant_new_boolean(TRUE);
    // ProtocolVersion is the one declared property left at this point.
    return g_variant_new_int32(0);
}

void on_acquired(GDBusConnection*, const char*, gpointer data) { static_cast<Impl*>(data)->set_name(NameState::Owned); }
void on_lost(GDBusConnection*, const char*, gpointer data) { static_cast<Impl*>(data)->set_name(NameState::Lost); }

// Frees the parsed description on each way out of serve(), including the early return; info is
// null if the XML could not be parsed.
struct Node {
    GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    ~Node() {
        if (info) g_dbus_node_info_unref(info);
    }
};

}  // namespace

// Body of the background thread. It reports Lost itself when there is no connection or
// description; otherwise the name callbacks report the outcome from inside the main loop.
void Impl::serve() {
    // GDBus delivers callbacks to the context that is the thread's default at registration time.
    // Without this push they would go to the global default context, which this loop does not run.
    // Each return path pops it again.
    g_main_context_push_thread_default(context);
    Node node;
    GError* error = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (address) {
        // A connection of its own rather than the process's shared one, so it can be closed at the
        // end without cutting off other users. The message-bus flag makes it introduce itself to
        // the bus and receive a unique name.
        connection = g_dbus_connection_new_for_address_sync(
            address,
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        g_free(address);
    }
    if (error) g_error_free(error);
    if (!connection || !node.info) {
        // Wakes the constructor at once instead of letting it sit out its full wait.
        set_name(NameState::Lost);
        g_main_context_pop_thread_default(context);
        return;
    }
    static const GDBusInterfaceVTable vtable = {on_method, on_get_property, nullptr, {}};
    const guint object = g_dbus_connection_register_object(connection, kWatcherPath, node.info->interfaces[0], &vtable,
                                                           this, nullptr, nullptr);
    // The name is requested after the object is registered, so a client that reacts to the name
    // appearing finds the object there.
    const guint owner = g_bus_own_name_on_connection(connection, kWatcherName, G_BUS_NAME_OWNER_FLAGS_NONE, on_acquired,
                                                     on_lost, this, nullptr);
    g_main_loop_run(loop);
    g_bus_unown_name(owner);
    g_dbus_connection_unregister_object(connection, object);
    // Closes the connection but keeps the reference; the destructor drops that after joining the
    // thread.
    g_dbus_connection_close_sync(connection, nullptr, nullptr);
    g_main_context_pop_thread_default(context);
}

// Returns once the name is owned or lost, or after ten seconds. In that last case the state is
// still Pending, and owns_name() answers false.
FakeStatusNotifierWatcher::FakeStatusNotifierWatcher() : impl_(std::make_unique<Impl>()) {
    impl_->context = g_main_context_new();
    impl_->loop = g_main_loop_new(impl_->context, FALSE);
    impl_->thread = std::thread([impl = impl_.get()] { impl->serve(); });
    std::unique_lock lock(impl_->mutex);
    impl_->changed.wait_for(lock, std::chrono::seconds(10), [this] { return impl_->name != NameState::Pending; });
}

FakeStatusNotifierWatcher::~FakeStatusNotifierWatcher() {
    // The quit call is handed to the loop's own context, which also wakes the loop if it is
    // sleeping. The join must come before the releases below, because serve() uses the connection,
    // loop and context until it returns.
    g_main_context_invoke(
        impl_->context,
        [](gpointer loop) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_REMOVE;
        },
        impl_->loop);
    impl_->thread.join();
    if (impl_->connection) g_object_unref(impl_->connection);
    g_main_loop_unref(impl_->loop);
    g_main_context_unref(impl_->context);
}

bool FakeStatusNotifierWatcher::owns_name() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->name == NameState::Owned;
}

std::optional<RegisteredItem> FakeStatusNotifierWatcher::wait_for_item(std::chrono::milliseconds timeout) {
    std::unique_lock lock(impl_->mutex);
    // The predicate is checked before sleeping, so an item that registered earlier is returned at
    // once. Items are not removed, so later calls give the same first item.
    if (!impl_->changed.wait_for(lock, timeout, [this] { return !impl_->items.empty(); })) return std::nullopt;
    return impl_->items.front();
}

namespace {

// A synchronous call on the watcher's connection; the reply, or the D-Bus error's text.
vexa::Result<GVariant*> call(GDBusConnection* connection, const RegisteredItem& item, const std::string& path,
                             const char* interface, const char* method, GVariant* parameters, const char* reply_type) {
    if (!connection) {
        // GDBus would have consumed the floating parameters; with no call made, sinking and
        // releasing them here frees them.
        if (parameters) g_variant_unref(g_variant_ref_sink(parameters));
        return vexa::fail(vexa::ErrorKind::Other, "the fake watcher has no bus connection");
    }
    GError* error = nullptr;
    // GDBus turns a reply of another type than reply_type into an error, so callers can unpack the
    // result without checking its shape. On success the caller owns the reply and must unref it.
    GVariant* reply = g_dbus_connection_call_sync(connection, item.bus_name.c_str(), path.c_str(), interface, method,
                                                  parameters, G_VARIANT_TYPE(reply_type), G_DBUS_CALL_FLAGS_NONE,
                                                  kCallTimeoutMs, nullptr, &error);
    if (!reply) {
        std::string message = std::string(method) + ": " + (error ? error->message : "no reply");
        if (error) g_error_free(error);
        return vexa::fail(vexa::ErrorKind::Other, std::move(message));
    }
    return reply;
}

// Reads one dbusmenu node of type (ia{sv}av): id, properties, children. The protocol leaves out
// properties that have their default value, so a missing one keeps the default in MenuEntry: a
// node with just the label "Quit" is enabled, visible and of type "".
MenuEntry entry_of(GVariant* node) {
    MenuEntry entry;
    g_variant_get_child(node, 0, "i", &entry.id);
    GVariant* props = g_variant_get_child_value(node, 1);
    const char* text = nullptr;
    if (g_variant_lookup(props, "label", "&s", &text)) entry.label = text;
    gboolean flag = TRUE;
    if (g_variant_lookup(props, "enabled", "b", &flag)) entry.enabled = flag != FALSE;
    if (g_variant_lookup(props, "visible", "b", &flag)) entry.visible = flag != FALSE;
    if (g_variant_lookup(props, "type", "&s", &text)) entry.type = text;
    if (g_variant_lookup(props, "children-display", "&s", &text)) entry.has_submenu = std::string(text) == "submenu";
    // The shortcut is a list of key combinations, each a list of key names, all joined by "+".
    // [["Control", "q"]] first appends "Control" to the empty text, then "+q", giving "Control+q".
    if (GVariant* keys = g_variant_lookup_value(props, "shortcut", G_VARIANT_TYPE("aas"))) {
        GVariantIter outer;
        g_variant_iter_init(&outer, keys);
        while (GVariant* combo = g_variant_iter_next_value(&outer)) {
            GVariantIter inner;
            g_variant_iter_init(&inner, combo);
            const char* key = nullptr;
            while (g_variant_iter_next(&inner, "&s", &key))
                entry.shortcut += entry.shortcut.empty() ? key : std::string("+") + key;
            g_variant_unref(combo);
        }
        g_variant_unref(keys);
    }
    g_variant_unref(props);
    GVariant* children = g_variant_get_child_value(node, 2);
    // An item with actual children counts as a submenu even if it does not set children-display.
    if (g_variant_n_children(children) > 0) entry.has_submenu = true;
    g_variant_unref(children);
    return entry;
}

}  // namespace

vexa::Result<std::string> FakeStatusNotifierWatcher::menu_path(const RegisteredItem& item) {
    VEXA_ASSIGN_OR_RETURN(GVariant * reply,
                          call(impl_->connection, item, item.object_path, "org.freedesktop.DBus.Properties", "Get",
                               g_variant_new("(ss)", "org.kde.StatusNotifierItem", "Menu"), "(v)"));
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    // A value that is not an object path counts as no menu. The text is copied into path before
    // the variants that hold it are released.
    std::string path =
        g_variant_is_of_type(value, G_VARIANT_TYPE_OBJECT_PATH) ? g_variant_get_string(value, nullptr) : "";
    g_variant_unref(value);
    g_variant_unref(reply);
    if (path.empty()) return vexa::fail(vexa::ErrorKind::Other, "the item has no menu path");
    return path;
}

vexa::Result<std::vector<MenuEntry>> FakeStatusNotifierWatcher::menu(const RegisteredItem& item) {
    VEXA_ASSIGN_OR_RETURN(const std::string path, menu_path(item));
    const char* no_names[] = {nullptr};
    // Asks for the layout from the root (id 0) at unlimited depth (-1), with an empty name list
    // meaning all properties. Child 1 of the reply is the root node, after the revision number,
    // and child 2 of that node holds its children.
    VEXA_ASSIGN_OR_RETURN(GVariant * reply, call(impl_->connection, item, path, "com.canonical.dbusmenu", "GetLayout",
                                                 g_variant_new("(ii^as)", 0, -1, no_names), "(u(ia{sv}av))"));
    GVariant* root = g_variant_get_child_value(reply, 1);
    GVariant* children = g_variant_get_child_value(root, 2);
    std::vector<MenuEntry> entries;
    GVariantIter iter;
    g_variant_iter_init(&iter, children);
    while (GVariant* boxed = g_variant_iter_next_value(&iter)) {
        // The children travel as an array of variants, so each must be unwrapped before entry_of
        // can read the node; both layers hold a reference of their own.
        GVariant* node = g_variant_get_variant(boxed);
        entries.push_back(entry_of(node));
        g_variant_unref(node);
        g_variant_unref(boxed);
    }
    g_variant_unref(children);
    g_variant_unref(root);
    g_variant_unref(reply);
    return entries;
}

vexa::Result<void> FakeStatusNotifierWatcher::click(const RegisteredItem& item, int id) {
    VEXA_ASSIGN_OR_RETURN(const std::string path, menu_path(item));
    // The call waits for the empty reply, so success means the item has answered the event. The
    // nested int32 is floating and is taken over by the tuple around it.
    VEXA_ASSIGN_OR_RETURN(GVariant * reply,
                          call(impl_->connection, item, path, "com.canonical.dbusmenu", "Event",
                               g_variant_new("(isvu)", id, "clicked", g_variant_new_int32(0), 0u), "()"));
    g_variant_unref(reply);
    return vexa::ok();
}

}  // namespace platform_test
