// The app benchmark's walk through the main window as people use it: the
// first-run Master PIN gate, a PIN created through it, then each view in
// each app mode in turn, idle, then every window hidden. Each stop gives one
// row: the CPU of the whole tree over a window after a settle, and the PSS
// of each process. Also the long idle on one view that shows whether memory
// stays flat.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bench/app_session.hpp"
#include "support/result.hpp"

namespace bench {

// The main window's views (its side bar's order) and the app modes.
extern const std::vector<std::string> kMainViews;
extern const std::vector<std::string> kAppModes;

struct ViewWalk {
    std::vector<std::string> modes;
    std::vector<std::string> views;
    int settle_seconds = 5;
    int idle_seconds = 20;
};

// {"acceleration", "main_size", "reduced_motion", "rows": [{"view", "mode",
// "cpu", "memory"}], "all_hidden"}; the first row is the PIN screen (mode "-").
vexa::Result<nlohmann::json> walk_views(const AppLaunch& launch, const ViewWalk& walk);

// The rows of every walk (key -> walk_views answer) as one table.
void print_view_table(const std::vector<std::pair<std::string, nlohmann::json>>& walks);

// The Dashboard shown in live mode for `minutes`, the tree's PSS read every
// `sample_seconds`: {"samples_mib": [...], "first_median_mib",
// "last_median_mib", "window_minutes"}, the medians over the first and the
// last five minutes (or each half of a shorter run).
vexa::Result<nlohmann::json> soak_dashboard(const AppLaunch& launch, double minutes, int sample_seconds);

}  // namespace bench
