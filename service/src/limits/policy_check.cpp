/*
 * Checks spending and rate limits set at nested scopes, so that no active limit exceeds another
 * that covers the same usage. A policy document is flattened into buckets, one per scope, unit and
 * window, and the buckets are then compared pairwise. For an edit, the whole new policy is
 * validated but only problems involving a changed bucket are kept, and a second walk over both
 * documents reports malformed shapes the flattening skips. Older per-scope provider fields get a
 * separate check that likewise ignores values left as they were. A short hash of the policy text
 * serves as its revision.
 */
#include "limits/policy_check.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>

#include <sodium.h>

#include "limits/model_membership.hpp"
#include "support/utf8.hpp"

namespace vexa::service {

using Json = nlohmann::json;
using Ptr = Json::json_pointer;

namespace {

constexpr double kMaxDollars = 35184372088831.99;
// 2^53 - 1: up to here a double holds each integer exactly.
constexpr double kMaxSafeInteger = 9007199254740991.0;
constexpr const char* kDollarWindows[] = {"hourly", "daily", "monthly"};
constexpr const char* kRateUnits[] = {"rpm", "tpm"};

// Kept apart from JSON null, which counts as a present value. It is a namespace-scope object
// because member() returns references to it.
const Json kAbsent = Json(Json::value_t::discarded);  // a member the object does not have

const Json& member(const Json& obj, const std::string& key) {
    if (!obj.is_object()) return kAbsent;
    auto it = obj.find(key);
    return it == obj.end() ? kAbsent : *it;
}

bool present(const Json& v) { return !v.is_discarded(); }

// Compared as JSON text would compare them: an absent member equals only another absent one.
bool differs(const Json& a, const Json& b) {
    // The library does not hold two discarded values equal, so presence has to be settled before
    // comparing.
    if (!present(a) || !present(b)) return present(a) != present(b);
    return a != b;
}

// Invalid UTF-8 is replaced rather than thrown on, so building an id or a revision cannot fail on
// a badly encoded name.
std::string text_of(const Json& v) { return v.dump(-1, ' ', false, Json::error_handler_t::replace); }

// Gives the message for an unusable amount, or nullopt when it is fine; zero is fine.
std::optional<std::string> value_error(const Json& v, const std::string& unit) {
    if (!v.is_number()) return "Enter a finite nonnegative number.";
    double d = v.get<double>();
    if (!std::isfinite(d) || d < 0) return "Enter a finite nonnegative number.";
    if (unit == "dollars") {
        // Rounding to cents and dividing back must return the same double. 12.34 becomes 1234 and
        // then 12.34 again; 0.005 becomes 1 and then 0.01, so it is refused.
        double cents = std::round(d * 100);
        if (d > kMaxDollars || cents > kMaxSafeInteger || cents / 100 != d)
            return "Use whole cents within safe currency precision.";
        return std::nullopt;
    }
    if ((unit != "rpm" && unit != "tpm") || d > kMaxSafeInteger || std::floor(d) != d)
        return "Use a nonnegative safe integer for RPM/TPM.";
    return std::nullopt;
}

// A missing flag or the string "true" is neither true nor false by these two tests;
// has_unknown_ceiling relies on that third state.
bool is_true(const Json& v) { return v.is_boolean() && v.get<bool>(); }
bool is_false(const Json& v) { return v.is_boolean() && !v.get<bool>(); }

struct Bucket {
    // Alternating kind and name, such as ["projects", "a", "models", "m"]; the top scope is the
    // single element ["global"].
    std::vector<std::string> path;
    std::string unit, window, id, label;
    std::optional<std::string> project, provider, model;
    std::string model_key;  // the model's membership normalisation
    // The named provider, or for a model outside any provider those known to serve it; empty when
    // unknown or when the scope names neither.
    std::vector<std::string> providers;
    Json stored;  // the bucket object as stored
    // Raw copies that may be absent or of the wrong type; run value_error before reading limit or
    // warning as a number.
    Json enabled, limit, warning;
    bool warning_provided = false;
};

// Only ranks within one unit are compared, so "minute" sharing 0 with "hourly" does no harm.
int window_rank(const std::string& window) {
    if (window == "daily") return 1;
    if (window == "monthly") return 2;
    return 0;  // hourly, minute
}

// ["projects", "a", "models", "m"] becomes "Project a Model m".
std::string scope_label(const std::vector<std::string>& path) {
    if (path.size() == 1 && path[0] == "global") return "Global";
    std::string out;
    for (std::size_t i = 0; i + 1 < path.size(); i += 2) {
        const char* kind = path[i] == "projects" ? "Project" : path[i] == "providers" ? "Provider" : "Model";
        if (!out.empty()) out += ' ';
        out += kind;
        out += ' ';
        out += path[i + 1];
    }
    return out;
}

Bucket make_bucket(const std::vector<std::string>& path, const std::string& unit, const std::string& window,
                   const Json& stored) {
    Bucket b;
    b.path = path;
    b.unit = unit;
    b.window = window;
    // The id is compact JSON, for instance [["global"],"dollars","daily"]. Quoting keeps names
    // that contain separators from running together, and the same bucket gets the same id in the
    // old and the new document, which is how edits are matched.
    b.id = text_of(Json::array({Json(path), unit, window}));
    for (std::size_t i = 0; i + 1 < path.size(); i += 2) {
        if (path[i] == "projects") b.project = path[i + 1];
        else if (path[i] == "providers") b.provider = path[i + 1];
        else if (path[i] == "models") b.model = path[i + 1];
    }
    if (b.model) b.model_key = normalize_policy_model(*b.model);
    if (b.provider) b.providers = {*b.provider};
    else if (b.model) b.providers = model_providers(*b.model);
    b.label = scope_label(path);
    b.stored = stored;
    b.enabled = member(stored, "enabled");
    b.limit = member(stored, "limit");
    b.warning = member(stored, "warning");
    b.warning_provided = present(b.warning);
    return b;
}

// A rate member is either the bucket itself or wrapped as {minute: bucket}.
const Json* unwrap_rate(const Json& m) {
    // Null means there is no usable bucket; ShapeWalk is what reports the malformed form. The
    // result points into m.
    if (!m.is_object()) return nullptr;
    if (m.contains("minute")) return m["minute"].is_object() ? &m["minute"] : nullptr;
    return &m;
}

// Entries of the wrong type and unsupported windows are passed over in silence here, so the
// numeric checks do not see them.
void node_buckets(const Json& node, const std::vector<std::string>& path, std::vector<Bucket>& out) {
    const Json& budget = member(node, "budget");
    if (budget.is_object())
        for (const char* w : kDollarWindows)
            if (const Json& stored = member(budget, w); stored.is_object())
                out.push_back(make_bucket(path, "dollars", w, stored));
    for (const char* unit : kRateUnits)
        if (const Json* stored = unwrap_rate(member(node, unit)))
            out.push_back(make_bucket(path, unit, "minute", *stored));
}

template <class Visit>
void each_child(const Json& map, Visit visit) {
    if (!map.is_object()) return;
    for (const auto& [name, node] : map.items())
        if (node.is_object()) visit(name, node);
}

std::vector<std::string> plus(std::vector<std::string> path, const std::string& kind, const std::string& name) {
    path.push_back(kind);
    path.push_back(name);
    return path;
}

// Buckets copy what they need from doc and may outlive it. Their order here is also the order in
// which validate reports problems.
std::vector<Bucket> enumerate_buckets(const Json& doc) {
    std::vector<Bucket> out;
    if (!doc.is_object()) return out;
    if (const Json& g = member(doc, "global"); g.is_object()) node_buckets(g, {"global"}, out);
    each_child(member(doc, "providers"), [&](const std::string& provider, const Json& node) {
        auto base = plus({}, "providers", provider);
        node_buckets(node, base, out);
        each_child(member(node, "models"), [&](const std::string& model, const Json& child) {
            node_buckets(child, plus(base, "models", model), out);
        });
    });
    each_child(member(doc, "models"),
               [&](const std::string& model, const Json& node) { node_buckets(node, plus({}, "models", model), out); });
    each_child(member(doc, "projects"), [&](const std::string& project, const Json& node) {
        auto base = plus({}, "projects", project);
        node_buckets(node, base, out);
        each_child(member(node, "providers"), [&](const std::string& provider, const Json& child) {
            auto pp = plus(base, "providers", provider);
            node_buckets(child, pp, out);
            each_child(member(child, "models"), [&](const std::string& model, const Json& leaf) {
                node_buckets(leaf, plus(pp, "models", model), out);
            });
        });
        each_child(member(node, "models"), [&](const std::string& model, const Json& child) {
            node_buckets(child, plus(base, "models", model), out);
        });
    });
    return out;
}

bool is_active(const Bucket& b) {
    // value_error has to come first: get<double>() throws on an absent or non-numeric limit. An
    // enabled limit of 0 is not active, so it neither exceeds others nor caps them.
    return is_true(b.enabled) && !value_error(b.limit, b.unit) && b.limit.get<double>() > 0;
}

// The scope kinds along a path: ["projects", J, "models", M] -> "projects/models".
std::string shape_of(const std::vector<std::string>& path) {
    std::string out;
    for (std::size_t i = 0; i < path.size(); i += 2) {
        if (!out.empty()) out += '/';
        out += path[i];
    }
    return out;
}

// Whether candidate constrains target.
bool applies_to(const Bucket& c, const Bucket& t) {
    // Buckets of one scope constrain each other across windows, and global constrains every
    // bucket.
    if (c.path == t.path || c.path[0] == "global") return true;
    // A target without a project differs from any named one, so project limits stay inside their
    // project.
    if (c.project && c.project != t.project) return false;
    // One shared provider is enough: a provider limit also constrains a bare model limit if that
    // provider is among those serving the model.
    if (c.provider && std::find(t.providers.begin(), t.providers.end(), *c.provider) == t.providers.end()) return false;
    if (c.model && (!t.model || c.model_key != t.model_key)) return false;
    // By now project, provider and model agree wherever the candidate names them; what is left
    // depends on the kind of scope. A bare model limit covers that model under providers and
    // projects, but not another bare spelling of it, which validate reports as ambiguous. A
    // provider's model limit reaches only model limits inside projects, and a project's model
    // limit only those under one of its providers.
    std::string cs = shape_of(c.path);
    if (cs == "models") return shape_of(t.path) != "models";
    if (cs == "projects/models") return t.project && t.provider && t.model;
    if (cs == "providers/models") return t.project && t.model;
    return true;
}

bool same_measure(const Bucket& c, const Bucket& t) {
    // A limit is held against its own window and longer ones. Daily 50 conflicts with monthly 30,
    // but is not compared with hourly 10.
    return c.unit == t.unit && window_rank(c.window) >= window_rank(t.window);
}

bool has_unknown_ceiling(const Bucket& b) {
    // Only an explicit false rules a bucket out. A missing flag or an unreadable limit leaves its
    // ceiling unknown, which blocks the active limits beneath it.
    return !is_false(b.enabled) && (value_error(b.limit, b.unit) || !b.enabled.is_boolean());
}

// Smallest limit first, then the deeper scope, then the id, so the order does not depend on how
// the document was laid out. Both limits must be numbers; validate passes only active buckets.
bool tighter(const Bucket* a, const Bucket* b) {
    double la = a->limit.get<double>(), lb = b->limit.get<double>();
    if (la != lb) return la < lb;
    if (a->path.size() != b->path.size()) return a->path.size() > b->path.size();
    return a->id < b->id;
}

// Returns the first problem only. Both amounts are proved numeric before they are compared, and a
// warning equal to the limit is allowed. Disabled buckets are checked as well.
std::optional<std::string> number_error(const Bucket& b) {
    if (auto e = value_error(b.limit, b.unit)) return e;
    if (b.warning_provided)
        if (auto e = value_error(b.warning, b.unit)) return e;
    if (!b.enabled.is_boolean()) return "Enabled must be true or false.";
    if (b.warning_provided && b.warning.get<double>() > b.limit.get<double>())
        return "Warning must not exceed its configured ceiling.";
    return std::nullopt;
}

Json bucket_json(const Bucket& b) {
    Json r = {{"path", b.path},
              {"unit", b.unit},
              {"window", b.window},
              {"id", b.id},
              {"providers", b.providers},
              {"label", b.label},
              {"warningProvided", b.warning_provided}};
    if (b.project) r["project"] = *b.project;
    if (b.provider) r["provider"] = *b.provider;
    if (b.model) r["model"] = *b.model;
    // Absent members are left out, since a discarded value has no valid JSON text.
    for (const auto& [key, value] :
         {std::pair{"enabled", &b.enabled}, std::pair{"limit", &b.limit}, std::pair{"warning", &b.warning}})
        if (present(*value)) r[key] = *value;
    return r;
}

Json bucket_violation(const Bucket& b, const char* code, const std::string& message,
                      const std::vector<const Bucket*>& blockers = {}) {
    Json r = bucket_json(b);
    r["code"] = code;
    r["message"] = message;
    // Present even when empty, because policy_change_violations iterates it without a test.
    r["blockers"] = Json::array();
    for (const Bucket* x : blockers) r["blockers"].push_back(bucket_json(*x));
    return r;
}

// Drops the last kind and name: ["projects", "a", "models", "m"] gives ["projects", "a"]. The path
// needs at least two elements, so it must not be called for the global bucket.
std::vector<std::string> parent_path(const Bucket& b) { return {b.path.begin(), b.path.end() - 2}; }

Violations validate(const std::vector<Bucket>& buckets) {
    Violations out;
    for (const Bucket& b : buckets) {
        if (auto e = number_error(b)) {
            out.push_back(bucket_violation(b, "invalid_number", *e));
            // A bucket with a bad number gets no further checks of its own, but the inner loop
            // still counts it as an unknown ceiling for the limits it covers unless it is switched
            // off.
            continue;
        }
        if (!is_active(b)) continue;
        std::vector<const Bucket*> unknown, lower;
        for (const Bucket& a : buckets) {
            if (a.id == b.id || !same_measure(a, b) || !applies_to(a, b)) continue;
            if (has_unknown_ceiling(a)) unknown.push_back(&a);
            if (is_active(a) && a.limit.get<double>() < b.limit.get<double>()) lower.push_back(&a);
        }
        if (!unknown.empty())
            out.push_back(bucket_violation(
                b, "ancestor_unknown",
                "An enabled ancestor has an unknown or invalid ceiling. Correct it before saving this policy.",
                unknown));
        if (b.model) {
            auto parent = parent_path(b);
            Json related = Json::array();
            bool ambiguous = false;
            for (const Bucket& a : buckets) {
                // Siblings are model buckets under the same parent whose names normalise alike,
                // whatever their unit, window or enabled flag. The bucket matches itself too, so
                // its own id is always among the related ones. With "x" and "x-latest" under one
                // provider, both normalise to "x" and the scope is ambiguous.
                if (!a.model || a.path.size() != b.path.size() || parent_path(a) != parent ||
                    a.model_key != b.model_key)
                    continue;
                related.push_back(a.id);
                if (*a.model != *b.model) ambiguous = true;
            }
            if (ambiguous) {
                Json v = bucket_violation(b, "ambiguous_model",
                                          "Multiple model aliases occupy this scope. Keep one policy identity so an "
                                          "exact or dated alias cannot bypass it.");
                v["relatedIds"] = std::move(related);
                out.push_back(std::move(v));
            }
            if (b.providers.empty())
                out.push_back(bucket_violation(
                    b, "provider_unknown",
                    "Provider membership is unknown. Edit this policy under its provider before enabling it."));
        }
        if (!lower.empty()) {
            // Sorting puts the tightest limit in front; it is reported as the maximum this bucket
            // may have.
            std::sort(lower.begin(), lower.end(), tighter);
            std::size_t n = lower.size();
            Json v = bucket_violation(b, "hierarchy",
                                      b.label + " " + b.window + " exceeds " + std::to_string(n) +
                                          " active applicable limit" + (n == 1 ? "" : "s") + ".",
                                      lower);
            v["maximum"] = lower.front()->limit;
            out.push_back(std::move(v));
        }
    }
    return out;
}

// Ids of buckets added, edited or removed between the two lists. The whole stored object is
// compared, so a change in a field the checks never read counts as an edit.
std::set<std::string> changed_bucket_ids(const std::vector<Bucket>& before, const std::vector<Bucket>& after) {
    std::set<std::string> changed;
    for (const Bucket& a : after) {
        auto it = std::find_if(before.begin(), before.end(), [&](const Bucket& b) { return b.id == a.id; });
        if (it == before.end() || it->stored != a.stored) changed.insert(a.id);
    }
    for (const Bucket& b : before)
        if (std::none_of(after.begin(), after.end(), [&](const Bucket& a) { return a.id == b.id; }))
            changed.insert(b.id);
    return changed;
}

enum class NodeKind { Root, Provider, Model, Project, ProjectProvider };

// Which child maps a scope may hold; nullopt marks nesting that is not enforced. Models are
// leaves, and a provider inside a project may hold models but no projects.
std::optional<NodeKind> child_kind(NodeKind parent, const std::string& map) {
    switch (parent) {
        case NodeKind::Root:
            if (map == "providers") return NodeKind::Provider;
            if (map == "models") return NodeKind::Model;
            if (map == "projects") return NodeKind::Project;
            return std::nullopt;
        case NodeKind::Provider:
        case NodeKind::ProjectProvider:
            if (map == "models") return NodeKind::Model;
            return std::nullopt;
        case NodeKind::Project:
            if (map == "providers") return NodeKind::ProjectProvider;
            if (map == "models") return NodeKind::Model;
            return std::nullopt;
        case NodeKind::Model: return std::nullopt;
    }
    return std::nullopt;
}

// Walks the two documents together, descending only where they differ, and
// reports the shape problems of the `after` side.
struct ShapeWalk {
    Violations out;

