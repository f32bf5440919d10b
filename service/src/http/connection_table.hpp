// Which connections are open, how many each peer holds, and which of them
// are only waiting (for the first bytes of a request, the rest of a head
// or body, or the peer's close), oldest first. At a cap a newcomer takes
// the place of the connection that has waited longest, so a flood of idle
// or trickling connections can push out only its own kind, never a request
// being answered, and a fresh caller always gets in.
//
// Peers are told apart by address. On loopback every caller is 127.0.0.1
// (or ::1), so there the per-peer cap is the cap that applies; a local
// program can take other 127.0.0.0/8 source addresses, which the global cap
// and the eviction order still bound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>

namespace vexa::service {

struct ConnectionCaps {
    std::size_t total = 8192;
    std::size_t per_peer = 4096;
};

class ConnectionTable {
public:
    using Id = std::uint64_t;

    explicit ConnectionTable(ConnectionCaps caps) : caps_(caps) {}

    struct Admission {
        bool admitted = false;
        std::optional<Id> evict;  // close this waiting connection first
    };
    // What a new connection from peer needs before it may be added.
    Admission admit(const std::string& peer) const;

    void add(Id id, const std::string& peer);  // starts waiting
    void remove(Id id);
    void set_waiting(Id id, bool waiting);  // waiting again moves it to the back
    std::size_t size() const { return entries_.size(); }
    std::size_t held_by(const std::string& peer) const;

private:
    struct Entry {
        std::string peer;
        bool waiting = false;
        std::list<Id>::iterator place;
    };
    std::optional<Id> oldest_waiting(const std::string* peer) const;

    ConnectionCaps caps_;
    std::unordered_map<Id, Entry> entries_;
    std::unordered_map<std::string, std::size_t> per_peer_;
    std::list<Id> waiting_;  // oldest first
};

}  // namespace vexa::service
