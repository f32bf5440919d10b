// A program with one framework tray and no windows, for the desktop tests.
// It prints which backend the tray took, then one line per event the tray
// reports, so a test can drive the tray from outside and read what arrived:
//
//   backend appindicator | backend statusicon
//   menu <item id>
//   icon <click|double-click|enter|move|leave> <left|right|middle> <pressed|released>
//
//   tray_test_host --data DIR
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/app.hpp"
#include "platform/tray.hpp"

namespace {

std::string arg(int argc, char** argv, const char* name) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return argv[i + 1];
    return {};
}

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

const char* kind_name(platform::TrayIconEventKind kind) {
    switch (kind) {
        case platform::TrayIconEventKind::Click: return "click";
        case platform::TrayIconEventKind::DoubleClick: return "double-click";
        case platform::TrayIconEventKind::Enter: return "enter";
        case platform::TrayIconEventKind::Move: return "move";
        case platform::TrayIconEventKind::Leave: return "leave";
    }
    return "?";
}

const char* button_name(platform::MouseButton button) {
    switch (button) {
        case platform::MouseButton::Left: return "left";
        case platform::MouseButton::Right: return "right";
        case platform::MouseButton::Middle: return "middle";
    }
    return "?";
}

// A solid 24x24 square, so the fallback icon has something to draw and click.
platform::Image square_icon() {
    platform::Image icon{24, 24, {}};
    for (int i = 0; i < 24 * 24; ++i) icon.rgba.insert(icon.rgba.end(), {0x20, 0x80, 0xe0, 0xff});
    return icon;
}

}  // namespace

int main(int argc, char** argv) {
    platform::AppOptions options;
    options.scheme = "tray-host";
    options.data_dir = arg(argc, argv, "--data");
    auto created = platform::App::create(std::move(options));
    if (!created) {
        std::fprintf(stderr, "tray host: %s\n", created.error().message.c_str());
        return 2;
    }
    platform::App& app = **created;
    std::unique_ptr<platform::Tray> tray;
    return app.run([&] {
        platform::TrayOptions tray_options;
        tray_options.id = "platform-test-tray";
        tray_options.menu = {{"first", "First"}, {"second", "Second  (Ctrl+Shift+X)"}, {"off", "Unavailable", false}};
        tray_options.icon = square_icon();
        tray_options.on_menu = [](const std::string& id) { say("menu " + id); };
        tray_options.on_icon = [](const platform::TrayIconEvent& event) {
            say(std::string("icon ") + kind_name(event.kind) + " " + button_name(event.button) + " " +
                (event.state == platform::ButtonState::Pressed ? "pressed" : "released"));
        };
        auto made = platform::Tray::create(app, std::move(tray_options));
        if (!made) {
            std::fprintf(stderr, "tray host: %s\n", made.error().message.c_str());
            app.request_exit(3);
            return;
        }
        tray = std::move(*made);
        say(tray->backend() == platform::TrayBackend::AppIndicator ? "backend appindicator" : "backend statusicon");
    });
}