    void add(const std::vector<std::string>& path, const char* code, const std::string& message) {
        Json v = violation(path, code, message);
        out.push_back(std::move(v));
    }

    void buckets(const Json& prior, const Json& node, const std::vector<std::string>& path) {
        const Json& budget = member(node, "budget");
        const Json& prior_budget = member(prior, "budget");
        // Deleting a budget is not a shape problem, and one left as it was is not reported again
        // even if malformed.
        if (present(budget) && differs(prior_budget, budget)) {
            if (!budget.is_object()) {
                add(path, "invalid_shape", "Budget must be an object.");
            } else {
                for (const auto& [window, bucket] : budget.items()) {
                    if (!differs(member(prior_budget, window), bucket)) continue;
                    if (window != "hourly" && window != "daily" && window != "monthly")
                        add(path, "unsupported_window", window + " is not a supported dollar window.");
                    else if (!bucket.is_object()) add(path, "invalid_shape", "A budget bucket must be an object.");
                }
            }
        }
        for (std::string unit : kRateUnits) {
            const Json& m = member(node, unit);
            if (!present(m) || !differs(member(prior, unit), m)) continue;
            // A wrapper holding an object may not sit beside direct fields: in {"minute": {...},
            // "limit": 5} the 5 would be ignored, because unwrap_rate reads only the wrapper.
            if (!m.is_object() || (m.contains("minute") && !m["minute"].is_object()))
                add(path, "invalid_shape", unit + " must be a per-minute bucket object.");
            else if (m.contains("minute") && (m.contains("enabled") || m.contains("limit") || m.contains("warning")))
                add(path, "invalid_shape", unit + " cannot mix a per-minute wrapper with direct fields.");
        }
    }

