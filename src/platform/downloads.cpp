#include "platform/downloads.hpp"

#include <cstdio>

#include "platform/app_impl.hpp"

namespace platform {
namespace {

// What a download needs to find its window again: the window may be gone
// by the time the engine asks where to save.
struct DownloadOwner {
    App::Impl* impl;
    std::string label;
};

std::string file_uri(const std::string& path) {
    GError* error = nullptr;
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, &error);
    if (!uri) {
        g_clear_error(&error);
        return {};
    }
    std::string out = uri;
    g_free(uri);
    return out;
}

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer data) {
    auto* owner = static_cast<DownloadOwner*>(data);
    WindowState* state = owner->impl->find(owner->label);
    const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
    std::optional<std::string> path;
    if (state && state->downloads) {
        try {
            path = state->downloads(DownloadRequest{owner->label, uri ? uri : "", suggested ? suggested : ""});
        } catch (...) {
            path.reset();
        }
    }
    const std::string destination = path ? file_uri(*path) : std::string();
    if (destination.empty()) {
        webkit_download_cancel(download);
        return TRUE;
    }
    // The handler chose (and may have claimed) this name, so writing into it overwrites nothing of the user's.
    webkit_download_set_allow_overwrite(download, TRUE);
    webkit_download_set_destination(download, destination.c_str());
    return TRUE;
}

void on_download_failed(WebKitDownload*, GError* error, gpointer) {
    if (error && error->code != WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)
        std::fprintf(stderr, "[platform] a download failed: %s\n", error->message);
}

void forget_owner(gpointer data, GClosure*) { delete static_cast<DownloadOwner*>(data); }

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
    auto* impl = static_cast<App::Impl*>(data);
    WebKitWebView* view = webkit_download_get_web_view(download);
    WindowState* state = nullptr;
    for (auto& [label, window] : impl->windows)
        if (window->view == view) state = window.get();
    // Downloads of no window, or of a window without a handler, are refused.
    if (!state || !state->downloads) {
        webkit_download_cancel(download);
        return;
    }
    g_signal_connect_data(download, "decide-destination", G_CALLBACK(on_decide_destination),
                          new DownloadOwner{impl, state->label}, forget_owner, GConnectFlags{});
    g_signal_connect(download, "failed", G_CALLBACK(on_download_failed), nullptr);
}

void on_print_finished(WebKitPrintOperation* op, gpointer) { g_object_unref(op); }

void on_print_failed(WebKitPrintOperation*, GError* error, gpointer) {
    if (error) std::fprintf(stderr, "[platform] printing failed: %s\n", error->message);
}

}  // namespace

std::string user_download_dir() {
    if (const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD)) return dir;
    return std::string(g_get_home_dir()) + "/Downloads";
}

void connect_downloads(App::Impl& impl) {
    g_signal_connect(impl.context.get(), "download-started", G_CALLBACK(on_download_started), &impl);
}

gboolean on_print_request(WebKitWebView*, WebKitPrintOperation* op, gpointer data) {
    auto* state = static_cast<WindowState*>(data);
    if (!state->print) return FALSE;  // the engine's own print dialog
    std::optional<std::string> file;
    try {
        file = state->print(PrintRequest{state->label});
    } catch (...) {
        file.reset();
    }
    if (!file) {
        webkit_print_operation_run_dialog(op, GTK_WINDOW(state->window));
        return TRUE;
    }
    const std::string uri = file_uri(*file);
    if (uri.empty()) return TRUE;
    GObjectPtr<GtkPrintSettings> settings(gtk_print_settings_new());
    gtk_print_settings_set_printer(settings.get(), "Print to File");
    gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_URI, uri.c_str());
    webkit_print_operation_set_print_settings(op, settings.get());
    // The operation prints after this signal returns; it lives until it has finished.
    g_object_ref(op);
    g_signal_connect(op, "finished", G_CALLBACK(on_print_finished), nullptr);
    g_signal_connect(op, "failed", G_CALLBACK(on_print_failed), nullptr);
    webkit_print_operation_print(op);
    return TRUE;
}

}  // namespace platform
