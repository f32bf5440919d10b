// The baseline for the webview benchmark: the barest one-window WebKitGTK
// program, loading the benchmark page from a custom scheme. Prints one JSON
// line: start to page loaded and the process tree's memory.
//
//   webview_baseline --launched-at-ns N
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>

#include "bench/child.hpp"
#include "bench/proc_tree.hpp"
#include "bench/webview_page.hpp"

namespace {

struct State {
    long long launched_ns = 0;
    long long loaded_ns = 0;
};

void serve_page(WebKitURISchemeRequest* request, gpointer) {
    const std::size_t size = std::strlen(bench::kWebviewPage);
    GInputStream* stream = g_memory_input_stream_new_from_data(bench::kWebviewPage, static_cast<gssize>(size), nullptr);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(size), "text/html");
    g_object_unref(stream);
}

gboolean report_and_quit(gpointer data) {
    const auto* state = static_cast<State*>(data);
    const auto tree = bench::process_tree_info(::getpid());
    nlohmann::json out{{"first_loaded_ms", static_cast<double>(state->loaded_ns - state->launched_ns) / 1e6},
                       {"pss_kib", bench::total_pss_kib(tree)},
                       {"processes", tree.size()}};
    std::printf("%s\n", out.dump().c_str());
    std::fflush(stdout);
    gtk_main_quit();
    return G_SOURCE_REMOVE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* state = static_cast<State*>(data);
    if (event != WEBKIT_LOAD_FINISHED || state->loaded_ns != 0) return;
    state->loaded_ns = bench::monotonic_ns();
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
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--launched-at-ns") == 0) state.launched_ns = std::atoll(argv[i + 1]);
    gdk_set_allowed_backends("x11");
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "baseline: cannot open display\n");
        return 2;
    }
    webkit_web_context_register_uri_scheme(webkit_web_context_get_default(), "bench", serve_page, nullptr, nullptr);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 320, 240);
    GtkWidget* view = webkit_web_view_new();
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &state);
    g_timeout_add_seconds(60, give_up, nullptr);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bench://localhost/one.html");
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
