// The prepaid plan of a provider and the one-off credits a provider granted,
// as the pages send them: each is checked whole before anything is stored,
// and the error message is the 400 detail. Plans live in the mode's
// "credit_plans" documents (one per provider, read by the runway); grants in
// its "credit_grants" documents, one per grant id.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/app_mode.hpp"
#include "storage/database.hpp"
#include "support/local_date.hpp"

namespace vexa::service {

inline constexpr const char* kCreditPlanSpace = "credit_plans";
inline constexpr const char* kCreditGrantSpace = "credit_grants";

// Lower-case letters, digits, '-' and '_', 1 to 64 characters.
bool is_provider_key(std::string_view text);
// A real calendar date written YYYY-MM-DD.
bool is_calendar_date(std::string_view text);

// {credit_usd (null when no balance was given), credit_label, plan_type, reset_date (null when unset)}.
Result<nlohmann::json> checked_credit_plan(const nlohmann::json& body);

// Stores a checked plan as the provider's, in its own transaction; answers
// the plan as the runway will read it (provider, configured, source added).
Result<nlohmann::json> store_credit_plan(Database& db, AppMode mode, const std::string& provider, nlohmann::json plan);
// provider -> stored plan object of the mode; a document that no longer
// parses as an object is left out.
Result<nlohmann::json> credit_plans(Tx& tx, AppMode mode);

// {provider, kind, amount_usd, label, applies_to, granted_on, expires_on}, dates null when unset.
Result<nlohmann::json> checked_credit_grant(const nlohmann::json& body);

// The grants of one mode (of one provider when given), oldest first, each
// with its id and whether it has expired by `today`.
Result<nlohmann::json> credit_grants_list(Database& db, AppMode mode, const std::optional<std::string>& provider,
                                          const std::string& today);
// Stores a checked grant under a new id; answers the stored grant.
Result<nlohmann::json> credit_grant_add(Database& db, AppMode mode, nlohmann::json grant, std::int64_t now_ms,
                                        const std::string& today);
// False when the mode holds no grant of that id.
Result<bool> credit_grant_remove(Database& db, AppMode mode, const std::string& id);
// provider -> {active_count, active_face_value_usd} over the unexpired grants.
Result<nlohmann::json> credit_grant_summaries(Tx& tx, AppMode mode, const std::string& today);

}  // namespace vexa::service
