// A stand-in notification server for the desktop tests: owns
// org.freedesktop.Notifications on the session bus, appends every Notify call
// as one JSON line to the file named on the command line, and prints "ready"
// once the name is owned.
#include <gio/gio.h>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

namespace {

// GDBus checks an incoming call against this description before it reaches on_call, so the handler
// can unpack Notify with one fixed format string.
const char* kIntrospection = R"(<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
  </interface>
</node>)";

std::string g_record_path;
// Ids start at 1 because the notification protocol does not allow 0 as an id.
guint32 g_next_id = 1;

void on_call(GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant* parameters,
             GDBusMethodInvocation* invocation, gpointer) {
    const std::string name = method;
    if (name == "Notify") {
        const char *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
        guint32 replaces = 0;
        gint32 timeout = 0;
        // "&s" lends pointers into parameters, so nothing here is freed. The actions and hints are
        // matched by type but skipped through the null pointers.
        g_variant_get(parameters, "(&su&s&s&s@as@a{sv}i)", &app, &replaces, &icon, &summary, &body, nullptr, nullptr,
                      &timeout);
        // dump() without an indent escapes line breaks inside strings, so a body of two lines
        // still gives one line in the record.
        const nlohmann::json line{
            {"app", app}, {"summary", summary}, {"body", body}, {"icon", icon}, {"timeout", timeout}};
        // The file is opened and closed per call, and before the reply goes out, so a caller that
        // has its answer can already read the line.
        if (FILE* f = std::fopen(g_record_path.c_str(), "a")) {
            std::fprintf(f, "%s\n", line.dump().c_str());
            std::fclose(f);
        }
        // The first notification gets id 1, the next 2, also when a call names an id to replace.
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", g_next_id++));
    } else if (name == "GetCapabilities") {
        const char* caps[] = {"body", nullptr};
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", caps));
    } else if (name == "GetServerInformation") {
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(ssss)", "fake", "tests", "1", "1.2"));
    } else {
        // Of the declared methods this leaves CloseNotification, which has no out argument; null
        // parameters send an empty reply.
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }
}

// Runs once the bus connection exists but before the name is requested, so the object is in place
// when the first client finds the name.
void on_bus(GDBusConnection* connection, const char*, gpointer data) {
    static const GDBusInterfaceVTable vtable = {on_call, nullptr, nullptr, {}};
    auto* info = static_cast<GDBusNodeInfo*>(data);
    g_dbus_connection_register_object(connection, "/org/freedesktop/Notifications", info->interfaces[0], &vtable,
                                      nullptr, nullptr, nullptr);
}

void on_name(GDBusConnection*, const char*, gpointer) {
    std::printf("ready\n");
    // Standard output to a pipe is block-buffered, so without the flush a test waiting for "ready"
    // would keep waiting.
    std::fflush(stdout);
}

// GDBus calls this both when the name is refused or taken away and when no bus connection can be
// made; the exit status tells the test either way.
void on_lost(GDBusConnection*, const char*, gpointer) {
    std::fprintf(stderr, "fake notification daemon: name not owned\n");
    std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    g_record_path = argv[1];
    GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    const guint owner = g_bus_own_name(G_BUS_TYPE_SESSION, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_NONE,
                                       on_bus, on_name, on_lost, info, nullptr);
    (void)owner;  // the test ends the daemon with a signal
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
    g_dbus_node_info_unref(info);
    return 0;
}
