#include "limits/model_membership.hpp"

#include <algorithm>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "support/ascii.hpp"
#include "support/utf8.hpp"

namespace vexa::service {

namespace {

// The rows of the pages' membership data file, embedded whole at build
// time. The file is part of the build, so a parse failure is a build fault;
// it leaves no rows (every model limit then reads "provider unknown").
std::vector<MembershipRow> parse_rows() {
    std::vector<MembershipRow> rows;
    const auto parsed = nlohmann::json::parse(embedded_membership_json(), nullptr, false);
    if (!parsed.is_object() || !parsed.contains("rows") || !parsed["rows"].is_array()) return rows;
    for (const auto& row : parsed["rows"]) {
        try {
            rows.push_back({row.at("providers").get<std::vector<std::string>>(),
                            row.at("labels").get<std::vector<std::string>>()});
        } catch (const nlohmann::json::exception&) {
            return {};
        }
    }
    return rows;
}

const std::vector<MembershipRow>& rows() {
    static const std::vector<MembershipRow> parsed = parse_rows();
    return parsed;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Length of the run of digits that ends at `end`.
std::size_t digits_before(const std::string& s, std::size_t end) {
    std::size_t n = 0;
    while (n < end && is_digit(s[end - 1 - n])) ++n;
    return n;
}

bool has_at(const std::string& s, std::size_t end, std::string_view word) {
    return end >= word.size() && std::string_view(s).substr(end - word.size(), word.size()) == word;
}

// The suffix rules below each remove one trailing form; every rule is
// anchored at the end, and where two readings fit the longer one is taken
// (the leftmost match of the equivalent pattern).

// "-preview", optionally followed by an optional "-" and 2 to 4 digits.
void strip_preview(std::string& s) {
    std::size_t d = digits_before(s, s.size());
    std::size_t end = s.size();
    if (d != 0) {
        if (d < 2 || d > 4) return;
        end -= d;
        if (!has_at(s, end, "-preview") && end > 0 && s[end - 1] == '-') --end;
    }
    if (has_at(s, end, "-preview")) s.erase(end - 8);
}

// "-latest", "-stable" or "-exp", optionally followed by an optional "-" and digits.
void strip_channel(std::string& s) {
    std::size_t end = s.size() - digits_before(s, s.size());
    if (end != s.size() && !(has_at(s, end, "-latest") || has_at(s, end, "-stable") || has_at(s, end, "-exp")) &&
        end > 0 && s[end - 1] == '-')
        --end;
    for (std::string_view word : {"-latest", "-stable", "-exp"})
        if (has_at(s, end, word)) return s.erase(end - word.size()), void();
}

// "-" and a yyyy-mm-dd date.
void strip_date(std::string& s) {
    static constexpr std::string_view shape = "-dddd-dd-dd";
    if (s.size() < shape.size()) return;
    std::size_t at = s.size() - shape.size();
    for (std::size_t i = 0; i < shape.size(); ++i)
        if (shape[i] == 'd' ? !is_digit(s[at + i]) : s[at + i] != '-') return;
    s.erase(at);
}

// "-" and 4 to 8 digits, optionally followed by "-" and 2 to 4 digits.
void strip_stamp(std::string& s) {
    std::size_t d1 = digits_before(s, s.size());
    std::size_t p1 = s.size() - d1;
    if (d1 >= 2 && d1 <= 4 && p1 > 0 && s[p1 - 1] == '-') {
        std::size_t d2 = digits_before(s, p1 - 1);
        std::size_t p2 = p1 - 1 - d2;
        if (d2 >= 4 && d2 <= 8 && p2 > 0 && s[p2 - 1] == '-') return s.erase(p2 - 1), void();
    }
    if (d1 >= 4 && d1 <= 8 && p1 > 0 && s[p1 - 1] == '-') s.erase(p1 - 1);
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' || c == '_'; }

std::map<std::string, std::vector<std::string>, std::less<>> build_membership() {
    std::map<std::string, std::set<std::string>, std::less<>> pooled;
    for (const auto& row : rows())
        for (const auto& label : row.labels)
            for (const auto& provider : row.providers) pooled[normalize_policy_model(label)].insert(provider);
    std::map<std::string, std::vector<std::string>, std::less<>> out;
    for (auto& [key, set] : pooled) out[key] = std::vector<std::string>(set.begin(), set.end());
    return out;
}

}  // namespace

const std::vector<MembershipRow>& membership_rows() { return rows(); }

std::string normalize_policy_model(std::string_view label) {
    std::string text = ascii_lowercase(trim_unicode_whitespace(label));
    if (text.rfind("models/", 0) == 0) text.erase(0, 7);
    strip_preview(text);
    strip_preview(text);
    strip_channel(text);
    strip_date(text);
    strip_stamp(text);
    // Dots before digits and runs of blanks or underscores become one hyphen;
    // no hyphen at either end.
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '.' && i + 1 < text.size() && is_digit(text[i + 1])) c = '-';
        else if (is_blank(c)) c = '-';
        if (c == '-' && (out.empty() || out.back() == '-')) continue;
        out.push_back(c);
    }
    if (!out.empty() && out.back() == '-') out.pop_back();
    return out;
}

const std::vector<std::string>& model_providers(std::string_view label) {
    static const auto membership = build_membership();
    static const std::vector<std::string> none;
    auto it = membership.find(normalize_policy_model(label));
    return it == membership.end() ? none : it->second;
}

}  // namespace vexa::service
