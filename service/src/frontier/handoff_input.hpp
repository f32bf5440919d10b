// The bodies of the hand-off routes, checked field by field. Every refusal
// is a fixed text (answered 400); nothing of the body is ever echoed.
//
//   POST /ghost/ask-handoff       {"nonce": 32 hex, "target": "active", "page_id", "text"}
//                                 {"nonce": 32 hex, "target": "paste", "url": https chat URL,
//                                  "payload_sha256": 64 hex (optional)}
//   POST /frontier/handoff/claim  {"page_id", "nonce" (from the tab's URL fragment, optional),
//                                  "wait_ms" (0-10000, default 4000)}
//   POST /frontier/handoff/result {"nonce", "state": "pasted" | "failed", "detail" (a short word)}
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "frontier/handoff_requests.hpp"
#include "support/result.hpp"

namespace vexa::service {

using Json = nlohmann::json;

inline constexpr std::size_t kMaxHandoffTextBytes = 48 * 1024;
inline constexpr std::size_t kMaxHandoffBodyBytes = 64 * 1024;

Result<HandoffRegistration> read_handoff_registration(const Json& body);

struct HandoffClaimInput {
    std::string page_id;
    std::string nonce;
    std::chrono::milliseconds wait{4000};
};
Result<HandoffClaimInput> read_handoff_claim(const Json& body);

struct HandoffResultInput {
    std::string nonce;
    bool pasted = false;
    std::string detail;
};
Result<HandoffResultInput> read_handoff_result(const Json& body);

// 32 hex digits, lower-cased; empty when the text is no such nonce.
std::string handoff_nonce(std::string_view text);

// An https address on the ChatGPT, Claude or Gemini web app.
bool is_provider_chat_url(std::string_view url);

}  // namespace vexa::service
