// The upstream targets of request targets seen before, per configured
// upstream. Resolving a target reads the URL built from it back with
// libcurl's parser (the check that it stays under the configured base),
// which costs more than every other check of a call; callers send the same
// few paths over and over, and the answer for a target never changes while
// the service runs (the configured upstreams are read once).
//
// Only targets without a query are kept: a query may carry a caller's key
// (Google's clients send it so), and no key is held beyond its call. A
// refusal is not kept either; it is worked out again each time.
#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "proxy/proxy_input.hpp"

namespace vexa::service {

class ResolvedTargets {
public:
    // As resolve_upstream(upstream, raw_target, base_path); `provider`
    // names the upstream, which the service configures once per provider.
    Result<UpstreamTarget> resolve(std::string_view provider, const ConfiguredUpstream& upstream,
                                   std::string_view raw_target, std::string_view base_path);

private:
    // Callers may send any number of different paths: the memory stays bounded.
    static constexpr std::size_t kMaxKept = 256;
    std::mutex mu_;
    std::map<std::string, UpstreamTarget, std::less<>> kept_;  // by provider, base path and target
};

}  // namespace vexa::service
