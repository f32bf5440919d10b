#include "credits/credit_records.hpp"

#include <algorithm>
#include <cmath>
#include <ctime>

#include <sodium.h>

#include "storage/kv.hpp"
#include "support/ascii.hpp"
#include "support/utf8.hpp"

namespace vexa::service {

using Json = nlohmann::json;

namespace {

constexpr std::size_t kMaxLabelChars = 80;

bool one_of(const std::string& word, std::initializer_list<const char*> words) {
    return std::any_of(words.begin(), words.end(), [&](const char* w) { return word == w; });
}

std::size_t code_points(std::string_view text) {
    std::size_t n = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

// A label: absent or null is empty; else a string of valid UTF-8 within the length.
Result<std::string> label_of(const Json& body, const char* key) {
    if (!body.contains(key) || body[key].is_null()) return std::string();
    if (!body[key].is_string()) return fail(ErrorKind::InvalidInput, std::string(key) + " must be a text.");
    std::string text = body[key].get<std::string>();
    if (!is_valid_utf8(text)) return fail(ErrorKind::InvalidInput, std::string(key) + " must be UTF-8 text.");
    text = std::string(trim_unicode_whitespace(text));
    if (code_points(text) > kMaxLabelChars)
        return fail(ErrorKind::InvalidInput, std::string(key) + " must be at most 80 characters.");
    return text;
}

// A date field: absent, null or empty is unset (null); else a real YYYY-MM-DD.
Result<Json> date_of(const Json& body, const char* key) {
    if (!body.contains(key) || body[key].is_null()) return Json(nullptr);
    if (!body[key].is_string()) return fail(ErrorKind::InvalidInput, std::string(key) + " must be a date.");
    const std::string text = body[key].get<std::string>();
    if (text.empty()) return Json(nullptr);
    if (!is_calendar_date(text))
        return fail(ErrorKind::InvalidInput, std::string(key) + " must be a real date written YYYY-MM-DD.");
    return Json(text);
}

// A word from a fixed list; absent or null takes the fallback.
Result<std::string> word_of(const Json& body, const char* key, std::initializer_list<const char*> words,
                            const char* fallback, const std::string& message) {
    if (!body.contains(key) || body[key].is_null()) return std::string(fallback);
    if (!body[key].is_string() || !one_of(body[key].get<std::string>(), words))
        return fail(ErrorKind::InvalidInput, message);
    return body[key].get<std::string>();
}

std::string new_grant_id() {
    unsigned char bytes[8];
    randombytes_buf(bytes, sizeof bytes);
    static const char* hex = "0123456789abcdef";
    std::string id = "grant_";
    for (unsigned char b : bytes) {
        id += hex[b >> 4];
        id += hex[b & 15];
    }
    return id;
}

Json with_expiry(Json grant, const std::string& today) {
    const Json& exp = grant["expires_on"];
    grant["expired"] = exp.is_string() && exp.get<std::string>() < today;
    return grant;
}

// credit_grants_list inside the caller's transaction.
Result<Json> grants_in(Tx& tx, AppMode mode, const std::optional<std::string>& provider, const std::string& today) {
    VEXA_ASSIGN_OR_RETURN(auto docs, mode_documents_list(tx, mode, kCreditGrantSpace));
    std::vector<Json> grants;
    for (const auto& [id, text] : docs) {
        Json g = Json::parse(text, nullptr, false);
        if (!g.is_object() || !g.contains("provider") || !g["provider"].is_string()) continue;
        if (provider && g["provider"].get<std::string>() != *provider) continue;
        g["id"] = id;
        grants.push_back(with_expiry(std::move(g), today));
    }
    std::stable_sort(grants.begin(), grants.end(), [](const Json& a, const Json& b) {
        return a.value("created_ms", std::int64_t{0}) < b.value("created_ms", std::int64_t{0});
    });
    Json out = Json::array();
    for (auto& g : grants) {
        g.erase("created_ms");
        out.push_back(std::move(g));
    }
    return out;
}

}  // namespace

bool is_provider_key(std::string_view text) {
    if (text.empty() || text.size() > 64) return false;
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return is_ascii_lower(c) || is_ascii_digit(c) || c == '-' || c == '_'; });
}

bool is_calendar_date(std::string_view t) {
    if (t.size() != 10 || t[4] != '-' || t[7] != '-') return false;
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (!is_ascii_digit(t[i])) return false;
    auto num = [&](std::size_t at, std::size_t n) {
        int v = 0;
        for (std::size_t i = at; i < at + n; ++i) v = v * 10 + (t[i] - '0');
        return v;
    };
    int y = num(0, 4), m = num(5, 2), d = num(8, 2);
    if (y < 1 || m < 1 || m > 12 || d < 1) return false;
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= days[m - 1] + (m == 2 && leap ? 1 : 0);
}

