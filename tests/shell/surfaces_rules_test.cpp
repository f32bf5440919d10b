// The surfaces' pure rules: rounding, the visibility test, default places and
// clamps, the start-up scripts and the navigation guard's decisions.
#include <gtest/gtest.h>

#include <limits>

#include "platform/url.hpp"
#include "shell/navigation_guard.hpp"
#include "shell/surface_catalogue.hpp"
#include "shell/surface_geometry.hpp"

namespace vexa::shell {
namespace {

// Builds a display for the rules below. Position and size are physical pixels, while most expected
// results are logical ones, that is, physical divided by scale.
platform::Monitor monitor(std::int32_t x, std::int32_t y, std::uint32_t w, std::uint32_t h, double scale) {
    platform::Monitor m;
    m.position = {x, y};
    m.size = {w, h};
    m.scale_factor = scale;
    return m;
}

// The table covers both signs of a half, both ends of the 32-bit range and NaN. A value too large
// for the result type is pinned to the nearest limit, and NaN becomes 0.
TEST(SurfaceGeometry, RoundsHalvesAwayFromZeroAndSaturates) {
    const struct {
        double in;
        std::int32_t out;
    } cases[] = {{1.5, 2},
                 {-1.5, -2},
                 {2.4, 2},
                 {-2.6, -3},
                 {1e12, std::numeric_limits<std::int32_t>::max()},
                 {-1e12, std::numeric_limits<std::int32_t>::min()},
                 {std::nan(""), 0}};
    for (const auto& c : cases) EXPECT_EQ(round_logical(c.in), c.out) << c.in;
    // A physical coordinate is divided by the scale before it is rounded, so 3 at scale 2 is 1.5
    // and gives 2, and -3 gives -2.
    EXPECT_EQ(rounded_logical_coordinate(3, 2), 2);
    EXPECT_EQ(rounded_logical_coordinate(-3, 2), -2);
    // 301 / 1.5 is 200.67 and 151 / 1.5 is 100.67, so both round up.
    EXPECT_EQ(rounded_logical_position({301, 151}, 1.5), (prefs::CockpitPosition{201, 101}));
}

// The window is 760 wide, so at x = -720 its right edge lies at 40 and exactly 40 pixels show,
// which is not enough; -719 leaves 41. On the right, 1920 - 1880 is again 40 and 1920 - 1879 is
// 41.
TEST(SurfaceGeometry, VisibilityNeedsMoreThanFortyPixelsOfOverlap) {
    const platform::Monitor screen[] = {monitor(0, 0, 1920, 1080, 1.0)};
    const struct {
        std::int32_t x;
        bool visible;
    } cases[] = {{-720, false}, {-719, true}, {1880, false}, {1879, true}, {500, true}};
    for (const auto& c : cases) EXPECT_EQ(is_visible_on_monitors(screen, c.x, 100, 760, 430), c.visible) << c.x;
    EXPECT_FALSE(is_visible_on_monitors(screen, 100, 1040, 760, 430)) << "top edge within 40 of the bottom";
    EXPECT_FALSE(is_visible_on_monitors({}, 100, 100, 760, 430)) << "no monitor at all";
    // A second monitor to the right, at scale 2, takes the window a first one rejects.
    const platform::Monitor two[] = {monitor(0, 0, 1920, 1080, 1.0), monitor(1920, 0, 2560, 1440, 2.0)};
    EXPECT_TRUE(is_visible_on_monitors(two, 1000, 100, 760, 430));
    // The second monitor starts at 1920 / 2 = 960 and is 2560 / 2 = 1280 wide, so it ends at 2240.
    // A window at 2200 keeps exactly 40 of that, one too few.
    EXPECT_FALSE(is_visible_on_monitors(two, 2200, 100, 760, 430)) << "beyond 960 + 1280 logical";
    // Here x plus the width no longer fits in 32 bits; the answer must still be a plain no.
    EXPECT_FALSE(is_visible_on_monitors(screen, std::numeric_limits<std::int32_t>::max(), 0, 760, 430));
}

TEST(SurfaceGeometry, DefaultCornersAndCentredPlaces) {
    // The corner keeps a margin of 24 logical pixels: 1920 - 760 - 24 = 1136. At scale 1.25 the
    // monitor is only 1536 logical pixels wide, which gives 752.
    EXPECT_EQ(default_cockpit_position_on(monitor(0, 0, 1920, 1080, 1.0), 760), (prefs::CockpitPosition{1136, 24}));
    EXPECT_EQ(default_cockpit_position_on(monitor(0, 0, 1920, 1080, 1.25), 760), (prefs::CockpitPosition{752, 24}));
    // Centred on 1920 / 1.5 = 1280 logical pixels: (1280 - 760) / 2 = 260.
    EXPECT_EQ(top_centre_position_on(monitor(0, 0, 1920, 1080, 1.5), 760), (prefs::CockpitPosition{260, 24}));

    // This monitor is 1280 logical pixels wide. The assistant's 380 leave (1280 - 380) / 2 = 450,
    // and an x of 370 for the mini cockpit corresponds to a width of 540.
    const auto hidpi = std::optional(monitor(0, 0, 2560, 1440, 2.0));
    EXPECT_DOUBLE_EQ(mini_cockpit_place(hidpi).x, 370);
    EXPECT_DOUBLE_EQ(mini_cockpit_place(hidpi).y, 24);
    EXPECT_DOUBLE_EQ(assistant_place(hidpi).x, 450);
    EXPECT_DOUBLE_EQ(assistant_place(hidpi).y, 84);

    // At scale 1 the halo's default width of 240 and a margin of 24 give 1920 - 240 - 24 = 1656.
    // The ghost starts 20 further left and 260 lower.
    const auto full_hd = std::optional(monitor(0, 0, 1920, 1080, 1.0));
    EXPECT_DOUBLE_EQ(halo_default_place(full_hd).x, 1656);
    EXPECT_DOUBLE_EQ(halo_default_place(full_hd).y, 104);
    EXPECT_DOUBLE_EQ(ghost_default_place(full_hd).x, 1636);
    EXPECT_DOUBLE_EQ(ghost_default_place(full_hd).y, 364);

    // With no monitor there is no width to measure from, so each surface falls back to a fixed
    // place.
    const std::optional<platform::Monitor> none;
    const struct {
        platform::LogicalPosition got, want;
    } fallbacks[] = {{mini_cockpit_place(none), {100, 100}},
                     {halo_default_place(none), {200, 100}},
                     {ghost_default_place(none), {200, 340}},
                     {assistant_place(none), {200, 100}}};
    for (const auto& f : fallbacks) {
        EXPECT_DOUBLE_EQ(f.got.x, f.want.x);
        EXPECT_DOUBLE_EQ(f.got.y, f.want.y);
    }
}

TEST(SurfaceGeometry, SizesAreClamped) {
    // Each side is clamped on its own: a width of 50 rises to 100 while a height of 900 drops to
    // 400. Without a stored size the default width applies.
    const auto halo = halo_size_for(prefs::HaloSize{50, 900});
    EXPECT_EQ(halo.width, 100);
    EXPECT_EQ(halo.height, 400);
    EXPECT_EQ(halo_size_for(std::nullopt).width, 240);

    // Width is held to 320..1040 in these rows, and a missing one becomes 760. The height's limits
    // depend on the placement: 30 becomes 200 normally but 56 under "topCenter", where 1000 is cut
    // to 720. The placement must match exactly, so another case or a leading space gives the
    // normal limits and no centring.
    const struct {
        std::optional<double> width;
        double height;
        std::optional<std::string> placement;
        double want_w, want_h;
        bool top_centre;
    } cockpit[] = {
        {100, 300, std::nullopt, 320, 300, false},  {std::nullopt, 300, std::nullopt, 760, 300, false},
        {2000, 30, std::nullopt, 1040, 200, false}, {500, 30, "topCenter", 500, 56, true},
        {500, 1000, "topCenter", 500, 720, true},   {500, 30, "topcenter", 500, 200, false},
        {500, 30, " topCenter", 500, 200, false},
    };
    for (const auto& c : cockpit) {
        const auto r = cockpit_resize_for(c.width, c.height, c.placement);
        EXPECT_EQ(r.width, c.want_w);
        EXPECT_EQ(r.height, c.want_h);
        EXPECT_EQ(r.top_centre, c.top_centre);
    }
    // The argument is the width, which stays within 190..800, and the height comes from the rule
    // itself.
    EXPECT_EQ(mini_cockpit_size_for(10).width, 190);
    EXPECT_EQ(mini_cockpit_size_for(10).height, 56);
    EXPECT_EQ(mini_cockpit_size_for(5000).width, 800);
    // For the assistant the argument is the height, held to 220..720, and the width is the fixed
    // one.
    EXPECT_EQ(assistant_size_for(100).height, 220);
    EXPECT_EQ(assistant_size_for(100).width, 380);
    EXPECT_EQ(assistant_size_for(5000).height, 720);
}

// The expected text is compared whole, so the order of the statements counts too: base, then
// window flags, then token. Halo and ghost set the cockpit flag besides their own, the mini
// cockpit gets the same script as the cockpit, and the assistant sets only its own flag.
TEST(SurfaceCatalogue, ScriptsCarryTheBaseTheFlagsAndTheToken) {
    const struct {
        Surface surface;
        const char* want;
    } cases[] = {
        {Surface::Main, R"(window.__VEXA_API_BASE = "http://127.0.0.1:8123"; window.__VEXA_LOCAL_TOKEN = "ab";)"},
        {Surface::Cockpit,
         R"(window.__VEXA_API_BASE = "http://127.0.0.1:8123"; window.__VEXA_COCKPIT_WINDOW__ = true; window.__VEXA_LOCAL_TOKEN = "ab";)"},
        {Surface::MiniCockpit,
         R"(window.__VEXA_API_BASE = "http://127.0.0.1:8123"; window.__VEXA_COCKPIT_WINDOW__ = true; window.__VEXA_LOCAL_TOKEN = "ab";)"},
        {Surface::Halo,
         R"(window.__VEXA_API_BASE = "http://127.0.0.1:8123"; window.__VEXA_HALO_WINDOW__ = true; window.__VEXA_COCKPIT_WINDOW__ = true; window.__VEXA_LOCAL_TOKEN = "ab";)"},
        {Surface::Ghost,
         R"(window.__VEXA_API_BASE = "http://127.0.0.1:8123"; window.__VEXA_GHOST_WINDOW__ = true; window.__VEXA_COCKPIT_WINDOW__ = true; window.__VEXA_LOCAL_TOKEN = "ab";)"},
        {Surface::Assistant,
         R"(window.__VEXA_API_BASE = "http://127.0.0.1:8123"; window.__VEXA_ASSISTANT_WINDOW__ = true; window.__VEXA_LOCAL_TOKEN = "ab";)"},
    };
    for (const auto& c : cases) EXPECT_EQ(surface_init_script(c.surface, "http://127.0.0.1:8123", "ab"), c.want);
    EXPECT_EQ(surface_init_script(Surface::Main, "b", ""), R"(window.__VEXA_API_BASE = "b";)") << "no token line";
    // Quote, backslash and newline take short escapes; other control characters, DEL included,
    // take the four-digit form.
    EXPECT_EQ(js_string_literal("a\"b\\c\n\x01\x7f"), R"("a\"b\\c\n\u0001\u007f")");
    // The bytes e2 80 a8 are U+2028, which older JavaScript engines treat as a line end inside a
    // string literal, so it must be escaped. The closing tag passes through unchanged.
    EXPECT_EQ(js_string_literal("</script>\xe2\x80\xa8"), R"("</script>\u2028")");
    // The reload depends on a flag that the page has to set once it is up; a page that set it is
    // left alone.
    EXPECT_EQ(reload_watchdog_script(), "if (!window.__VEXA_SURFACE_BOOTED__) { window.location.reload(); }");
}

TEST(SurfaceCatalogue, LabelsPagesAndSettings) {
    const struct {
        const char* label;
        const char* page;
        const char* title;
    } cases[] = {{"main", "/index.html", "Vexa-Monitor"},
                 {"cockpit", "/cockpit.html", "Vexa Cockpit"},
                 {"cockpit-mini", "/cockpit-mini.html", "Vexa Mini"},
                 {"halo", "/halo.html", "Vexa HALO"},
                 {"ghost", "/ghost.html", "Vexa Ghost"},
                 {"assistant", "/assistant.html", "Vexa Assistant"}};
    for (const auto& c : cases) {
        // Goes from label to surface to options and back to the label, so the two mappings must
        // agree.
        const auto surface = surface_for_label(c.label);
        // Must stop the test on a miss, because the optional is dereferenced next.
        ASSERT_TRUE(surface) << c.label;
        const auto o = base_window_options(*surface);
        EXPECT_EQ(o.url, c.page);
        EXPECT_EQ(o.title, c.title);
        EXPECT_EQ(o.label, c.label);
        // Only the main window looks like an ordinary one; the other surfaces are undecorated,
        // transparent and kept out of the taskbar.
        EXPECT_EQ(o.decorations, *surface == Surface::Main);
        EXPECT_EQ(o.transparent, *surface != Surface::Main);
        EXPECT_EQ(o.skip_taskbar, *surface != Surface::Main);
    }
    // Labels are case-sensitive.
    EXPECT_FALSE(surface_for_label("Main"));
    const auto halo = base_window_options(Surface::Halo);
    EXPECT_TRUE(halo.resizable);
    // These are the same limits that halo_size_for clamps to; changing one without the other would
    // let the window and the resize rule disagree.
    EXPECT_EQ(halo.min_inner_size->width, 100);
    EXPECT_EQ(halo.max_inner_size->height, 400);
    const auto assistant = base_window_options(Surface::Assistant);
    // Equals the lowest height assistant_size_for returns.
    EXPECT_EQ(assistant.min_inner_size->height, 220);
    EXPECT_EQ(assistant.max_inner_size->width, 720);
    const auto main = base_window_options(Surface::Main);
    EXPECT_FALSE(main.always_on_top);
    EXPECT_TRUE(main.dark_theme);
    EXPECT_EQ(main.background->red, 11);
    EXPECT_EQ(main.background->blue, 24);
    EXPECT_EQ(main.inner_size.width, 1600);
    EXPECT_FALSE(base_window_options(Surface::Ghost).resizable);
}

TEST(NavigationGuard, AcceptsOnlyTheFormsTheBundleIsServedUnder) {
    // No development origin is set here, so the local server on port 5173 is refused like any
    // other address.
    const AppOrigins app;
    // Scheme, host and port must all fit. A blob is judged by the address inside it, one level
    // deep only: a blob within a blob is refused, and so is a blob of about:blank, although
    // about:blank itself is allowed.
    const struct {
        const char* url;
        bool allowed;
    } cases[] = {
        {"vexa-app://localhost/index.html", true},
        {"vexa-app://localhost/cockpit.html?x=1#y", true},
        {"about:blank", true},
        {"about:srcdoc", true},
        {"blob:vexa-app://localhost/3f2a-11", true},
        {"about:config", false},
        {"vexa-app://elsewhere/index.html", false},
        {"vexa-app://localhost:99/index.html", false},
        {"http://localhost/index.html", false},
        {"https://localhost/index.html", false},
        {"http://127.0.0.1:8123/health", false},
        {"http://127.0.0.1:5173/", false},
        {"https://example.com/a", false},
        {"blob:https://example.com/3f2a", false},
        {"blob:blob:vexa-app://localhost/x", false},
        {"blob:not a url", false},
        {"blob:about:blank", false},
        {"data:text/html,hi", false},
        {"file:///etc/passwd", false},
        {"mailto:a@b.c", false},
    };
    for (const auto& c : cases) {
        const auto url = platform::parse_url(c.url);
        // Each address has to parse, even "blob:not a url", so a refusal below comes from the rule
        // and not from a failed parse.
        ASSERT_TRUE(url) << c.url;
        EXPECT_EQ(is_app_url(*url, app), c.allowed) << c.url;
    }
    AppOrigins dev;
    // The development origin is accepted directly and inside a blob, but the port is part of it,
    // so 5174 stays out.
    dev.development_origin = "http://127.0.0.1:5173";
    EXPECT_TRUE(is_app_url(*platform::parse_url("http://127.0.0.1:5173/index.html"), dev));
    EXPECT_TRUE(is_app_url(*platform::parse_url("blob:http://127.0.0.1:5173/ab"), dev));
    EXPECT_FALSE(is_app_url(*platform::parse_url("http://127.0.0.1:5174/index.html"), dev));
}

// Unlike is_app_url, this rule takes the raw text, so text that does not parse simply gives false.
// The app's own pages may be navigated to but are not saved, while data addresses are the reverse.
TEST(NavigationGuard, SavesOnlyDownloadsThePageMadeItself) {
    const AppOrigins app;
    const struct {
        const char* url;
        bool saved;
    } cases[] = {
        {"blob:vexa-app://localhost/3f2a-11", true},
        {"data:text/csv;charset=utf-8,a%2Cb", true},
        {"vexa-app://localhost/index.html", false},
        {"blob:https://example.com/3f2a", false},
        {"blob:blob:vexa-app://localhost/x", false},
        {"https://example.com/report.csv", false},
        {"http://127.0.0.1:8123/stats", false},
        {"file:///etc/passwd", false},
        {"not a url", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_own_page_download(c.url, app), c.saved) << c.url;
}

TEST(NavigationGuard, TheMainWindowSavesDataUrlsInsteadOfShowingThem) {
    const auto guard = make_main_navigation_guard(AppOrigins{});
    // Fills a request from one address; parsed stays a separate field next to the raw text, as the
    // guard receives both.
    auto decide = [&](const char* url, platform::NavigationKind kind) {
        platform::NavigationRequest r;
        r.window_label = "main";
        r.url = url;
        r.parsed = platform::parse_url(url);
        r.kind = kind;
        return guard(r);
    };
    using platform::NavigationDecision;
    using platform::NavigationKind;
    // is_app_url refuses data addresses, yet a plain navigation to one becomes a download here.
    // Asked for as a new window, a data address is denied.
    EXPECT_EQ(decide("data:text/csv,a", NavigationKind::Navigation), NavigationDecision::Download);
    EXPECT_EQ(decide("data:text/html,a", NavigationKind::NewWindow), NavigationDecision::Deny);
    EXPECT_EQ(decide("vexa-app://localhost/index.html", NavigationKind::Navigation), NavigationDecision::Allow);
    EXPECT_EQ(decide("blob:vexa-app://localhost/1", NavigationKind::Navigation), NavigationDecision::Allow);
    EXPECT_EQ(decide("https://example.com/", NavigationKind::Navigation), NavigationDecision::Deny);
}

TEST(NavigationGuard, ReportsTheOriginOnlyNeverThePath) {
    // The default port 80 is dropped from the origin while 8123 is kept. Addresses without a
    // host-based origin, files included, are reported as "null".
    const struct {
        const char* url;
        const char* origin;
    } cases[] = {{"https://example.com/secret?token=1", "https://example.com"},
                 {"http://example.com:80/x", "http://example.com"},
                 {"http://127.0.0.1:8123/health", "http://127.0.0.1:8123"},
                 {"data:text/html,hi", "null"},
                 {"mailto:a@b.c", "null"},
                 {"file:///etc/passwd", "null"}};
    for (const auto& c : cases)
        EXPECT_EQ(blocked_navigation_line(platform::parse_url(c.url)),
                  std::string("[vexa-desktop] blocked a webview navigation off the app: ") + c.origin + "\n");
    // An address that could not be parsed gives the same line as one with an opaque origin.
    EXPECT_EQ(blocked_navigation_line(std::nullopt), "[vexa-desktop] blocked a webview navigation off the app: null\n");
}

}  // namespace
}  // namespace vexa::shell
