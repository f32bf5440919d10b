#include "notifications/mail_push_delivery.hpp"

namespace vexa::service::notifications {

namespace {

constexpr const char* kPushUnavailable = "Web Push sending is not available in this build yet.";
constexpr const char* kMailUnavailable = "Email sending is not available in this build yet.";

}  // namespace

std::optional<std::string> web_push_refusal() { return kPushUnavailable; }
std::optional<std::string> email_refusal() { return kMailUnavailable; }
bool web_push_available() { return false; }

SendOutcome send_email(const SenderSetup&, const std::string&, const AlertMessage&) {
    return SendOutcome{false, 0, kMailUnavailable, false};
}

SendOutcome send_web_push_all(Database&, const SecretBox&, AppMode, const AlertMessage&) {
    return SendOutcome{false, 0, kPushUnavailable, false};
}

Result<std::string> web_push_public_key(Tx&, const SecretBox&) { return std::string(); }

}  // namespace vexa::service::notifications