    void walk(const Json& before, const Json& node, const std::vector<std::string>& path, NodeKind kind) {
        if (!node.is_object()) {
            // The report names the scope that holds the bad entry, so the last kind and name are
            // cut: a bad ["providers", "acme"] is reported at []. At the root there is nothing to
            // cut.
            add({path.begin(), path.size() >= 2 ? path.end() - 2 : path.begin()}, "invalid_shape",
                "Limits must be objects.");
            return;
        }
        static const Json empty = Json::object();
        // If the old side was no object, everything on the new side counts as newly written.
        const Json& prior = before.is_object() ? before : empty;
        const Json& global = member(node, "global");
        bool global_changed = present(global) && differs(member(prior, "global"), global);
        if (kind == NodeKind::Root) {
            if (global_changed) {
                if (!global.is_object()) add({"global"}, "invalid_shape", "Limits must be objects.");
                else buckets(member(prior, "global").is_object() ? member(prior, "global") : empty, global, {"global"});
            }
        } else {
            buckets(prior, node, path);
            if (global_changed) add(path, "unsupported_scope", "global is only the top-level scope.");
        }
        for (std::string name : {"providers", "models", "projects"}) {
            const Json& map = member(node, name);
            const Json& prior_map = member(prior, name);
            if (!present(map) || !differs(prior_map, map)) continue;
            auto child = child_kind(kind, name);
            if (!map.is_object()) {
                add(path, "invalid_shape", name + " must be an object.");
            } else if (!child) {
                add(path, "unsupported_scope", name + " is not an enforced child scope here.");
            } else {
                for (const auto& [id, value] : map.items()) {
                    const Json& prior_child = member(prior_map, id);
                    if (!differs(prior_child, value)) continue;
                    // Trimming that changes the length means whitespace at an end. The error names
                    // the map rather than the child, and nothing below such an id is walked.
                    if (id.empty() || trim_unicode_whitespace(id).size() != id.size()) {
                        add(plus_kind(path, name), "invalid_shape", "Scope identifiers must be nonempty and trimmed.");
                        continue;
                    }
                    walk(prior_child, value, plus(path, name, id), *child);
                }
            }
        }
    }

