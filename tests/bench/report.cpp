/*
 * Makes rows whose verdict is settled when they are built, prints them as a table and writes them
 * as JSON in the order they were added. Target texts and table values go through the same number
 * formatting, while the JSON keeps the unrounded value. The percentile functions supply the
 * figures that callers put into rows.
 */
#include "bench/report.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

namespace bench {
namespace {

const char* verdict_text(Verdict v) {
    switch (v) {
        case Verdict::Pass: return "PASS";
        case Verdict::Miss: return "MISS";
        case Verdict::Info: return "";
    }
    return "";
}

std::string limit_text(const char* op, double limit, const std::string& unit) {
    return std::string(op) + " " + number_text(limit) + (unit.empty() ? "" : " " + unit);
}

}  // namespace

// Whole numbers lose their decimals at any size: 3 prints as "3", 12.346 as "12.35", 0.25 as
// "0.250" and 250.4 as "250".
std::string number_text(double v) {
    char buf[64];
    if (std::fabs(v) >= 100 || v == std::floor(v)) std::snprintf(buf, sizeof buf, "%.0f", v);
    else if (std::fabs(v) >= 1) std::snprintf(buf, sizeof buf, "%.2f", v);
    else std::snprintf(buf, sizeof buf, "%.3f", v);
    return buf;
}

Row at_most(std::string name, double value, std::string unit, double limit, bool strict) {
    // A value equal to the limit passes unless strict is set. NaN fails both comparisons and so
    // counts as a miss.
    const bool pass = strict ? value < limit : value <= limit;
    // Built before the return, because unit is moved from there.
    std::string target = limit_text(strict ? "<" : "<=", limit, unit);
    return Row{std::move(name), value, std::move(unit), std::move(target), pass ? Verdict::Pass : Verdict::Miss};
}

Row at_least(std::string name, double value, std::string unit, double limit) {
    std::string target = limit_text(">=", limit, unit);
    return Row{std::move(name), value, std::move(unit), std::move(target),
               value >= limit ? Verdict::Pass : Verdict::Miss};
}

Row figure(std::string name, double value, std::string unit) {
    return Row{std::move(name), value, std::move(unit), "", Verdict::Info};
}

void Report::print() const {
    // The name column grows to the longest name, so the later columns stay aligned.
    std::size_t width = 10;
    for (const auto& r : rows_) width = std::max(width, r.name.size());
    std::printf("\n%s\n", title_.c_str());
    std::printf("  %-*s  %14s  %-14s  %s\n", static_cast<int>(width), "measure", "value", "target", "result");
    for (const auto& r : rows_) {
        const std::string value = number_text(r.value) + (r.unit.empty() ? "" : " " + r.unit);
        std::printf("  %-*s  %14s  %-14s  %s\n", static_cast<int>(width), r.name.c_str(), value.c_str(),
                    r.target.c_str(), verdict_text(r.verdict));
    }
    for (const auto& n : notes_) std::printf("  note: %s\n", n.c_str());
    std::fflush(stdout);
}

bool Report::write(const std::string& path) const {
    nlohmann::json rows = nlohmann::json::array();
    for (const auto& r : rows_) {
        nlohmann::json row{{"name", r.name}, {"value", r.value}, {"unit", r.unit}};
        // Rows without a target leave out both keys instead of writing empty strings.
        if (r.verdict != Verdict::Info) {
            row["target"] = r.target;
            row["result"] = verdict_text(r.verdict);
        }
        rows.push_back(std::move(row));
    }
    const nlohmann::json out{{"benchmark", title_}, {"rows", rows}, {"notes", notes_}, {"details", extra_}};
    std::ofstream file(path);
    file << out.dump(2) << "\n";
    // A file that could not be opened leaves the stream failed through the write, so the open
    // needs no check of its own.
    return static_cast<bool>(file);
}

double percentile(std::vector<double> samples, double p) {
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    // For p = 99, 200 samples give rank 198 and thus index 197, while 10 samples give rank 10, the
    // largest one. The clamp lifts the rank 0 of p = 0 to the smallest sample.
    const double rank = std::ceil(p / 100.0 * static_cast<double>(samples.size()));
    const auto index = static_cast<std::size_t>(std::clamp(rank, 1.0, static_cast<double>(samples.size()))) - 1;
    return samples[index];
}

// With an even count this is the lower of the two middle samples, not their mean: of four, the
// second smallest.
double median(std::vector<double> samples) { return percentile(std::move(samples), 50); }

}  // namespace bench
