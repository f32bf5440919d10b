// A second X client that holds a key grab, to show how the framework reports
// a shortcut someone else owns, or a window over the whole screen, to show
// how a covered window hears so, or that makes the display one no GTK program
// has used. Kept apart because Xlib's macros clash with GoogleTest's names.
#pragma once

#include <memory>

namespace platform_test {

class OtherXClient {
public:
    OtherXClient();
    ~OtherXClient();
    OtherXClient(const OtherXClient&) = delete;
    OtherXClient& operator=(const OtherXClient&) = delete;

    bool connected() const;
    // Grabs Ctrl+Shift+<key> on the root window; true once the server accepted it.
    bool grab_ctrl_shift(const char* keysym_name);
    // Maps a window over the whole screen, above every other; true once the
    // server has it. The window goes with this client.
    bool cover_screen();
    void uncover_screen();
    // Removes the GL visuals a GTK program left on the root window, so the
    // next one starts as the display's first; true once the server did it.
    bool forget_gl_visuals();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform_test
