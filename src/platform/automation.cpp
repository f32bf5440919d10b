/*
 * Answers newline-delimited JSON requests on a Unix socket from the UI thread's main loop, and
 * holds the blocking client that sends them. Each accepted client gets a heap-allocated connection
 * that cycles through read, handle and reply. Because reply starts the next read, a client has one
 * request in progress at a time and its answers come back in order. The client half waits in poll
 * on the calling thread, so it must not run on the UI thread of the app it talks to: the loop that
 * produces the answer would be stalled.
 */
#include "platform/automation.hpp"

#include <gio/gio.h>
#include <gio/gunixsocketaddress.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include "platform/app.hpp"
#include "platform/app_impl.hpp"
#include "platform/gobject_ptr.hpp"
#include "support/unique_fd.hpp"

namespace platform {

using nlohmann::json;

// The incoming signal and each connection keep this object's address, so it lives on the heap,
// where moving the owning pointer does not relocate it.
struct AutomationServer::Impl {
    App* app = nullptr;
    std::string path;
    GObjectPtr<GSocketService> service;
};

namespace {

// Allocated in on_incoming and deleted in line_read once a read yields no line. The raw pointer
// passes from the pending read to the handler and back, so a request must end in exactly one
// reply: a second would start two reads on one stream, and none would leave the connection idle
// with nothing to delete it.
struct Connection {
    AutomationServer::Impl* server = nullptr;
    GObjectPtr<GSocketConnection> connection;
    // Buffers ahead of the line it returns, so it is kept for the whole connection; a new stream
    // per request would lose lines already read.
    GObjectPtr<GDataInputStream> input;
};

void read_next(Connection* connection);

void reply(Connection* connection, const std::string& line) {
    GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(connection->connection.get()));
    const std::string text = line + "\n";
    // Blocks until the whole answer is written. Errors are ignored here because a client that has
    // gone also ends the next read, and that is where the connection is freed.
    g_output_stream_write_all(out, text.data(), text.size(), nullptr, nullptr, nullptr);
    read_next(connection);
}

std::string failure(const std::string& message) { return json{{"ok", false}, {"error", message}}.dump(); }

void handle(Connection* connection, const std::string& line) {
    App& app = *connection->server->app;
    // With exceptions off, broken JSON or an empty line gives a discarded value, which fails the
    // object check below.
    const json request = json::parse(line, nullptr, false);
    if (!request.is_object()) return reply(connection, failure("request is not a JSON object"));
    // A missing op becomes the empty string and ends at "unknown op". An op of another type, such
    // as 5, throws and is answered by the catch in line_read.
    const std::string op = request.value("op", "");
    if (op == "windows") {
        json windows = json::array();
        const auto& states = app.impl().windows;
        for (const auto& label : app.window_labels()) {
            auto window = app.window(label);
            // A visibility query that fails is reported as not visible, so one window cannot spoil
            // the whole list.
            const auto visible = window ? window->is_visible() : Result<bool>(false);
            const auto state = states.find(label);
            json entry = {{"label", label}, {"visible", visible && *visible}};
            if (state != states.end()) {
                const WindowState& s = *state->second;
                entry["warm_up_returns_refused"] = s.warm_up_returns_refused;
                entry["requested_size"] = {{"width", s.requested_size.width}, {"height", s.requested_size.height}};
            }
            windows.push_back(std::move(entry));
        }
        return reply(connection, json{{"ok", true}, {"value", windows}}.dump());
    }
    if (op == "drop") {
        const auto label = request.find("label");
        const auto uris = request.find("uris");
        if (label == request.end() || !label->is_string() || uris == request.end() || !uris->is_array())
            return reply(connection, failure("drop needs a text label and a list of URIs"));
        auto& windows = app.impl().windows;
        auto found = windows.find(label->get<std::string>());
        if (found == windows.end()) return reply(connection, failure("window not found: " + label->get<std::string>()));
        std::vector<std::string> list;
        for (const auto& uri : *uris)
            if (uri.is_string()) list.push_back(uri.get<std::string>());
        // The answer is ok even if no URI is a local path and the page was therefore sent nothing.
        deliver_file_drop(*found->second, list);
        return reply(connection, json{{"ok", true}, {"value", nullptr}}.dump());
    }
    if (op != "eval") return reply(connection, failure("unknown op"));
    const auto label = request.find("label");
    const auto script = request.find("script");
    if (label == request.end() || !label->is_string() || script == request.end() || !script->is_string())
        return reply(connection, failure("eval needs a text label and script"));
    auto window = app.window(label->get<std::string>());
    if (!window) return reply(connection, failure("window not found: " + label->get<std::string>()));
    // The answer comes later, from this callback. No read is pending until then, so a client that
    // disconnects meanwhile cannot cause the connection to be deleted under it.
    window->evaluate(script->get<std::string>(), [connection](Result<std::string> result) {
        if (!result) return reply(connection, failure(result.error().message));
        // The result is already JSON text and is spliced in as it stands; quoting it again would
        // turn an object into a string.
        reply(connection, R"({"ok":true,"value":)" + *result + "}");
    });
}

void line_read(GObject* source, GAsyncResult* result, gpointer data) {
    auto* connection = static_cast<Connection*>(data);
    gsize length = 0;
    char* line = g_data_input_stream_read_line_finish(G_DATA_INPUT_STREAM(source), result, &length, nullptr);
    if (!line) {
        delete connection;  // end of stream or error: the client is gone
        return;
    }
    // Copied and freed before the handler runs, so an exception there cannot leak the GLib buffer.
    std::string text(line, length);
    g_free(line);
    // This is called from GLib's C code, which an exception must not unwind through.
    try {
        handle(connection, text);
    } catch (...) {
        reply(connection, failure("automation request failed"));
    }
}

void read_next(Connection* connection) {
    g_data_input_stream_read_line_async(connection->input.get(), G_PRIORITY_DEFAULT, nullptr, line_read, connection);
}

gboolean on_incoming(GSocketService*, GSocketConnection* socket, GObject*, gpointer data) {
    auto* connection = new Connection;
    connection->server = static_cast<AutomationServer::Impl*>(data);
    // GLib drops its own reference once the signal handler returns, so the connection needs one to
    // stay open.
    connection->connection.reset(G_SOCKET_CONNECTION(g_object_ref(socket)));
    connection->input.reset(g_data_input_stream_new(g_io_stream_get_input_stream(G_IO_STREAM(socket))));
    read_next(connection);
    return TRUE;
}

}  // namespace

