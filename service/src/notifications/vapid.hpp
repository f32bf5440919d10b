// VAPID: the push service learns who sends (the public key) and whom to
// contact (sub), from an ES256 JWT bound to the endpoint's origin (aud) and
// valid for a bounded time (exp, at most 24 hours ahead).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "notifications/web_push.hpp"
#include "support/result.hpp"

namespace vexa::service::notifications {

// "https://host[:port]" (the port only when it is not 443), lower-cased,
// for an https endpoint, or "http://host:port" for a plain http endpoint on
// a loopback host; kBadEndpoint for anything else (other schemes, user
// information, a missing or malformed host or port).
Result<std::string> push_endpoint_origin(std::string_view endpoint);

// The signed token for this audience, expiring at expires_unix (seconds).
// subject must be a mailto: or https: address.
Result<std::string> vapid_token(const VapidKey& key, std::string_view audience, std::string_view subject,
                                std::int64_t expires_unix);

}  // namespace vexa::service::notifications
