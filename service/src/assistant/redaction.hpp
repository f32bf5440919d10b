// Upstream failure texts on their way to an answer. A provider's error may
// quote what it was sent (an Authorization header, a key in a URL), so every
// text from a peer passes through redact_secrets before it is answered or
// stored, with the keys of the call named so they are removed even in a
// shape no pattern knows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vexa::service::assistant {

// Replaces the named secrets, "Bearer <token>", Google OAuth access tokens,
// "sk-..." and "AIza..." keys and key= query values; trims; bounds the
// length (an upstream page of HTML is not an error text).
std::string redact_secrets(std::string_view text, const std::vector<std::string>& known_secrets = {});

// The readable part of an upstream error body: the JSON error's message
// (error.message, error, message, detail), else the text itself; redacted.
std::string upstream_error_text(std::string_view body, const std::vector<std::string>& known_secrets = {});

}  // namespace vexa::service::assistant
