/*
 * Answers a repeated target from a map shared by the calling threads under one mutex, and falls
 * back to resolve_upstream() on a miss. Targets with a "?" bypass the map in both directions.
 */
#include "proxy/resolved_targets.hpp"

namespace vexa::service {

Result<UpstreamTarget> ResolvedTargets::resolve(std::string_view provider, const ConfiguredUpstream& upstream,
                                                std::string_view raw_target, std::string_view base_path) {
    if (raw_target.find('?') != std::string_view::npos) return resolve_upstream(upstream, raw_target, base_path);
    // Each part after its length: no two different triples share a key.
    std::string key = std::to_string(provider.size()) + ":";
    // "openai" with base "/proxy/openai/v1" gives a key starting "6:openai16:/proxy/openai/v1",
    // then the raw target.
    key.append(provider).append(std::to_string(base_path.size())).append(":");
    key.append(base_path).append(raw_target);
    {
        std::lock_guard lock(mu_);
        if (auto it = kept_.find(key); it != kept_.end()) return it->second;
    }
    // Resolved without the lock; threads missing together each store an equal answer.
    auto resolved = resolve_upstream(upstream, raw_target, base_path);
    if (!resolved) return resolved;
    std::lock_guard lock(mu_);
    if (kept_.size() >= kMaxKept) kept_.clear();
    kept_.insert_or_assign(std::move(key), *resolved);
    return resolved;
}

}  // namespace vexa::service
