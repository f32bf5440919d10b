// The baseline for the webview benchmark: the barest one-window WebKitGTK
// program, loading the benchmark page from a custom scheme. Prints one JSON
// line: start to page loaded and the process tree's memory.
//
// With --field it is the app benchmark's floor instead: a window of the
// given size drawing only the main window's ambient field (field_page.hpp)
// at the given pace, and the line adds the CPU of its whole process tree
// over --idle-seconds after --settle-seconds. --reduced-motion turns the
// desktop's animations off, as the app benchmark's reduced-motion runs do.
//
//   webview_baseline --launched-at-ns N [--field full|cpu [--fps N] --size WxH --settle-seconds S
//                    --idle-seconds S [--reduced-motion]]
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>

#include "bench/child.hpp"
#include "bench/field_page.hpp"
#include "bench/proc_tree.hpp"
#include "bench/webview_page.hpp"

namespace {

struct State {
    long long launched_ns = 0;
    long long loaded_ns = 0;
    bool field = false;
    int settle_seconds = 10;
    int idle_seconds = 20;
    std::uint64_t ticks_before = 0;
};

void serve_page(WebKitURISchemeRequest* request, gpointer) {
    const bool field = std::strcmp(webkit_uri_scheme_request_get_path(request), "/field.html") == 0;
    const char* page = field ? bench::kFieldPage : bench::kWebviewPage;
    const std::size_t size = std::strlen(page);
    GInputStream* stream = g_memory_input_stream_new_from_data(page, static_cast<gssize>(size), nullptr);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(size), "text/html");
    g_object_unref(stream);
}

std::uint64_t tree_ticks() {
    std::uint64_t total = 0;
    for (pid_t pid : bench::process_tree(::getpid())) total += bench::cpu_ticks(pid).value_or(0);
    return total;
}

gboolean report_and_quit(gpointer data) {
    const auto* state = static_cast<State*>(data);
    const auto tree = bench::process_tree_info(::getpid());
    nlohmann::json out{{"first_loaded_ms", static_cast<double>(state->loaded_ns - state->launched_ns) / 1e6},
                       {"pss_kib", bench::total_pss_kib(tree)},
                       {"processes", tree.size()}};
    if (state->field)
        out["cpu_percent"] = static_cast<double>(tree_ticks() - state->ticks_before) * 100.0 /
                             static_cast<double>(bench::ticks_per_second()) / state->idle_seconds;
    std::printf("%s\n", out.dump().c_str());
    std::fflush(stdout);
    gtk_main_quit();
    return G_SOURCE_REMOVE;
}

gboolean start_idle_window(gpointer data) {
    auto* state = static_cast<State*>(data);
    state->ticks_before = tree_ticks();
    g_timeout_add_seconds(static_cast<guint>(state->idle_seconds), report_and_quit, state);
    return G_SOURCE_REMOVE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* state = static_cast<State*>(data);
    if (event != WEBKIT_LOAD_FINISHED || state->loaded_ns != 0) return;
    state->loaded_ns = bench::monotonic_ns();
    if (state->field) {
        g_timeout_add_seconds(static_cast<guint>(state->settle_seconds), start_idle_window, state);
        return;
    }
    // The same settling pause the framework program takes before measuring memory.
    g_timeout_add(500, report_and_quit, state);
}

gboolean give_up(gpointer) {
    std::fprintf(stderr, "baseline: the page did not load in time\n");
    std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    State state;
    state.launched_ns = bench::monotonic_ns();
    std::string pace;
    std::string fps = "2";  // the main window's pace where views paint on the CPU
    int width = 320;
    int height = 240;
    bool reduced_motion = false;
    for (int i = 1; i < argc; ++i) {
        const bool has_value = i + 1 < argc;
        if (std::strcmp(argv[i], "--reduced-motion") == 0) reduced_motion = true;
        if (!has_value) continue;
        if (std::strcmp(argv[i], "--launched-at-ns") == 0) state.launched_ns = std::atoll(argv[i + 1]);
        if (std::strcmp(argv[i], "--field") == 0) pace = argv[i + 1];
        if (std::strcmp(argv[i], "--fps") == 0) fps = argv[i + 1];
        if (std::strcmp(argv[i], "--size") == 0) std::sscanf(argv[i + 1], "%dx%d", &width, &height);
        if (std::strcmp(argv[i], "--settle-seconds") == 0) state.settle_seconds = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--idle-seconds") == 0) state.idle_seconds = std::atoi(argv[i + 1]);
    }
    state.field = !pace.empty();
    if (state.idle_seconds < 1 || state.settle_seconds < 0 || width < 1 || height < 1) {
        std::fprintf(stderr, "baseline: bad --size, --settle-seconds or --idle-seconds\n");
        return 2;
    }
    gdk_set_allowed_backends("x11");
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "baseline: cannot open display\n");
        return 2;
    }
    if (reduced_motion) g_object_set(gtk_settings_get_default(), "gtk-enable-animations", FALSE, nullptr);
    webkit_web_context_register_uri_scheme(webkit_web_context_get_default(), "bench", serve_page, nullptr, nullptr);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), width, height);
    GtkWidget* view = webkit_web_view_new();
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &state);
    g_timeout_add_seconds(static_cast<guint>(60 + (state.field ? state.settle_seconds + state.idle_seconds : 0)),
                          give_up, nullptr);
    const std::string uri =
        state.field ? "bench://localhost/field.html?pace=" + pace + "&fps=" + fps : "bench://localhost/one.html";
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), uri.c_str());
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
