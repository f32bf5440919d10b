/*
 * Keeps the count of connections per peer and a queue of the waiting ones. admit() only decides
 * and names a victim; removing it and adding the newcomer are separate calls. There is no lock
 * inside, so calls from several threads need one outside.
 */
#include "http/connection_table.hpp"

namespace vexa::service {

ConnectionTable::Admission ConnectionTable::admit(const std::string& peer) const {
    // The peer's cap comes first, so a peer at its cap can displace only its own connections.
    if (held_by(peer) >= caps_.per_peer) {
        auto victim = oldest_waiting(&peer);
        return {victim.has_value(), victim};
    }
    if (entries_.size() >= caps_.total) {
        auto victim = oldest_waiting(nullptr);
        return {victim.has_value(), victim};
    }
    return {true, std::nullopt};
}

void ConnectionTable::add(Id id, const std::string& peer) {
    auto [it, added] = entries_.try_emplace(id);
    if (!added) return;
    it->second.peer = peer;
    ++per_peer_[peer];
    set_waiting(id, true);
}

void ConnectionTable::remove(Id id) {
    auto it = entries_.find(id);
    if (it == entries_.end()) return;
    if (it->second.waiting) waiting_.erase(it->second.place);
    auto p = per_peer_.find(it->second.peer);
    // Dropping a count at zero keeps the map from growing with each address ever seen.
    if (p != per_peer_.end() && --p->second == 0) per_peer_.erase(p);
    entries_.erase(it);
}

void ConnectionTable::set_waiting(Id id, bool waiting) {
    auto it = entries_.find(id);
    if (it == entries_.end()) return;
    Entry& e = it->second;
    // place is valid only while waiting is true.
    if (e.waiting) waiting_.erase(e.place);
    e.waiting = waiting;
    if (waiting) e.place = waiting_.insert(waiting_.end(), id);
}

std::size_t ConnectionTable::held_by(const std::string& peer) const {
    auto it = per_peer_.find(peer);
    return it == per_peer_.end() ? 0 : it->second;
}

std::optional<ConnectionTable::Id> ConnectionTable::oldest_waiting(const std::string* peer) const {
    for (Id id : waiting_)
        if (!peer || entries_.at(id).peer == *peer) return id;
    return std::nullopt;
}

}  // namespace vexa::service
