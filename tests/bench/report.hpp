// What every benchmark prints and keeps: a short table of measured value,
// target and verdict, and the same rows (with any extra figures) as JSON in
// the results folder. A missed target is a verdict, not a failure: only a
// benchmark that could not run exits non-zero.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace bench {

enum class Verdict { Pass, Miss, Info };

struct Row {
    std::string name;
    double value = 0;
    std::string unit;
    std::string target;  // "<= 0.3 ms"; empty for figures without a target
    Verdict verdict = Verdict::Info;
};

// A row with an upper bound: Pass when value <= limit (or < limit when strict).
Row at_most(std::string name, double value, std::string unit, double limit, bool strict = false);
// A row with a lower bound: Pass when value >= limit.
Row at_least(std::string name, double value, std::string unit, double limit);
Row figure(std::string name, double value, std::string unit);

class Report {
public:
    explicit Report(std::string title) : title_(std::move(title)) {}
    void add(Row row) { rows_.push_back(std::move(row)); }
    void note(std::string text) { notes_.push_back(std::move(text)); }
    nlohmann::json& extra() { return extra_; }

    void print() const;
    // Writes the JSON; false when the file could not be written.
    bool write(const std::string& path) const;

private:
    std::string title_;
    std::vector<Row> rows_;
    std::vector<std::string> notes_;
    nlohmann::json extra_ = nlohmann::json::object();
};

// A value as the table prints it: no decimals from 100 up, two from 1, three below.
std::string number_text(double v);

// Percentile by nearest rank over a copy of the samples (p in 0..100).
double percentile(std::vector<double> samples, double p);
double median(std::vector<double> samples);

}  // namespace bench
