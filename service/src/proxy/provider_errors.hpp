// Refusals in the shape each provider's own clients expect, so SDKs raise
// their usual error with Vexa's message in it.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace vexa::service {

enum class RefusalKind { BadRequest, Blocked, LimitReached, Unauthenticated, Unavailable, BadGateway, TooLarge };

int refusal_status(RefusalKind kind);
nlohmann::json provider_error_body(const std::string& provider, RefusalKind kind, const std::string& message);

}  // namespace vexa::service