    static std::vector<std::string> plus_kind(std::vector<std::string> path, const std::string& name) {
        path.push_back(name);
        return path;
    }
};

// The older per-scope fields of a provider state: numbers where amounts go,
// booleans where flags go. Each problem keeps the place it was found, so a
// change is refused only for what it wrote.
struct LegacyCheck {
    Violations out;
    // The JSON location of each entry in out, at the same index. Every push to one needs a push to
    // the other, since provider_limits_violations reads both by one index.
    std::vector<Ptr> where;

    void add(const Ptr& at, const Json& path, const std::string& message) {
        out.push_back(violation(path, "invalid_number", message));
        where.push_back(at);
    }

    void node(const Json& n, const Ptr& at, const Json& path) {
        if (!n.is_object()) return;  // an entry that is not an object carries no limits
        for (const char* key : {"limit", "warning", "rpmCap", "tpmCap"}) {
            const Json& v = member(n, key);
            // Null is accepted as "not set" for these fields.
            if (!present(v) || v.is_null()) continue;
            if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < 0)
                add(at / key, path, "Enter a finite nonnegative number.");
        }
        for (const char* key : {"unlimited", "rpmEnabled", "tpmEnabled"}) {
            const Json& v = member(n, key);
            if (present(v) && !v.is_null() && !v.is_boolean())
                add(at / key, path, std::string(key) + " must be true or false.");
        }
        if (const Json& providers = member(n, "providers"); providers.is_object()) {
            for (const auto& [id, value] : providers.items()) {
                Json p = path;
                p.push_back("providers");
                p.push_back(id);
                // The pointer follows the exact place for the later comparison, while path names
                // only the scope shown in the report.
                node(value, at / "providers" / id, p);
            }
        }
    }

