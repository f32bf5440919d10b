#include "notifications/message.hpp"

#include <cmath>

#include "stats/row_sums.hpp"

namespace vexa::service::notifications {

using Json = nlohmann::json;

namespace {

constexpr const char* kLinkHint = "Open Vexa → Alerts for delivery truth and controls.";

std::optional<double> amount(const Json& metadata, const char* key) {
    if (!metadata.is_object() || !metadata.contains(key) || !metadata[key].is_number()) return std::nullopt;
    double v = metadata[key].get<double>();
    if (!std::isfinite(v) || v < 0) return std::nullopt;
    return std::round(v * 100) / 100;
}

}  // namespace

AlertMessage test_message(Channel channel, const ContentPrefs& content, const std::string& code, std::int64_t now_ms) {
    AlertMessage m;
    m.event_key = "test:" + std::string(channel_word(channel)) + ":" + std::to_string(now_ms);
    m.event_type = "test_warning_" + std::string(channel_word(channel));
    m.severity = "warning";
    m.title = "Vexa test: channel";
    m.body = "Test message from Vexa. Provider accepted — delivery not proven until you see this.";
    m.code = code;
    m.body += "\nYour Vexa code: " + code;
    if (content.include_link) m.body += std::string("\n") + kLinkHint;
    m.alert = alert_record(m, content, Json::object(), "", now_ms);
    m.alert["code"] = code;
    return m;
}

Json alert_record(const AlertMessage& m, const ContentPrefs& content, const Json& metadata, const std::string& scope,
                  std::int64_t now_ms) {
    Json a = {{"schema", "vexa.alert"},     {"version", 1},           {"event_key", m.event_key},
              {"event_type", m.event_type}, {"severity", m.severity}, {"mode", "live"},
              {"title", m.title},           {"message", m.body},      {"occurred_at", iso_utc_ms(now_ms)}};
    if (!content.privacy_mode && content.include_amount) {
        if (auto spend = amount(metadata, "spend_usd")) a["spend_usd"] = *spend;
        const char* ref = m.severity == "warning" ? "warning_limit_usd" : "budget_limit_usd";
        if (auto r = amount(metadata, ref)) a[m.severity == "warning" ? "threshold_usd" : "limit_usd"] = *r;
    }
    if (!content.privacy_mode && content.include_scope && !scope.empty()) a["scope"] = scope;
    if (content.include_link) a["link_hint"] = kLinkHint;
    return a;
}

std::string one_text(const AlertMessage& m) { return m.title + "\n" + m.body; }

}  // namespace vexa::service::notifications
