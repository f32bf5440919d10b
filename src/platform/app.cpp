#include "platform/app.hpp"

#include <libsoup/soup.h>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "platform/app_impl.hpp"
#include "platform/bridge_protocol.hpp"
#include "platform/engine_environment.hpp"
#include "platform/url.hpp"

namespace platform {

Error window_not_found(std::string_view label) {
    return vexa::make_error(ErrorKind::InvalidInput, "window not found: " + std::string(label));
}

Error app_stopped() { return vexa::make_error(ErrorKind::Other, "the application has stopped"); }

namespace {

void free_string(gpointer data) { delete static_cast<std::string*>(data); }

void answer(WebKitURISchemeRequest* request, guint status, const char* reason, std::string bytes,
            const std::string& media_type) {
    auto* owned = new std::string(std::move(bytes));
    GBytes* data = g_bytes_new_with_free_func(owned->data(), owned->size(), free_string, owned);
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(data));
    const auto length = static_cast<gint64>(g_bytes_get_size(data));
    g_bytes_unref(data);
    GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), length));
    webkit_uri_scheme_response_set_status(response.get(), status, reason);
    webkit_uri_scheme_response_set_content_type(response.get(), media_type.c_str());
    // fetch() only sees a content type given as a header.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", media_type.c_str());
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void serve_app_scheme(WebKitURISchemeRequest* request, gpointer data) {
    auto* impl = static_cast<App::Impl*>(data);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    const auto parsed = parse_url(uri ? uri : "");
    std::optional<Asset> asset;
    // The warm-up page is the framework's own and never the app's: an app
    // answering every path with its page would have that page, scripts and
    // all, run in the warm-up view, and the first window's navigation would
    // wait in the web process behind it.
    if (parsed && parsed->host == impl->options.host && parsed->path == kSparePagePath) {
        answer(request, 404, "Not Found", "Not Found", "text/plain; charset=utf-8");
        return;
    }
    if (parsed && parsed->host == impl->options.host && impl->options.assets) {
        try {
            asset = impl->options.assets(parsed->path.empty() ? "/" : parsed->path);
        } catch (...) {
            asset.reset();
        }
    }
    if (!asset) {
        answer(request, 404, "Not Found", "Not Found", "text/plain; charset=utf-8");
        return;
    }
    answer(request, 200, "OK", std::move(asset->bytes), asset->media_type);
}

gboolean drain_tasks(gpointer data) {
    static_cast<App::Impl*>(data)->drain_queue();
    return G_SOURCE_REMOVE;
}

}  // namespace

WindowState* App::Impl::find(std::string_view label) {
    const auto it = windows.find(label);
    return it == windows.end() ? nullptr : it->second.get();
}

void App::Impl::drain_queue() {
    std::deque<QueuedTask> batch;
    {
        std::lock_guard lock(queue_mutex);
        drain_source = 0;
        batch.swap(queue);
    }
    for (auto& task : batch) {
        try {
            task.run();
        } catch (...) {
            std::fprintf(stderr, "platform: a task posted to the UI thread threw; dropped\n");
        }
        if (task.done) task.done->set_value(true);
    }
}

void App::Impl::fail_pending_tasks() {
    std::deque<QueuedTask> batch;
    {
        std::lock_guard lock(queue_mutex);
        stopped = true;
        if (drain_source) g_source_remove(drain_source);
        drain_source = 0;
        batch.swap(queue);
    }
    for (auto& task : batch)
        if (task.done) task.done->set_value(false);
}

void App::Impl::fire_run_event(RunEvent& event) {
    for (auto& handler : run_handlers) {
        try {
            handler(event);
        } catch (...) {
            std::fprintf(stderr, "platform: a run-event handler threw\n");
        }
    }
}

void App::Impl::handle_exit_request(int code) {
    if (exiting) return;
    RunEvent requested;
    requested.kind = RunEventKind::ExitRequested;
    requested.exit_code = code;
    fire_run_event(requested);
    if (requested.exit_prevented()) return;
    exiting = true;
    exit_code = code;
    RunEvent exit;
    exit.kind = RunEventKind::Exit;
    exit.exit_code = code;
    fire_run_event(exit);
    if (running) gtk_main_quit();
}