    void subset(const Json& s) {
        if (const Json& limits = member(s, "limits"); present(limits)) {
            if (!limits.is_object()) {
                out.push_back(violation(Json::array({"limits"}), "invalid_shape", "limits must be an object."));
                where.push_back(Ptr("/limits"));
            } else {
                // Each name is appended as one pointer token, so a slash inside it does not split
                // the location.
                for (const auto& [key, n] : limits.items()) node(n, Ptr("/limits") / key, Json::array({"limits", key}));
            }
        }
        if (const Json& flags = member(s, "unlimitedFlags"); present(flags)) {
            if (!flags.is_object()) {
                out.push_back(
                    violation(Json::array({"unlimitedFlags"}), "invalid_shape", "unlimitedFlags must be an object."));
                where.push_back(Ptr("/unlimitedFlags"));
            } else {
                // Unlike the flags inside a node, a null here is refused.
                for (const auto& [key, flag] : flags.items())
                    if (!flag.is_boolean())
                        add(Ptr("/unlimitedFlags") / key, Json::array({"unlimitedFlags", key}),
                            "Unlimited must be true or false.");
            }
        }
        if (const Json& projects = member(s, "projects"); projects.is_object())
            for (const auto& [name, n] : projects.items())
                node(n, Ptr("/projects") / name, Json::array({"projects", name}));
    }
};

}  // namespace

