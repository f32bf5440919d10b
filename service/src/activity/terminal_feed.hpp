// The terminal feed: events the service itself authors (proxied calls,
// blocks, errors), kept per app mode in memory (the newest 400) and handed
// to stream readers as they happen. Readers wait with a time-out so they can
// send heartbeats; closing the feed at the stop wakes them to end.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "clock/clock.hpp"
#include "core/app_mode.hpp"

namespace vexa::service {

struct TerminalEvent {
    std::uint64_t seq = 0;
    AppMode mode = AppMode::Live;
    nlohmann::json body;  // {id, ts, level, class, msg, meta, provenance, mode}
};

class TerminalFeed {
public:
    static constexpr std::size_t kKept = 400;

    // The clock stamps each event as it is published.
    explicit TerminalFeed(const Clock& clock) : clock_(clock) {}

    // level: INFO, WARN, ERROR, SYSTEM; cls: the event class; meta: extra
    // fields (provider, model, status, ...). Provenance kind "api_proxy" marks
    // metered proxy traffic, "service" the service's own notes.
    void publish(AppMode mode, const std::string& level, const std::string& cls, const std::string& msg,
                 nlohmann::json meta, const std::string& provenance_kind);

    // The newest `count` events of the mode, oldest first.
    std::vector<nlohmann::json> recent(AppMode mode, std::size_t count) const;

    // The events of the mode after `after_seq`; waits up to `wait_ms` when
    // there are none, and not at all once the feed is closed. Updates after_seq.
    std::vector<nlohmann::json> wait_after(AppMode mode, std::uint64_t& after_seq, int wait_ms) const;

    // At the service's stop: every waiting reader wakes at once, and none
    // waits again, so its stream ends instead of holding the stop.
    void close();
    bool closed() const;
    std::uint64_t last_seq() const;

    // Where a reader that last saw the event `last_event_id` ("evt-N", as the
    // stream's `id:` lines carry it) resumes: right after that event while the
    // feed still holds it for the mode, else at the newest event (nothing older
    // is replayed once the reader's place is gone).
    std::uint64_t resume_after(AppMode mode, const std::string& last_event_id) const;

private:
    const Clock& clock_;
    mutable std::mutex mu_;
    mutable std::condition_variable cv_;
    std::deque<TerminalEvent> events_;  // all modes, newest last
    std::uint64_t seq_ = 0;
    bool closed_ = false;
};

// One reader's event stream: the reconnect delay, then every event the
// mode publishes after `after_seq`, each with its id line so a reconnect
// names where it resumes, and a heartbeat comment whenever `heartbeat_ms`
// pass with none. It ends when the feed closes or `running` turns false
// (true), or when a write fails because the reader left (false).
bool stream_events(const TerminalFeed& feed, AppMode mode, std::uint64_t after_seq, int heartbeat_ms,
                   const Clock& clock, const std::function<bool()>& running,
                   const std::function<bool(const std::string&)>& write);

}  // namespace vexa::service
