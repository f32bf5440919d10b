#include "notifications/mail_text.hpp"

#include <ctime>

#include "crypto/base64.hpp"
#include "support/ascii.hpp"
#include "support/utf8.hpp"

namespace vexa::service::notifications {

namespace {

constexpr std::size_t kBase64LineChars = 76;
// 39 bytes are 52 base64 characters: with "Subject: " and the word's
// delimiters a line stays under 78 characters.
constexpr std::size_t kEncodedWordBytes = 39;

bool has_line_break(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

bool plain_ascii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e) return false;
    return true;
}

// Encoded words of whole UTF-8 characters, folded one per line.
std::string encoded_subject(std::string_view subject) {
    std::string out;
    while (!subject.empty()) {
        std::size_t take = utf8_whole_length(subject.substr(0, kEncodedWordBytes));
        if (take == 0) take = std::min(subject.size(), kEncodedWordBytes);
        if (!out.empty()) out += "\r\n ";
        out += "=?UTF-8?B?" + base64_encode(subject.substr(0, take)) + "?=";
        subject.remove_prefix(take);
    }
    return out;
}

std::string crlf_lines(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 32);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out += "\r\n";
        } else if (text[i] == '\n') {
            out += "\r\n";
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// RFC 5322 date in UTC, with English names whatever the locale.
std::string mail_date(std::chrono::system_clock::time_point now) {
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d +0000", kDays[tm.tm_wday], tm.tm_mday,
                  kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

}  // namespace

bool is_mail_address(std::string_view address) {
    const auto at = address.rfind('@');
    if (at == std::string_view::npos || at == 0 || at + 1 == address.size() || address.size() > 254) return false;
    for (char c : address) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7f || c == '<' || c == '>' || c == ',' || c == ';' || c == '"' || c == '(' ||
            c == ')' || c == '\\')
            return false;
    }
    for (char c : address.substr(at + 1))
        if (!is_ascii_alnum(c) && c != '-' && c != '.' && c != '[' && c != ']' && c != ':') return false;
    return true;
}

Result<std::string> compose_mail(std::string_view from, const MailMessage& message,
                                 std::chrono::system_clock::time_point now, std::string_view message_id_token) {
    if (has_line_break(from) || has_line_break(message.to) || has_line_break(message.subject))
        return fail(ErrorKind::InvalidInput, kMailBadHeader);
    if (!is_mail_address(from) || !is_mail_address(message.to)) return fail(ErrorKind::InvalidInput, kMailBadAddress);

    std::string out;
    out += "Date: " + mail_date(now) + "\r\n";
    out += "From: " + std::string(from) + "\r\n";
    out += "To: " + message.to + "\r\n";
    out += "Subject: " + (plain_ascii(message.subject) ? message.subject : encoded_subject(message.subject)) + "\r\n";
    out +=
        "Message-ID: <" + std::string(message_id_token) + "@" + std::string(from.substr(from.rfind('@') + 1)) + ">\r\n";
    out += "MIME-Version: 1.0\r\n";
    out += "Content-Type: text/plain; charset=UTF-8\r\n";
    out += "Content-Transfer-Encoding: base64\r\n";
    out += "\r\n";
    const std::string body = base64_encode(crlf_lines(message.text));
    for (std::size_t i = 0; i < body.size(); i += kBase64LineChars) out += body.substr(i, kBase64LineChars) + "\r\n";
    return out;
}

}  // namespace vexa::service::notifications