Json violation(const Json& path, const std::string& code, const std::string& message) {
    return {{"path", path}, {"code", code}, {"message", message}, {"blockers", Json::array()}};
}

Violations policy_violations(const Json& policy) { return validate(enumerate_buckets(policy)); }

// Judges an edit by what it changed, so problems already stored do not block unrelated edits.
Violations policy_change_violations(const Json& before, const Json& after) {
    auto after_buckets = enumerate_buckets(after);
    auto changed = changed_bucket_ids(enumerate_buckets(before), after_buckets);
    auto touched = [&](const Json& v) {
        if (v.contains("id") && changed.count(v["id"].get<std::string>())) return true;
        // A change can break a limit it did not touch: lowering global from 100 to 40 makes an
        // untouched provider limit of 50 too high. That violation carries the provider's id and is
        // kept because its blocker changed.
        for (const Json& b : v["blockers"])
            if (changed.count(b["id"].get<std::string>())) return true;
        if (v.contains("relatedIds"))
            for (const Json& id : v["relatedIds"])
                if (changed.count(id.get<std::string>())) return true;
        return false;
    };
    Violations kept;
    for (Json& v : validate(after_buckets))
        if (touched(v)) kept.push_back(std::move(v));
    // Null counts as absent on either side, so a policy that was unset and stays unset is not
    // walked and reported as malformed.
    if (differs(before.is_null() ? kAbsent : before, after.is_null() ? kAbsent : after)) {
        ShapeWalk walk;
        walk.walk(before, after, {}, NodeKind::Root);
        for (Json& v : walk.out) kept.push_back(std::move(v));
    }
    return kept;
}

