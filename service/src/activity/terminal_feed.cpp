/*
 * Builds each event as JSON, numbers it and keeps it in one deque shared by the modes, guarded by
 * mu_ together with seq_ and closed_. publish and close change that state and then signal cv_, on
 * which wait_after sleeps. stream_events serves one reader: it loops over wait_after, which moves
 * the reader's after_seq forward, and writes each batch as server-sent events. resume_after turns
 * an event id back into the number such a stream starts from.
 */
#include "activity/terminal_feed.hpp"

#include "stats/row_sums.hpp"

namespace vexa::service {

using Json = nlohmann::json;

void TerminalFeed::publish(AppMode mode, const std::string& level, const std::string& cls, const std::string& msg,
                           Json meta, const std::string& provenance_kind) {
    // The keys below need an object, so a meta of another type is dropped here.
    if (!meta.is_object()) meta = Json::object();
    meta["terminal_class"] = cls;
    Json provenance = {{"kind", provenance_kind},
                       {"origin", "vexa_backend"},
                       {"backend_authored", true},
                       {"monitored_traffic", provenance_kind == "api_proxy" && mode == AppMode::Live},
                       {"mode", app_mode_word(mode)}};
    meta["provenance"] = provenance;
    {
        std::lock_guard lock(mu_);
        TerminalEvent e;
        // Numbered under the same lock as the push, so the deque stays in seq order.
        e.seq = ++seq_;
        e.mode = mode;
        e.body = {{"id", "evt-" + std::to_string(e.seq)},
                  {"ts", iso_utc_ms(clock_.wall_ms())},
                  {"level", level},
                  {"class", cls},
                  {"msg", msg},
                  {"meta", std::move(meta)},
                  {"provenance", std::move(provenance)},
                  {"mode", app_mode_word(mode)}};
        events_.push_back(std::move(e));
        // Keep the newest kKept of each mode; the oldest event overall is the
        // one to drop when its mode holds too many.
        std::size_t of_mode = 0;
        for (const auto& ev : events_) of_mode += ev.mode == mode;
        // Each publish adds one event, so erasing one is enough to return to the limit.
        if (of_mode > kKept) {
            for (auto it = events_.begin(); it != events_.end(); ++it) {
                if (it->mode == mode) {
                    events_.erase(it);
                    break;
                }
            }
        }
    }
    cv_.notify_all();
}

std::vector<Json> TerminalFeed::recent(AppMode mode, std::size_t count) const {
    std::lock_guard lock(mu_);
    std::vector<Json> out;
    // Walks from the newest back so that count cuts off the oldest; the return flips the order.
    for (auto it = events_.rbegin(); it != events_.rend() && out.size() < count; ++it)
        if (it->mode == mode) out.push_back(it->body);
    return {out.rbegin(), out.rend()};
}

std::vector<Json> TerminalFeed::wait_after(AppMode mode, std::uint64_t& after_seq, int wait_ms) const {
    std::unique_lock lock(mu_);
    // seq_ counts all modes, so another mode's event also ends the wait, and the result can then
    // be empty before wait_ms is over.
    cv_.wait_for(lock, std::chrono::milliseconds(wait_ms), [&] { return seq_ > after_seq || closed_; });
    std::vector<Json> out;
    for (const auto& e : events_)
        if (e.seq > after_seq && e.mode == mode) out.push_back(e.body);
    // Set under the lock that covered the scan, so no event can slip in between and be missed.
    after_seq = seq_;
    return out;
}

void TerminalFeed::close() {
    {
        std::lock_guard lock(mu_);
        closed_ = true;
    }
    cv_.notify_all();
}

bool TerminalFeed::closed() const {
    std::lock_guard lock(mu_);
    return closed_;
}

std::uint64_t TerminalFeed::last_seq() const {
    std::lock_guard lock(mu_);
    return seq_;
}

std::uint64_t TerminalFeed::resume_after(AppMode mode, const std::string& last_event_id) const {
    std::lock_guard lock(mu_);
    for (const auto& e : events_)
        if (e.mode == mode && e.body.value("id", "") == last_event_id) return e.seq;
    return seq_;
}

bool stream_events(const TerminalFeed& feed, AppMode mode, std::uint64_t after_seq, int heartbeat_ms,
                   const Clock& clock, const std::function<bool()>& running,
                   const std::function<bool(const std::string&)>& write) {
    if (!write("retry: 3000\n: connected\n\n")) return false;
    while (running() && !feed.closed()) {
        auto events = feed.wait_after(mode, after_seq, heartbeat_ms);
        // Events that came in before the close are still written; the loop ends on its next check.
        if (events.empty() && feed.closed()) break;
        std::string out;
        // dump escapes line breaks, which keeps each event on one data line, and the replace
        // handler substitutes invalid UTF-8 where the default would throw.
        for (const auto& e : events)
            out += "id: " + e.value("id", "") + "\ndata: " + e.dump(-1, ' ', false, Json::error_handler_t::replace) +
                   "\n\n";
        if (events.empty()) out = ": heartbeat " + iso_utc_ms(clock.wall_ms()) + "\n\n";
        if (!write(out)) return false;
    }
    return true;
}

}  // namespace vexa::service
