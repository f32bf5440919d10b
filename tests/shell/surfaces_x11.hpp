// Where the X server has put a surface: the geometry of the mapped top-level
// window with a given title, as the tests on a display without a window
// manager see it (the window's own rectangle is its outer rectangle there).
#pragma once

#include <optional>
#include <string>

namespace vexa::shell::test {

struct WindowRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const WindowRect&) const = default;
};

// The first mapped top-level window titled `title`; none when there is none.
std::optional<WindowRect> mapped_window_rect(const std::string& title);

// The number of mapped override-redirect top-level windows (popup menus and
// the like); -1 when the display cannot be opened.
int count_mapped_popups();

}  // namespace vexa::shell::test
