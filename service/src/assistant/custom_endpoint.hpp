// The operator's own OpenAI-compatible endpoint for the assistant, one per
// app mode: a display name, base URL and model, and its key sealed by
// SecretBox (never answered; the record says only whether one is kept).
// The endpoint must be https, or http to a loopback host: a key is never
// sent in the clear across a network.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/app_mode.hpp"
#include "crypto/secret_box.hpp"
#include "outbound/own_listener.hpp"
#include "storage/database.hpp"

namespace vexa::service::assistant {

struct CustomEndpoint {
    std::string display_name;
    std::string base_url;
    std::string model;
    std::optional<SealedValue> key;
};

inline constexpr const char* kCustomDefaultLabel = "Custom (OpenAI-compatible)";

// The base without trailing slashes, or the refusal text.
Result<std::string> checked_custom_base(std::string_view url, const outbound::OwnListener& own);

Result<std::optional<CustomEndpoint>> load_custom_endpoint(Tx& tx, AppMode mode);
Result<void> save_custom_endpoint(Tx& tx, AppMode mode, const CustomEndpoint& endpoint);

// {configured, key_present, label, display_name, base_url, model, detail}.
nlohmann::json custom_endpoint_record(const std::optional<CustomEndpoint>& endpoint);

}  // namespace vexa::service::assistant
