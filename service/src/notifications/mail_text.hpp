// The text of one plain-text mail as it goes over SMTP DATA: the headers a
// mail reader expects (Date, From, To, Subject, Message-ID, MIME), a subject
// in RFC 2047 words when it is not plain ASCII, and the body as base64
// UTF-8 so no line length or 8-bit rule of a relay can break it. A line
// break in any header field would let the text add headers of its own, so
// it is refused, as is an address that is not one bare local@domain.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "notifications/smtp_mail.hpp"
#include "support/result.hpp"

namespace vexa::service::notifications {

// One bare address (no display name, brackets, spaces or controls).
bool is_mail_address(std::string_view address);

// CRLF-terminated lines. message_id_token is the unique left half of the
// Message-ID; its right half is the domain of the From address.
Result<std::string> compose_mail(std::string_view from, const MailMessage& message,
                                 std::chrono::system_clock::time_point now, std::string_view message_id_token);

}  // namespace vexa::service::notifications
