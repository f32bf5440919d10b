// One plain-text mail through an SMTP submission server, over libcurl.
// The connection is always encrypted before anything is said about the
// user: "starttls" upgrades the submission port and refuses a server that
// does not offer STARTTLS; "tls" speaks TLS from the first byte (smtps).
// AUTH therefore only ever happens inside TLS, and certificates are always
// verified (VEXA_TLS_CA_FILE adds one trusted CA, as for HTTPS calls).
// Nothing here logs: the password and the addresses stay out of messages.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "outbound/own_listener.hpp"
#include "support/result.hpp"

namespace vexa::service::notifications {

struct SmtpServer {
    std::string host;
    std::uint16_t port = 587;
    std::string security = "starttls";  // "starttls" | "tls"
    std::string username;               // empty: no AUTH
    std::string password;
    std::string from;  // the sender address, also the envelope sender
};

struct MailMessage {
    std::string to;  // one recipient address
    std::string subject;
    std::string text;  // UTF-8, sent as text/plain
};

inline constexpr const char* kMailBadServer = "The mail server settings are not valid.";
inline constexpr const char* kMailBadAddress = "The mail address is not valid.";
inline constexpr const char* kMailBadHeader = "The mail subject or an address contains a line break.";
inline constexpr const char* kMailNoTls = "The mail server does not offer an encrypted connection.";
inline constexpr const char* kMailUntrusted = "The mail server's certificate is not trusted.";
inline constexpr const char* kMailUnreachable = "The mail server could not be reached.";
inline constexpr const char* kMailTimedOut = "The mail server did not answer in time.";
inline constexpr const char* kMailLoginFailed = "The mail server refused the login.";
inline constexpr const char* kMailRefused = "The mail server refused the message.";

// Sends the message or fails with one of the texts above.
// A server that is the service's own listener is refused (kOwnListener).
Result<void> send_mail(const SmtpServer& server, const MailMessage& message, std::chrono::milliseconds timeout,
                       const outbound::OwnListener& own);

}  // namespace vexa::service::notifications
