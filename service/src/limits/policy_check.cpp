#include "limits/policy_check.hpp"

#include <cmath>
#include <optional>

#include <sodium.h>

namespace vexa::service {

using Json = nlohmann::json;
using Ptr = Json::json_pointer;

namespace {

constexpr double kMaxDollars = 35184372088831.99;
constexpr double kMaxSafeInteger = 9007199254740991.0;

enum class Scope { Global, TopProvider, TopModel, Project, ProjectProvider, ProjectModel, ProjectProviderModel, ProviderModel };

struct Checker {
    std::vector<Violation> out;

    void add(const Ptr& where, const Json& path, const char* code, std::string message) {
        out.push_back(Violation{where, path, code, std::move(message)});
    }
};

std::optional<std::string> number_error(const Json& v) {
    if (!v.is_number()) return "Enter a finite nonnegative number.";
    double d = v.get<double>();
    if (!std::isfinite(d) || d < 0) return "Enter a finite nonnegative number.";
    return std::nullopt;
}

std::optional<std::string> dollar_error(const Json& v) {
    if (auto e = number_error(v)) return e;
    double d = v.get<double>();
    double cents = std::round(d * 100);
    if (d > kMaxDollars || cents > kMaxSafeInteger || cents / 100 != d) return "Use whole cents within safe currency precision.";
    return std::nullopt;
}

std::optional<std::string> rate_error(const Json& v) {
    if (auto e = number_error(v)) return e;
    double d = v.get<double>();
    if (d > kMaxSafeInteger || std::floor(d) != d) return "Use a nonnegative safe integer for RPM/TPM.";
    return std::nullopt;
}

bool is_trimmed_identifier(const std::string& id) {
    if (id.empty()) return false;
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    return !blank(id.front()) && !blank(id.back());
}

void check_bucket(Checker& c, const Json& b, const Ptr& where, const Json& path, bool dollars) {
    auto value_error = dollars ? dollar_error : rate_error;
    std::optional<std::string> e;
    if (!b.contains("limit")) e = "Enter a finite nonnegative number.";
    else e = value_error(b["limit"]);
    if (!e && b.contains("warning")) e = value_error(b["warning"]);
    if (!e && !(b.contains("enabled") && b["enabled"].is_boolean())) e = "Enabled must be true or false.";
    if (!e && b.contains("warning") && b["warning"].get<double>() > b["limit"].get<double>())
        e = "Warning must not exceed its configured ceiling.";
    if (e) c.add(where, path, "invalid_number", *e);
}

void check_rate(Checker& c, const Json& node, const char* unit, const Ptr& where, const Json& path) {
    const Json& r = node[unit];
    std::string u = unit;
    if (!r.is_object()) return c.add(where / unit, path, "invalid_shape", u + " must be a per-minute bucket object.");
    if (r.contains("minute")) {
        if (!r["minute"].is_object()) return c.add(where / unit, path, "invalid_shape", u + " must be a per-minute bucket object.");
        if (r.contains("enabled") || r.contains("limit") || r.contains("warning"))
            return c.add(where / unit, path, "invalid_shape", u + " cannot mix a per-minute wrapper with direct fields.");
        return check_bucket(c, r["minute"], where / unit / "minute", path, false);
    }
    check_bucket(c, r, where / unit, path, false);
}

void check_node(Checker& c, const Json& node, const Ptr& where, const Json& path, Scope scope);

void check_map(Checker& c, const Json& node, const char* name, const Ptr& where, const Json& path, Scope child) {
    const Json& map = node[name];
    std::string n = name;
    if (!map.is_object()) return c.add(where / name, path, "invalid_shape", n + " must be an object.");
    for (const auto& [id, value] : map.items()) {
        Json child_path = path;
        child_path.push_back(n);
        child_path.push_back(id);
        if (!is_trimmed_identifier(id)) {
            c.add(where / name / id, path, "invalid_shape", "Scope identifiers must be nonempty and trimmed.");
            continue;
        }
        check_node(c, value, where / name / id, child_path, child);
    }
}

void check_node(Checker& c, const Json& node, const Ptr& where, const Json& path, Scope scope) {
    if (!node.is_object()) return c.add(where, path, "invalid_shape", "Limits must be objects.");
    if (node.contains("budget")) {
        const Json& budget = node["budget"];
        if (!budget.is_object()) {
            c.add(where / "budget", path, "invalid_shape", "Budget must be an object.");
        } else {
            for (const auto& [window, bucket] : budget.items()) {
                if (window != "hourly" && window != "daily" && window != "monthly")
                    c.add(where / "budget" / window, path, "unsupported_window", window + " is not a supported dollar window.");
                else if (!bucket.is_object())
                    c.add(where / "budget" / window, path, "invalid_shape", "A budget bucket must be an object.");
                else
                    check_bucket(c, bucket, where / "budget" / window, path, true);
            }
        }
    }
    if (node.contains("rpm")) check_rate(c, node, "rpm", where, path);
    if (node.contains("tpm")) check_rate(c, node, "tpm", where, path);
    if (node.contains("global")) c.add(where / "global", path, "unsupported_scope", "global is only the top-level scope.");
    if (node.contains("projects")) c.add(where / "projects", path, "unsupported_scope", "projects is not an enforced child scope here.");

    if (node.contains("providers")) {
        if (scope == Scope::Project) check_map(c, node, "providers", where, path, Scope::ProjectProvider);
        else c.add(where / "providers", path, "unsupported_scope", "providers is not an enforced child scope here.");
    }
    if (node.contains("models")) {
        switch (scope) {
            case Scope::TopProvider: check_map(c, node, "models", where, path, Scope::ProviderModel); break;
            case Scope::Project: check_map(c, node, "models", where, path, Scope::ProjectModel); break;
            case Scope::ProjectProvider: check_map(c, node, "models", where, path, Scope::ProjectProviderModel); break;
            default: c.add(where / "models", path, "unsupported_scope", "models is not an enforced child scope here.");
        }
    }
}

void check_legacy_node(Checker& c, const Json& node, const Ptr& where, const Json& path) {
    if (!node.is_object()) return;  // an entry that is not an object carries no limits
    for (const char* key : {"limit", "warning", "rpmCap", "tpmCap"}) {
        if (node.contains(key) && !node[key].is_null())
            if (auto e = number_error(node[key])) c.add(where / key, path, "invalid_number", *e);
    }
    for (const char* key : {"unlimited", "rpmEnabled", "tpmEnabled"}) {
        if (node.contains(key) && !node[key].is_null() && !node[key].is_boolean())
            c.add(where / key, path, "invalid_number", std::string(key) + " must be true or false.");
    }
    if (node.contains("providers") && node["providers"].is_object()) {
        for (const auto& [id, value] : node["providers"].items()) {
            Json p = path;
            p.push_back("providers");
            p.push_back(id);
            check_legacy_node(c, value, where / "providers" / id, p);
        }
    }
}

}  // namespace

std::vector<Violation> policy_violations(const Json& policy) {
    Checker c;
    Ptr root;
    if (!policy.is_object()) {
        c.add(root, Json::array(), "invalid_shape", "Limits must be objects.");
        return c.out;
    }
    if (policy.contains("global")) check_node(c, policy["global"], root / "global", Json::array({"global"}), Scope::Global);
    Json top = Json::array();
    if (policy.contains("providers")) check_map(c, policy, "providers", root, top, Scope::TopProvider);
    if (policy.contains("models")) check_map(c, policy, "models", root, top, Scope::TopModel);
    if (policy.contains("projects")) check_map(c, policy, "projects", root, top, Scope::Project);
    return c.out;
}

std::vector<Violation> provider_limits_violations(const Json& subset) {
    std::vector<Violation> out;
    if (!subset.is_object()) {
        out.push_back(Violation{Ptr(), Json::array(), "invalid_shape", "Limits must be objects."});
        return out;
    }
    if (subset.contains("limitProfiles")) {
        for (auto v : policy_violations(subset["limitProfiles"])) {
            v.where = Ptr("/limitProfiles") / v.where;
            out.push_back(std::move(v));
        }
    }
    Checker c;
    if (subset.contains("limits")) {
        const Json& limits = subset["limits"];
        if (!limits.is_object()) c.add(Ptr("/limits"), Json::array({"limits"}), "invalid_shape", "limits must be an object.");
        else
            for (const auto& [key, node] : limits.items())
                check_legacy_node(c, node, Ptr("/limits") / key, Json::array({"limits", key}));
    }
    if (subset.contains("unlimitedFlags")) {
        const Json& flags = subset["unlimitedFlags"];
        if (!flags.is_object()) c.add(Ptr("/unlimitedFlags"), Json::array({"unlimitedFlags"}), "invalid_shape", "unlimitedFlags must be an object.");
        else
            for (const auto& [key, flag] : flags.items())
                if (!flag.is_boolean())
                    c.add(Ptr("/unlimitedFlags") / key, Json::array({"unlimitedFlags", key}), "invalid_number", "Unlimited must be true or false.");
    }
    if (subset.contains("projects") && subset["projects"].is_object()) {
        for (const auto& [name, node] : subset["projects"].items())
            check_legacy_node(c, node, Ptr("/projects") / name, Json::array({"projects", name}));
    }
    for (auto& v : c.out) out.push_back(std::move(v));
    return out;
}

std::vector<Violation> changed_only(const Json& before, const Json& after, std::vector<Violation> violations) {
    std::vector<Violation> kept;
    for (auto& v : violations) {
        bool unchanged = before.contains(v.where) && after.contains(v.where) && before.at(v.where) == after.at(v.where);
        if (!unchanged) kept.push_back(std::move(v));
    }
    return kept;
}

Json violations_json(const std::vector<Violation>& violations) {
    Json list = Json::array();
    for (const auto& v : violations) list.push_back({{"path", v.path}, {"code", v.code}, {"message", v.message}});
    return list;
}

std::string policy_revision(const Json& policy) {
    // nlohmann's default object keeps keys in byte order, so dump() is canonical.
    std::string text = policy.dump(-1, ' ', false, Json::error_handler_t::replace);
    unsigned char digest[8];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(text.data()), text.size(), nullptr, 0);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned char b : digest) {
        out.push_back(hex[b >> 4]);
        out.push_back(hex[b & 15]);
    }
    return out;
}

}  // namespace vexa::service
