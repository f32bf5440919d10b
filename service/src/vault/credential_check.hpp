// The checks a credential write must pass, the same ones the credential
// manager makes before it sends anything: the service repeats them so no
// other caller stores a fragment, a pasted sentence or an endless label.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vexa::service {

inline constexpr std::size_t kMaxCredentialLabel = 48;

// The refusal text for a secret (already trimmed), or nothing when it passes.
std::optional<std::string> secret_refusal(std::string_view trimmed_secret);
std::optional<std::string> label_refusal(std::string_view trimmed_label);

}  // namespace vexa::service