Violations provider_limits_violations(const Json& before, const Json& next) {
    Violations out;
    if (!next.is_object()) {
        out.push_back(violation(Json::array(), "invalid_shape", "Limits must be objects."));
        return out;
    }
    if (const Json& profiles = member(next, "limitProfiles"); present(profiles)) {
        const Json& prior = member(before, "limitProfiles");
        // With no earlier profiles the old side is null, so every bucket in the new ones counts as
        // changed.
        out = policy_change_violations(present(prior) ? prior : Json(), profiles);
    }
    LegacyCheck legacy;
    legacy.subset(next);
    for (std::size_t i = 0; i < legacy.out.size(); ++i) {
        const Ptr& at = legacy.where[i];
        // A problem is dropped when the same value stood at the same place before: a stored -5
        // left alone passes, while changing it to -6 is refused. The contains tests come first
        // because at() throws on a missing location.
        bool unchanged = before.is_object() && before.contains(at) && next.contains(at) && before.at(at) == next.at(at);
        if (!unchanged) out.push_back(std::move(legacy.out[i]));
    }
    return out;
}

std::string policy_revision(const Json& policy) {
    // nlohmann's default object keeps keys in byte order, so dump() is canonical.
    std::string text = text_of(policy);
    unsigned char digest[8];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(text.data()), text.size(), nullptr,
                       0);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned char b : digest) {
        // High half first, so byte 0xa7 becomes "a7" and the eight bytes give 16 characters.
        out.push_back(hex[b >> 4]);
        out.push_back(hex[b & 15]);
    }
    return out;
}

}  // namespace vexa::service
