/*
 * Reads the stored flight-rules policy into a FlightRules value, picks a reroute model from it,
 * and checks a newly written policy. The reader is lenient: values of the wrong type are skipped
 * and an unrecognised mode falls back to blocking. The checker is strict and takes the limits
 * object itself, one level below the settings record the reader starts from. Both look members up
 * through one helper that yields null for anything missing, so nested lookups need no tests in
 * between.
 */
#include "limits/flight_rules.hpp"

#include "pricing/price_table.hpp"
#include "support/ascii.hpp"
#include "support/utf8.hpp"

namespace vexa::service {

using Json = nlohmann::json;

namespace {

std::string trimmed(std::string_view s) { return std::string(trim_unicode_whitespace(s)); }

// Missing keys and non-object nodes give a shared null, so callers cannot tell them from a stored
// null. The reference points into node, which must outlive it.
const Json& member(const Json& node, const char* key) {
    static const Json none;
    return node.is_object() && node.contains(key) ? node[key] : none;
}

// Model ids go into a request body and a header: plain text of a sane length.
bool clean_model_id(const std::string& s) {
    if (s.size() > 256) return false;
    for (char ch : s) {
        // Where char is signed, UTF-8 bytes from 0x80 up are negative and would be refused as
        // control characters without this cast.
        auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7f) return false;
    }
    return true;
}

}  // namespace

FlightRules normalize_flight_rules(const Json& settings) {
    FlightRules out;
    const Json& raw = member(member(settings, "enforced_limits_v1"), "flight_rules");
    if (!raw.is_object()) return out;
    const Json& mode = member(raw, "action_mode");
    // The older observe_override flag counts only when action_mode is not a string: a stored
    // "block" with observe_override true still blocks.
    if (mode.is_string()) out.action_mode = ascii_lowercase(trimmed(mode.get<std::string>()));
    else out.action_mode = member(raw, "observe_override") == true ? "observe" : "block";
    if (out.action_mode.empty()) out.action_mode = "block";
    // An unknown word keeps its spelling in action_mode while mode becomes Block.
    out.mode = out.action_mode == "observe"                       ? FlightMode::Observe
               : out.action_mode == "reroute_same_provider_model" ? FlightMode::Reroute
                                                                  : FlightMode::Block;
    if (const Json& f = member(raw, "fallback_model"); f.is_string())
        out.fallback_model = trimmed(f.get<std::string>());
    if (const Json& m = member(raw, "provider_fallback_models"); m.is_object()) {
        for (const auto& [key, value] : m.items()) {
            if (!value.is_string()) continue;
            std::string model = trimmed(value.get<std::string>());
            // Keys that fold to the same provider overwrite each other. Items come in byte order,
            // so with "ACME" and "acme" the lower-case entry is read last and wins.
            std::string provider = ascii_lowercase(trimmed(key));
            // A fallback for no provider is no target at all.
            if (!model.empty() && !provider.empty()) out.provider_fallback_models[provider] = std::move(model);
        }
    }
    return out;
}

// The map's keys are lower-cased and trimmed when read, so provider must arrive in that form to
// match.
std::string reroute_target(const FlightRules& rules, const std::string& provider, const PriceTable& prices) {
    if (auto it = rules.provider_fallback_models.find(provider); it != rules.provider_fallback_models.end())
        return it->second;
    // The legacy fallback names no provider: only a model the catalog lists
    // under this one keeps the reroute on the same provider.
    if (!rules.fallback_model.empty() && prices.lookup(provider, rules.fallback_model)) return rules.fallback_model;
    return {};
}

const char* flight_mode_label(FlightMode mode) {
    switch (mode) {
        case FlightMode::Observe: return "OBSERVE ONLY";
        case FlightMode::Reroute: return "REROUTE SAME-PROVIDER MODEL";
        case FlightMode::Block: break;
    }
    return "STANDARD BLOCKING";
}

Violations flight_rules_violations(const Json& before, const Json& after) {
    const Json& next = member(after, "flight_rules");
    // An unchanged value is not checked again, so an old bad policy does not block edits
    // elsewhere. Null passes too.
    if (next.is_null() || next == member(before, "flight_rules")) return {};
    Violations out;
    auto add = [&](Json path, const std::string& message) {
        out.push_back(violation(std::move(path), "invalid_flight_rules", message));
    };
    if (!next.is_object()) {
        add(Json::array({"flight_rules"}), "Flight rules must be an object.");
        return out;
    }
    if (const Json& mode = member(next, "action_mode"); !mode.is_null()) {
        // "?" matches none of the accepted modes, so a value that is not a string gets the same
        // error as an unknown word.
        std::string m = mode.is_string() ? ascii_lowercase(trimmed(mode.get<std::string>())) : "?";
        if (m != "" && m != "block" && m != "observe" && m != "reroute_same_provider_model")
            add(Json::array({"flight_rules", "action_mode"}),
                "Flight rules action_mode must be observe, block or reroute_same_provider_model.");
    }
    if (const Json& o = member(next, "observe_override"); !o.is_null() && !o.is_boolean())
        add(Json::array({"flight_rules", "observe_override"}), "Flight rules observe_override must be true or false.");
    if (const Json& f = member(next, "fallback_model");
        !f.is_null() && !(f.is_string() && clean_model_id(f.get<std::string>())))
        add(Json::array({"flight_rules", "fallback_model"}), "Flight rules fallback_model must be a model id.");
    if (const Json& m = member(next, "provider_fallback_models"); !m.is_null()) {
        if (!m.is_object()) {
            add(Json::array({"flight_rules", "provider_fallback_models"}),
                "Flight rules provider_fallback_models must be an object.");
        } else {
            for (const auto& [key, value] : m.items())
                if (!value.is_string() || !clean_model_id(value.get<std::string>()))
                    add(Json::array({"flight_rules", "provider_fallback_models", key}),
                        "A provider fallback must be a model id.");
        }
    }
    return out;
}

}  // namespace vexa::service
