#include "frontier/page_pin.hpp"

#include "frontier/tab_registry.hpp"

namespace vexa::service {

PagePin pin_of(const TabRecord& tab, std::int64_t now_ms) {
    const TabReport& r = tab.report;
    PagePin pin;
    pin.provider = r.provider;
    pin.host = r.url_host;
    pin.conversation_id = r.conversation_id;
    pin.page_id = r.page_id;
    pin.last_report = r;
    pin.pinned_at_ms = now_ms;
    pin.last_seen_ms = tab.last_heartbeat_ms;
    return pin;
}

bool pin_matches(const PagePin& pin, const TabReport& report) {
    if (pin.conversation_id.empty()) return report.page_id == pin.page_id;
    return report.conversation_id == pin.conversation_id && report.provider == pin.provider &&
           report.url_host == pin.host;
}

std::string pin_identity_key(const PagePin& pin) {
    if (pin.conversation_id.empty()) return pin.provider + "|" + pin.host + "|page_id|" + pin.page_id;
    return pin.provider + "|" + pin.host + "|conversation|" + pin.conversation_id;
}

}  // namespace vexa::service