AutomationServer::AutomationServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

AutomationServer::~AutomationServer() {
    // Accepting stops before the socket file is removed.
    if (impl_->service) g_socket_service_stop(impl_->service.get());
    ::unlink(impl_->path.c_str());
}

Result<std::unique_ptr<AutomationServer>> AutomationServer::start(App& app, const std::string& socket_path) {
    if (!app.on_ui_thread()) return vexa::fail(ErrorKind::Other, "automation must start on the UI thread");
    ::unlink(socket_path.c_str());
    auto impl = std::make_unique<Impl>();
    impl->app = &app;
    impl->path = socket_path;
    impl->service.reset(g_socket_service_new());
    GObjectPtr<GSocketAddress> address(g_unix_socket_address_new(socket_path.c_str()));
    GErrorPtr error;
    // The socket file gets its permissions when it is bound, so the mask is narrowed beforehand to
    // leave out group and others. The mask belongs to the whole process, hence the restore
    // straight after the call, ahead of the error check.
    const mode_t old_mask = ::umask(0077);
    const gboolean added =
        g_socket_listener_add_address(G_SOCKET_LISTENER(impl->service.get()), address.get(), G_SOCKET_TYPE_STREAM,
                                      G_SOCKET_PROTOCOL_DEFAULT, nullptr, nullptr, error.out());
    ::umask(old_mask);
    if (!added) return vexa::fail(ErrorKind::Other, std::string("automation socket: ") + error.message());
    g_signal_connect(impl->service.get(), "incoming", G_CALLBACK(on_incoming), impl.get());
    g_socket_service_start(impl->service.get());
    return std::unique_ptr<AutomationServer>(new AutomationServer(std::move(impl)));
}

Result<std::string> automation_request(const std::string& socket_path, std::string_view request_json,
                                       std::chrono::milliseconds timeout) {
    vexa::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) return vexa::fail(vexa::os_error("socket", errno));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Room must remain for the terminating NUL, which comes from zero-initialising the address, as
    // copy adds none. Linux has 108 bytes here, so the longest path accepted is 107.
    if (socket_path.size() >= sizeof address.sun_path)
        return vexa::fail(ErrorKind::InvalidInput, "automation socket path is too long");
    socket_path.copy(address.sun_path, socket_path.size());
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return vexa::fail(vexa::os_error("connect", errno));
    std::string out(request_json);
    out += '\n';
    for (std::size_t sent = 0; sent < out.size();) {
        // May take only part of the request, so the loop resumes at the first unsent byte.
        // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a SIGPIPE that would end
        // the process.
        const ssize_t n = ::send(fd.get(), out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return vexa::fail(vexa::os_error("send", errno));
        }
        sent += static_cast<std::size_t>(n);
    }
    // The timeout counts from here, after the request has been sent.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string answer;
    char buffer[4096];
    while (answer.find('\n') == std::string::npos) {
        // Recomputed on each pass, so interrupted polls and partial answers do not extend the
        // wait. Less than one millisecond left truncates to 0 and counts as timed out.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return vexa::fail(ErrorKind::TimedOut, "automation request timed out");
        pollfd p{fd.get(), POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return vexa::fail(vexa::os_error("poll", errno));
        if (ready == 0) continue;
        const ssize_t n = ::recv(fd.get(), buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return vexa::fail(vexa::os_error("recv", errno));
        if (n == 0) return vexa::fail(ErrorKind::Other, "automation channel closed without an answer");
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    // Drops the newline and whatever followed it in the same read.
    answer.resize(answer.find('\n'));
    return answer;
}

Result<std::string> automation_eval(const std::string& socket_path, std::string_view label, std::string_view script,
                                    std::chrono::milliseconds timeout) {
    const std::string request = json{{"op", "eval"}, {"label", label}, {"script", script}}.dump();
    VEXA_ASSIGN_OR_RETURN(const std::string answer, automation_request(socket_path, request, timeout));
    const json parsed = json::parse(answer, nullptr, false);
    if (!parsed.is_object()) return vexa::fail(ErrorKind::Other, "automation answer is not JSON");
    // The value is serialised again, so a string keeps its quotes: a title comes back as
    // "Dashboard" with them, and a missing value as null.
    if (parsed.value("ok", false)) return parsed.contains("value") ? parsed["value"].dump() : std::string("null");
    return vexa::fail(ErrorKind::Other, parsed.value("error", std::string("automation request failed")));
}

}  // namespace platform
