#include "notifications/smtp_mail.hpp"

namespace vexa::service::notifications {

Result<void> send_mail(const SmtpServer&, const MailMessage&, std::chrono::milliseconds) {
    return fail(ErrorKind::Other, kMailUnreachable);
}

}  // namespace vexa::service::notifications
