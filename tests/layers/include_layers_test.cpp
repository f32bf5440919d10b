// The C++ layers as the design draws them, checked over every #include line:
// imports point downward only. Top: the process entry (src/*.cpp) and the
// page-command table (src/commands/). Middle: the shell and the backend
// supervision, which do not import each other. Bottom: the framework, the
// process layer, the shared states, preferences, command ports, provider
// limits and the build-time context, each using only the bottom folders
// listed for it. src/support/ uses nothing of ours. The service and the
// build tools use only src/support/ of the shell's tree, and the service's
// own folders include one another without a cycle.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kRoot = VEXA_SOURCE_DIR;

// What each folder of src/ may include besides itself; "*" is anything in src/.
const std::map<std::string, std::set<std::string>> kShellRules = {
    {"support", {}},
    {"platform", {"support"}},
    {"windows_runtime", {"support"}},
    {"app_state", {"support", "windows_runtime"}},
    {"prefs", {"support", "app_state"}},
    {"command_ports", {"support"}},
    {"provider_limits", {"support", "app_state"}},
    {"context", {"support", "platform"}},
    {"backend",
     {"support", "platform", "windows_runtime", "app_state", "prefs", "command_ports", "provider_limits", "context"}},
    {"shell",
     {"support", "platform", "windows_runtime", "app_state", "prefs", "command_ports", "provider_limits", "context"}},
    {"commands", {"*"}},
    {"", {"*"}},  // the process entry at src/
};

struct Include {
    fs::path file;  // relative to the source tree
    int line;
    std::string target;
};

std::vector<Include> includes_under(const fs::path& folder) {
    static const std::regex include_line(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::vector<Include> out;
    for (const auto& entry : fs::recursive_directory_iterator(kRoot / folder)) {
        const auto ext = entry.path().extension();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".hpp" && ext != ".in")) continue;
        std::ifstream in(entry.path());
        std::string text;
        for (int n = 1; std::getline(in, text); ++n) {
            std::smatch m;
            if (std::regex_search(text, m, include_line)) out.push_back({fs::relative(entry.path(), kRoot), n, m[1]});
        }
    }
    return out;
}

// "support/result.hpp" -> "support"; "app_mode.hpp" -> "".
std::string first_folder(const std::string& path) {
    const auto slash = path.find('/');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

std::string where(const Include& i) { return i.file.string() + ":" + std::to_string(i.line) + " includes " + i.target; }

TEST(IncludeLayers, TheShellsFoldersIncludeOnlyWhatSitsBelowThem) {
    std::vector<std::string> refused;
    const auto all = includes_under("src");
    ASSERT_GT(all.size(), 200u);
    for (const Include& i : all) {
        const std::string from = first_folder(i.file.lexically_relative("src").string());
        const std::string to = first_folder(i.target);
        const auto rule = kShellRules.find(from);
        if (rule == kShellRules.end()) {
            refused.push_back(where(i) + " (src/" + from + "/ has no layer)");
            continue;
        }
        if (to.empty() && !fs::exists(kRoot / i.file.parent_path() / i.target) && !fs::exists(kRoot / "src" / i.target))
            refused.push_back(where(i) + " (no such file)");
        if (to == from || to.empty() || rule->second.count("*") || rule->second.count(to)) continue;
        refused.push_back(where(i));
    }
    EXPECT_EQ(refused, std::vector<std::string>{});
}

// The service keeps to its own folders and src/support/.
TEST(IncludeLayers, TheServiceUsesOnlySupport) {
    std::set<std::string> own;
    for (const auto& entry : fs::directory_iterator(kRoot / "service/src"))
        if (entry.is_directory()) own.insert(entry.path().filename().string());
    std::vector<std::string> refused;
    for (const Include& i : includes_under("service/src")) {
        const std::string to = first_folder(i.target);
        if (to.empty() || to == "support" || own.count(to)) continue;
        refused.push_back(where(i));
    }
    EXPECT_EQ(refused, std::vector<std::string>{});
}

TEST(IncludeLayers, TheBuildToolsUseOnlySupport) {
    std::vector<std::string> refused;
    for (const Include& i : includes_under("tools")) {
        const std::string to = first_folder(i.target);
        if (to.empty() || to == "support") continue;
        refused.push_back(where(i));
    }
    EXPECT_EQ(refused, std::vector<std::string>{});
}

// The folders that a graph of folder -> included folders reaches back to
// itself through, one text per cycle ("a -> b -> a").
std::vector<std::string> cycles_of(const std::map<std::string, std::set<std::string>>& edges) {
    std::map<std::string, int> state;  // 1 open, 2 done
    std::vector<std::string> cycles;
    std::function<void(const std::string&, std::vector<std::string>)> visit = [&](const std::string& node,
                                                                                  std::vector<std::string> path) {
        if (state[node] == 2) return;
        path.push_back(node);
        if (state[node] == 1) {
            std::string text;
            for (auto it = std::find(path.begin(), path.end(), node); it != path.end(); ++it)
                text += (text.empty() ? "" : " -> ") + *it;
            cycles.push_back(text);
            return;
        }
        state[node] = 1;
        if (const auto found = edges.find(node); found != edges.end())
            for (const auto& next : found->second)
                if (next != "*") visit(next, path);
        state[node] = 2;
    };
    for (const auto& [node, unused] : edges) {
        (void)unused;
        visit(node, {});
    }
    return cycles;
}

// The service's folders include one another downward only: the routes and
// the metering runtime on top, storage and crypto at the bottom.
TEST(IncludeLayers, TheServiceFoldersFormNoCycle) {
    std::map<std::string, std::set<std::string>> edges;
    for (const Include& i : includes_under("service/src")) {
        const std::string from = first_folder(i.file.lexically_relative("service/src").string());
        const std::string to = first_folder(i.target);
        if (from.empty() || to.empty() || to == from || to == "support") continue;
        edges[from].insert(to);
    }
    EXPECT_GT(edges.size(), 5u);
    EXPECT_EQ(cycles_of(edges), std::vector<std::string>{});
}

// Downward only means no folder reaches itself again through others.
TEST(IncludeLayers, TheRulesHoldNoCycle) { EXPECT_EQ(cycles_of(kShellRules), std::vector<std::string>{}); }

}  // namespace