App::App(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) { impl_->self = this; }

App::~App() {
    impl_->fail_pending_tasks();
    for (auto& [label, state] : impl_->windows) {
        if (state->window) {
            g_signal_handlers_disconnect_matched(state->window, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr,
                                                 state.get());
            gtk_widget_destroy(state->window);
        }
    }
    impl_->windows.clear();
}

Result<std::unique_ptr<App>> App::create(AppOptions options) {
    if (options.data_dir.empty()) return vexa::fail(ErrorKind::InvalidInput, "a data folder is required");
    if (options.scheme.empty() || options.host.empty())
        return vexa::fail(ErrorKind::InvalidInput, "the app scheme and host must not be empty");
    gdk_set_allowed_backends("x11");
    // Without compositing the engine's DMA-BUF renderer has nothing to carry,
    // yet it still keeps its buffers for every view (some 15 MiB for six).
    // Nor does the web process allocate GPU buffers, so it is handed a render
    // node that names no device: left to find one, the engine brings up a GL
    // display in this process at the first page load only to ask it, and
    // that loads the whole GL driver here (with llvmpipe, LLVM: some 10 MiB
    // of private pages). The web process draws through its own display; the
    // desktop's settings then come to the pages through the settings link.
    // Nor does the toolkit need GL here: on a display where no GTK program
    // has yet left its GL visuals on the root window (the app started first
    // in a session), it would read them through the GL driver and keep that
    // loaded (with llvmpipe, some 24 MiB of PSS) for visuals it never uses.
    // Set before the engine starts; a value the user's environment holds wins.
    if (options.hardware_acceleration == HardwareAcceleration::Off) {
        set_engine_variable("WEBKIT_DISABLE_DMABUF_RENDERER");
        set_engine_variable("WEBKIT_WEB_RENDER_DEVICE_FILE");
        set_engine_variable("GDK_GL", "disable");
    }
    if (!gtk_init_check(nullptr, nullptr)) return vexa::fail(ErrorKind::Other, "cannot open display");

    auto impl = std::make_unique<Impl>();
    impl->ui_thread = std::this_thread::get_id();
    if (options.cache_dir.empty()) options.cache_dir = options.data_dir + "/cache";
    impl->options = std::move(options);

    impl->data_manager.reset(WEBKIT_WEBSITE_DATA_MANAGER(
        g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", impl->options.data_dir.c_str(),
                     "base-cache-directory", impl->options.cache_dir.c_str(), nullptr)));
    impl->context.reset(webkit_web_context_new_with_website_data_manager(impl->data_manager.get()));
    // A memory cache in the web process: the modules a document preloads are
    // then the ones its imports run (with none, each was fetched twice), and
    // windows sharing the web process share the modules, styles and fonts
    // they have in common. Served assets never change while the app runs.
    webkit_web_context_set_cache_model(impl->context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
    webkit_web_context_register_uri_scheme(impl->context.get(), impl->options.scheme.c_str(), serve_app_scheme,
                                           impl.get(), nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(impl->context.get());
    webkit_security_manager_register_uri_scheme_as_secure(security, impl->options.scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, impl->options.scheme.c_str());
    connect_downloads(*impl);

    return std::unique_ptr<App>(new App(std::move(impl)));
}

int App::run(std::function<void()> setup) {
    if (!on_ui_thread()) return 1;
    impl_->running = true;
    if (setup) post(std::move(setup));
    if (!impl_->exiting) gtk_main();
    impl_->running = false;
    impl_->fail_pending_tasks();
    for (auto& [label, state] : impl_->windows) {
        if (state->window) {
            g_signal_handlers_disconnect_matched(state->window, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr,
                                                 state.get());
            gtk_widget_destroy(state->window);
        }
    }
    impl_->windows.clear();
    // Let the engine finish tearing the views down before the process ends.
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    return impl_->exit_code;
}

void App::request_exit(int code) {
    post([impl = impl_.get(), code] { impl->handle_exit_request(code); });
}

void App::on_run_event(RunEventHandler handler) { impl_->run_handlers.push_back(std::move(handler)); }

bool App::on_ui_thread() const { return std::this_thread::get_id() == impl_->ui_thread; }

bool App::post(std::function<void()> task) {
    std::lock_guard lock(impl_->queue_mutex);
    if (impl_->stopped) return false;
    impl_->queue.push_back(QueuedTask{std::move(task), nullptr});
    if (!impl_->drain_source)
        impl_->drain_source = g_idle_add_full(G_PRIORITY_DEFAULT, drain_tasks, impl_.get(), nullptr);
    return true;
}

bool App::post_and_wait(std::function<void()> task) {
    if (on_ui_thread()) {
        task();
        return true;
    }
    auto done = std::make_shared<std::promise<bool>>();
    auto finished = done->get_future();
    {
        std::lock_guard lock(impl_->queue_mutex);
        if (impl_->stopped) return false;
        impl_->queue.push_back(QueuedTask{std::move(task), done});
        if (!impl_->drain_source)
            impl_->drain_source = g_idle_add_full(G_PRIORITY_DEFAULT, drain_tasks, impl_.get(), nullptr);
    }
    return finished.get();
}

Result<WindowRef> App::create_window(WindowOptions options) {
    return impl_->on_ui<WindowRef>([&]() -> Result<WindowRef> {
        VEXA_ASSIGN_OR_RETURN(WindowState * state, build_window(*impl_, std::move(options)));
        return WindowRef(this, state->label);
    });
}

std::optional<WindowRef> App::window(std::string_view label) {
    auto found = impl_->on_ui<bool>([&]() -> Result<bool> { return impl_->find(label) != nullptr; });
    if (!found || !*found) return std::nullopt;
    return WindowRef(this, std::string(label));
}

std::vector<std::string> App::window_labels() {
    auto labels = impl_->on_ui<std::vector<std::string>>([&]() -> Result<std::vector<std::string>> {
        std::vector<std::string> out;
        for (const auto& [label, state] : impl_->windows) out.push_back(label);
        return out;
    });
    return labels ? std::move(*labels) : std::vector<std::string>{};
}

Result<void> App::emit(std::string_view event, std::string_view payload_json) {
    if (!nlohmann::json::accept(payload_json.begin(), payload_json.end()))
        return vexa::fail(ErrorKind::InvalidInput, "event payload is not valid JSON");
    const std::string script = event_dispatch_script(event, payload_json);
    return impl_->on_ui<void>([&]() -> Result<void> {
        for (auto& [label, state] : impl_->windows)
            webkit_web_view_evaluate_javascript(state->view, script.c_str(), static_cast<gssize>(script.size()),
                                                nullptr, nullptr, nullptr, nullptr, nullptr);
        return vexa::ok();
    });
}

Result<void> App::emit_to(std::string_view label, std::string_view event, std::string_view payload_json) {
    return WindowRef(this, std::string(label)).emit(event, payload_json);
}

Result<void> App::set_default_window_icon(const Image& icon) {
    if (icon.width <= 0 || icon.height <= 0 ||
        icon.rgba.size() != static_cast<std::size_t>(icon.width) * static_cast<std::size_t>(icon.height) * 4)
        return vexa::fail(ErrorKind::InvalidInput, "icon pixels do not match its size");
    return impl_->on_ui<void>([&]() -> Result<void> {
        GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
        GObjectPtr<GdkPixbuf> pixbuf(
            gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, icon.width, icon.height, icon.width * 4));
        g_bytes_unref(bytes);
        gtk_window_set_default_icon(pixbuf.get());
        return vexa::ok();
    });
}

std::string App::app_origin() const { return impl_->app_origin(); }

std::string App::app_url(std::string_view path) const {
    std::string url = impl_->app_origin();
    if (!path.starts_with('/')) url += '/';
    url += path;
    return url;
}

}  // namespace platform
