/*
 * Sends one mail over SMTP with libcurl and turns a failed transfer into one of a few fixed texts.
 * send_mail checks the server settings, composes the whole mail, sets up a curl handle and runs
 * the transfer, during which curl pulls the text through on_read. Curl only borrows the upload
 * state and the recipient list, so both must outlive curl_easy_perform.
 */
#include "notifications/smtp_mail.hpp"

#include <curl/curl.h>
#include <sodium.h>

#include <algorithm>
#include <cstring>

#include "notifications/mail_text.hpp"
#include "outbound/curl_handles.hpp"
#include "outbound/tls_trust.hpp"
#include "support/ascii.hpp"

namespace vexa::service::notifications {

namespace {

constexpr std::chrono::milliseconds kConnectLimit{10000};

// The part of the mail not yet handed to curl. It is a view, so the composed text must stay alive
// and unchanged during the transfer.
struct Upload {
    std::string_view rest;
};

// Curl calls this repeatedly. With 100 bytes left and a 64-byte buffer it gives 64, then 36, then
// 0, which tells curl that the upload is over.
std::size_t on_read(char* buffer, std::size_t size, std::size_t n, void* user) {
    auto* up = static_cast<Upload*>(user);
    const std::size_t len = std::min(size * n, up->rest.size());
    std::memcpy(buffer, up->rest.data(), len);
    up->rest.remove_prefix(len);
    return len;
}

// A host name or an IPv4 address: nothing that could reshape the URL.
bool plain_host(std::string_view host) {
    // Colons and brackets fail the test below, so an IPv6 literal is refused as well.
    if (host.empty() || host.size() > 253) return false;
    for (char c : host)
        if (!is_ascii_alnum(c) && c != '-' && c != '.') return false;
    return true;
}

std::string random_token() {
    unsigned char raw[16];
    randombytes_buf(raw, sizeof raw);
    // Two hex digits for each byte plus the closing zero: 16 bytes need 33 characters.
    char hex[sizeof raw * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, raw, sizeof raw);
    return hex;
}

// Curl's code is looked at before the reply, because a refused login also leaves a reply such as
// 535 and would otherwise read as a refused message. A reply of 0 means that none arrived and ends
// as unreachable.
Unexpected failure_of(CURLcode rc, long reply) {
    if (outbound::is_untrusted(rc)) return fail(ErrorKind::Other, kMailUntrusted);
    switch (rc) {
        case CURLE_USE_SSL_FAILED: return fail(ErrorKind::Other, kMailNoTls);
        case CURLE_LOGIN_DENIED: return fail(ErrorKind::Other, kMailLoginFailed);
        case CURLE_OPERATION_TIMEDOUT: return fail(ErrorKind::TimedOut, kMailTimedOut);
        default: break;
    }
    // The server answered a command with a refusal (sender, recipient or
    // the message itself).
    if (reply >= 400) return fail(ErrorKind::Other, kMailRefused);
    return fail(ErrorKind::Other, kMailUnreachable);
}

}  // namespace

Result<void> send_mail(const SmtpServer& server, const MailMessage& message, std::chrono::milliseconds timeout,
                       const outbound::OwnListener& own) {
    const bool implicit_tls = server.security == "tls";
    if ((!implicit_tls && server.security != "starttls") || !plain_host(server.host) || server.port == 0)
        return fail(ErrorKind::InvalidInput, kMailBadServer);
    // A match here costs no connection; the guard put on the handle further down can still refuse
    // during the transfer.
    if (outbound::names_own_listener(server.host, server.port, own))
        return fail(ErrorKind::InvalidInput, outbound::kOwnListener);
    VEXA_ASSIGN_OR_RETURN(std::string text,
                          compose_mail(server.from, message, std::chrono::system_clock::now(), random_token()));

    outbound::EasyHandle easy(curl_easy_init());
    if (!easy) return fail(ErrorKind::Other, kMailUnreachable);
    CURL* c = easy.get();
    const std::string url =
        std::string(implicit_tls ? "smtps://" : "smtp://") + server.host + ":" + std::to_string(server.port);
    const std::string mail_from = "<" + server.from + ">";
    // curl_slist_append copies the string, so the temporary may go, but the list itself has to
    // last until the transfer is done.
    outbound::CurlList rcpt(curl_slist_append(nullptr, ("<" + message.to + ">").c_str()));
    Upload upload{text};

    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, implicit_tls ? "smtps" : "smtp");
    // Keeps curl from using signals for its timeouts, which would disturb a program with several
    // threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // Every byte after the greeting goes through TLS: STARTTLS is required,
    // never optional, so AUTH can only happen once the channel is encrypted.
    curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    outbound::verify_peers(c);
    outbound::ListenerGuard guard(c, own);
    if (!server.username.empty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, server.username.c_str());
        curl_easy_setopt(c, CURLOPT_PASSWORD, server.password.c_str());
    }
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, mail_from.c_str());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());
    // Makes curl send a mail with a body; without it curl would issue a plain SMTP command
    // instead.
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, &on_read);
    curl_easy_setopt(c, CURLOPT_READDATA, &upload);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(text.size()));
    // The shorter limit wins: a timeout of 30000 ms still gives connecting 10000, while one of
    // 5000 leaves it 5000.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::min(timeout, kConnectLimit).count()));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));

    const CURLcode rc = curl_easy_perform(c);
    if (rc == CURLE_OK) return ok();
    // Asked before failure_of, which sees only curl's code and the reply and could not name the
    // own listener as the cause.
    if (guard.fired()) return fail(ErrorKind::InvalidInput, outbound::kOwnListener);
    long reply = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply);
    return failure_of(rc, reply);
}

}  // namespace vexa::service::notifications