Result<Json> checked_credit_plan(const Json& body) {
    Json credit = nullptr;
    // No balance given is no balance, never $0: an emptied field keeps the
    // plan configured without a figure, while an explicit 0 stays 0.
    if (body.contains("credit_usd") && !body["credit_usd"].is_null() &&
        !(body["credit_usd"].is_string() && body["credit_usd"].get<std::string>().empty())) {
        const Json& v = body["credit_usd"];
        if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < 0)
            return fail(ErrorKind::InvalidInput, "credit_usd must be a finite number of at least 0.");
        credit = v.get<double>();
    }
    VEXA_ASSIGN_OR_RETURN(std::string label, label_of(body, "credit_label"));
    VEXA_ASSIGN_OR_RETURN(
        std::string plan_type,
        word_of(body, "plan_type",
                {"pay-as-you-go", "prepaid", "subscription", "enterprise", "free-tier", "monthly", ""}, "pay-as-you-go",
                "plan_type must be pay-as-you-go, prepaid, subscription, enterprise, free-tier or monthly."));
    if (plan_type.empty()) plan_type = "pay-as-you-go";
    VEXA_ASSIGN_OR_RETURN(Json reset, date_of(body, "reset_date"));
    return Json{{"credit_usd", credit}, {"credit_label", label}, {"plan_type", plan_type}, {"reset_date", reset}};
}

Result<Json> checked_credit_grant(const Json& body) {
    if (!body.contains("provider") || !body["provider"].is_string() ||
        !is_provider_key(body["provider"].get<std::string>()))
        return fail(ErrorKind::InvalidInput, "provider must be a provider key.");
    const Json& amount = body.contains("amount_usd") ? body["amount_usd"] : Json(nullptr);
    if (!amount.is_number() || !std::isfinite(amount.get<double>()) || amount.get<double>() <= 0)
        return fail(ErrorKind::InvalidInput, "amount_usd must be a finite number above 0.");
    VEXA_ASSIGN_OR_RETURN(
        std::string kind,
        word_of(body, "kind", {"promotional_credit", "goodwill_credit", "prepaid_topup"}, "promotional_credit",
                "kind must be promotional_credit, goodwill_credit or prepaid_topup."));
    VEXA_ASSIGN_OR_RETURN(std::string applies_to,
                          word_of(body, "applies_to", {"api_usage", "subscription", "unknown"}, "unknown",
                                  "applies_to must be api_usage, subscription or unknown."));
    VEXA_ASSIGN_OR_RETURN(std::string label, label_of(body, "label"));
    VEXA_ASSIGN_OR_RETURN(Json granted, date_of(body, "granted_on"));
    VEXA_ASSIGN_OR_RETURN(Json expires, date_of(body, "expires_on"));
    if (granted.is_string() && expires.is_string() && expires.get<std::string>() < granted.get<std::string>())
        return fail(ErrorKind::InvalidInput, "expires_on must not be before granted_on.");
    return Json{{"provider", body["provider"]},
                {"kind", kind},
                {"amount_usd", amount.get<double>()},
                {"label", label},
                {"applies_to", applies_to},
                {"granted_on", granted},
                {"expires_on", expires}};
}

Result<Json> store_credit_plan(Database& db, AppMode mode, const std::string& provider, Json plan) {
    VEXA_TRY(db.write([&](Tx& tx) { return mode_document_put(tx, mode, kCreditPlanSpace, provider, plan.dump()); }));
    plan["provider"] = provider;
    plan["configured"] = true;
    plan["source"] = "user_configured";
    return plan;
}

Result<Json> credit_plans(Tx& tx, AppMode mode) {
    VEXA_ASSIGN_OR_RETURN(auto docs, mode_documents_list(tx, mode, kCreditPlanSpace));
    Json plans = Json::object();
    for (const auto& [provider, text] : docs) {
        Json plan = Json::parse(text, nullptr, false);
        if (plan.is_object()) plans[provider] = std::move(plan);
    }
    return plans;
}

Result<Json> credit_grants_list(Database& db, AppMode mode, const std::optional<std::string>& provider,
                                const std::string& today) {
    return db.read([&](Tx& tx) { return grants_in(tx, mode, provider, today); });
}

Result<Json> credit_grant_add(Database& db, AppMode mode, Json grant, std::int64_t now_ms, const std::string& today) {
    std::string id = new_grant_id();
    grant["created_ms"] = now_ms;
    VEXA_TRY(db.write([&](Tx& tx) { return mode_document_put(tx, mode, kCreditGrantSpace, id, grant.dump()); }));
    grant.erase("created_ms");
    grant["id"] = id;
    return with_expiry(std::move(grant), today);
}

Result<bool> credit_grant_remove(Database& db, AppMode mode, const std::string& id) {
    return db.write([&](Tx& tx) { return mode_document_delete(tx, mode, kCreditGrantSpace, id); });
}

Result<Json> credit_grant_summaries(Tx& tx, AppMode mode, const std::string& today) {
    VEXA_ASSIGN_OR_RETURN(Json grants, grants_in(tx, mode, std::nullopt, today));
    Json out = Json::object();
    for (const auto& g : grants) {
        if (g["expired"].get<bool>() || !g["amount_usd"].is_number()) continue;
        Json& s = out[g["provider"].get<std::string>()];
        if (s.is_null()) s = {{"active_count", 0}, {"active_face_value_usd", 0.0}};
        s["active_count"] = s["active_count"].get<int>() + 1;
        double sum = s["active_face_value_usd"].get<double>() + g["amount_usd"].get<double>();
        s["active_face_value_usd"] = std::round(sum * 1e6) / 1e6;
    }
    return out;
}

}  // namespace vexa::service
