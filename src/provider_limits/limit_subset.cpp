#include "provider_limits/limit_subset.hpp"

#include <array>
#include <string_view>

namespace vexa::provider_limits {

namespace {

// Node members copied whatever their value.
constexpr std::array<const char*, 11> kNodeValueMembers = {"limit",      "warning",   "unlimited",  "budget",
                                                           "rateLimits", "rpmCap",    "rpmEnabled", "tpmCap",
                                                           "tpmEnabled", "modelCaps", "limitModels"};
// Node members that count only when they hold an object.
constexpr std::array<const char*, 2> kNodeObjectMembers = {"rpm", "tpm"};
// State members copied whatever their value.
constexpr std::array<const char*, 3> kStateValueMembers = {"limitProfiles", "limits", "unlimitedFlags"};

// A member of `value`, or null when value is not an object or lacks it.
const Json* member(const Json& value, const char* key) {
    if (!value.is_object()) return nullptr;
    auto it = value.find(key);
    return it == value.end() ? nullptr : &*it;
}

void copy_or_remove(Json& target, const char* key, const Json& stored) {
    if (const Json* s = member(stored, key)) {
        target[key] = *s;
    } else {
        target.erase(key);
    }
}

// Rebuilds target[key] (projects or providers) from the stored children:
// stored keys only, each merged into an object entry of the target or copied
// whole; with no stored children object the member goes away entirely.
void merge_children(Json& target, const char* key, const Json& stored) {
    const Json* stored_children = member(stored, key);
    if (stored_children == nullptr || !stored_children->is_object()) {
        target.erase(key);
        return;
    }
    const Json* own = member(target, key);
    Json merged = (own != nullptr && own->is_object()) ? *own : Json::object();
    for (auto it = merged.begin(); it != merged.end();) {
        if (stored_children->contains(it.key())) {
            ++it;
        } else {
            it = merged.erase(it);
        }
    }
    for (const auto& [name, stored_entry] : stored_children->items()) {
        auto existing = merged.find(name);
        if (existing != merged.end() && existing->is_object()) {
            merge_node_limits(*existing, stored_entry);
        } else {
            merged[name] = stored_entry;
        }
    }
    target[key] = std::move(merged);
}

}  // namespace

Json collect_node_limit_subsets(const Json& children) {
    Json out = Json::object();
    if (!children.is_object()) return out;
    for (const auto& [name, entry] : children.items()) out[name] = node_limit_subset(entry);
    return out;
}

Json node_limit_subset(const Json& node) {
    Json out = Json::object();
    if (!node.is_object()) return out;
    for (const char* key : kNodeValueMembers) {
        if (const Json* v = member(node, key)) out[key] = *v;
    }
    for (const char* key : kNodeObjectMembers) {
        if (const Json* v = member(node, key); v != nullptr && v->is_object()) out[key] = *v;
    }
    if (const Json* v = member(node, "providers"); v != nullptr && v->is_object()) {
        out["providers"] = collect_node_limit_subsets(*v);
    }
    return out;
}

Json limit_subset(const Json& state) {
    Json out = Json::object();
    if (!state.is_object()) return out;
    for (const char* key : kStateValueMembers) {
        if (const Json* v = member(state, key)) out[key] = *v;
    }
    if (const Json* v = member(state, "projects"); v != nullptr && v->is_object()) {
        out["projects"] = collect_node_limit_subsets(*v);
    }
    return out;
}

void merge_node_limits(Json& target, const Json& stored) {
    if (!target.is_object()) return;
    for (const char* key : kNodeValueMembers) copy_or_remove(target, key, stored);
    for (const char* key : kNodeObjectMembers) {
        const Json* s = member(stored, key);
        const Json* t = member(target, key);
        if (s != nullptr && s->is_object()) {
            target[key] = *s;
        } else if (t != nullptr && t->is_object()) {
            // The target's object would count as a limit; replace it with the
            // stored (non-object) value, or drop it when nothing is stored.
            if (s != nullptr) {
                target[key] = *s;
            } else {
                target.erase(key);
            }
        }
        // A target value that is not an object is not a limit: leave it.
    }
    merge_children(target, "providers", stored);
}

void merge_state_limits(Json& target, const Json& stored) {
    if (!target.is_object()) return;
    for (const char* key : kStateValueMembers) copy_or_remove(target, key, stored);
    merge_children(target, "projects", stored);
}

}  // namespace vexa::provider_limits
