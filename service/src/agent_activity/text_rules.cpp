/*
 * Converts times, bytes and text between the forms the rest of the program stores, shows or hands
 * to a shell, and judges or cleans free text. The functions keep no changing state; the one shared
 * object is the set of compiled patterns, built at first use and only read afterwards. Scrubbing
 * is the one operation with several passes, and their order matters because later passes must
 * recognise the marker left by earlier ones.
 */
#include "agent_activity/text_rules.hpp"

#include <sys/random.h>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <regex>

#include "support/ascii.hpp"

namespace vexa::agent_activity {

std::string iso_utc(std::int64_t ms) {
    std::time_t secs = static_cast<std::time_t>(ms / 1000);
    int frac = static_cast<int>(ms % 1000);
    // Division rounds toward zero, so times before 1970 need a borrow: -1 gives secs 0 and frac
    // -1, which becomes second -1 and 999, printed as 1969-12-31T23:59:59.999Z.
    if (frac < 0) {
        frac += 1000;
        --secs;
    }
    std::tm tm{};
    gmtime_r(&secs, &tm);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, frac);
    return buf;
}

namespace {

// Accepts exactly n ASCII digits, with no sign or space, and writes out only on success.
bool digits(std::string_view s, std::size_t at, std::size_t n, int& out) {
    if (at + n > s.size()) return false;
    int v = 0;
    for (std::size_t i = at; i < at + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
    }
    out = v;
    return true;
}

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t days_from_civil(int y, int m, int d) {
    // Years are counted from March, so a leap day falls at the end of its year and shifts no later
    // month.
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the day number of 1970-01-01 in this count: era 4, year 369 of the era and day 306
    // give 4 * 146097 + 135080 = 719468, so the result is 0.
    return static_cast<std::int64_t>(era) * 146097 + doe - 719468;
}

}  // namespace

// The zone is required, as Z or an offset; a time without one gives nothing rather than being
// taken as UTC or local.
std::optional<std::int64_t> parse_iso_ms(std::string_view s) {
    int y, mo, d, h, mi, se;
    // The length test comes before the first direct index, so s[4] to s[16] exist when they are
    // read.
    if (!digits(s, 0, 4, y) || s.size() < 19 || s[4] != '-' || !digits(s, 5, 2, mo) || s[7] != '-' ||
        !digits(s, 8, 2, d) || (s[10] != 'T' && s[10] != 't' && s[10] != ' ') || !digits(s, 11, 2, h) || s[13] != ':' ||
        !digits(s, 14, 2, mi) || s[16] != ':' || !digits(s, 17, 2, se))
        return std::nullopt;
    // Second 60 is let through for leap seconds and counts as the first second of the next minute.
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || se > 60) return std::nullopt;
    std::size_t i = 19;
    int ms = 0;
    if (i < s.size() && s[i] == '.') {
        ++i;
        int scale = 100;
        std::size_t start = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            // ".5" gives 500. In ".1239" the scale has reached 0 by the fourth digit, so the
            // result is 123, cut and not rounded.
            ms += (s[i] - '0') * scale;
            scale /= 10;
            ++i;
        }
        if (i == start) return std::nullopt;
    }
    std::int64_t offset_min = 0;
    if (i < s.size() && (s[i] == 'Z' || s[i] == 'z')) {
        ++i;
    } else if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        int oh, om;
        if (!digits(s, i + 1, 2, oh)) return std::nullopt;
        std::size_t j = i + 3;
        if (j < s.size() && s[j] == ':') ++j;
        if (!digits(s, j, 2, om)) return std::nullopt;
        offset_min = (oh * 60 + om) * (s[i] == '-' ? -1 : 1);
        i = j + 2;
    } else {
        return std::nullopt;
    }
    if (i != s.size()) return std::nullopt;
    // The offset is subtracted to reach UTC: 12:00+02:00 has offset_min 120 and becomes 10:00.
    std::int64_t secs = days_from_civil(y, mo, d) * 86400 + h * 3600 + mi * 60 + se - offset_min * 60;
    return secs * 1000 + ms;
}

std::int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string shell_quote(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one
        // added, and a new one opened: it's becomes 'it'\''s'. Empty text becomes '', still one
        // argument.
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    out += '\'';
    return out;
}

namespace {

const std::string kRedacted = "[redacted]";

struct Patterns {
    std::regex whole;  // replaced whole
    std::regex url_password;
    // Group 1 is the name with its separator and is kept; group 2 is the value.
    std::regex named_value;
    // Finds candidates only; looks_random decides which of them are replaced.
    std::regex long_run;
};

const Patterns& patterns() {
    static const Patterns p{
        std::regex("sk-(?:ant-|proj-|live-|test-)?[A-Za-z0-9_\\-]{12,}"
                   "|(?:ghp|gho|ghu|ghs|ghr)_[A-Za-z0-9]{20,}"
                   "|github_pat_[A-Za-z0-9_]{20,}"
                   "|xox[abprs]-[A-Za-z0-9\\-]{10,}"
                   "|AKIA[A-Z0-9]{16}"
                   "|AIza[A-Za-z0-9_\\-]{30,}"
                   "|(?:sk|pk|rk)_(?:live|test)_[A-Za-z0-9]{10,}"
                   "|-----BEGIN [A-Z ]*PRIVATE KEY-----[\\s\\S]*?(?:-----END [A-Z ]*PRIVATE KEY-----|$)"
                   "|[Bb][Ee][Aa][Rr][Ee][Rr]\\s+[A-Za-z0-9._~+/=\\-]{16,}"
                   "|eyJ[A-Za-z0-9_\\-]{7,}\\.[A-Za-z0-9_\\-]{10,}\\.[A-Za-z0-9_\\-]{5,}"),
        std::regex("([A-Za-z][A-Za-z0-9+.\\-]*://[^\\s:/@]+:)[^\\s@/]+@"),
        std::regex("((?:[A-Za-z0-9]+[_\\-])?(?:password|passwd|pwd|secret|token|api[_\\- ]?key|access[_\\- ]?key|"
                   "private[_\\- ]?key|client[_\\- ]?secret)[\"']?\\s*[:=]\\s*[\"']?)([^\\s\"',;]+)",
                   std::regex::icase),
        std::regex("[A-Za-z0-9+=]{24,}"),
    };
    return p;
}

// Asks for both cases, a digit and a character outside hex, so a lower-case digest or a long plain
// word stays readable.
bool looks_random(const std::string& run) {
    bool lower = false, upper = false, digit = false, non_hex = false;
    for (char c : run) {
        if (c >= 'a' && c <= 'z') lower = true;
        if (c >= 'A' && c <= 'Z') upper = true;
        if (c >= '0' && c <= '9') digit = true;
        if (!std::isxdigit(static_cast<unsigned char>(c))) non_hex = true;
    }
    return non_hex && lower && upper && digit;
}

}  // namespace

// Changes text in place and returns whether anything changed; text already scrubbed to markers
// gives false.
bool scrub_secrets(std::string& text) {
    const auto& p = patterns();
    const std::string before = text;
    text = std::regex_replace(text, p.whole, kRedacted);
    text = std::regex_replace(text, p.url_password, "$1" + kRedacted + "@");
    {
        std::string out;
        auto it = std::sregex_iterator(text.begin(), text.end(), p.named_value);
        std::size_t last = 0;
        for (; it != std::sregex_iterator(); ++it) {
            const auto& m = *it;
            out.append(text, last, static_cast<std::size_t>(m.position(0)) - last);
            out += m.str(1);
            out += m.str(2) == kRedacted || m.str(2).rfind("[redacted", 0) == 0 ? m.str(2) : kRedacted;
            last = static_cast<std::size_t>(m.position(0) + m.length(0));
        }
        out.append(text, last, std::string::npos);
        // The matches point into text, so it may be replaced only after the loop.
        text = std::move(out);
    }
    {
        std::string out;
        std::size_t last = 0;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), p.long_run); it != std::sregex_iterator(); ++it) {
            const auto& m = *it;
            out.append(text, last, static_cast<std::size_t>(m.position(0)) - last);
            out += looks_random(m.str(0)) ? kRedacted : m.str(0);
            last = static_cast<std::size_t>(m.position(0) + m.length(0));
        }
        out.append(text, last, std::string::npos);
        text = std::move(out);
    }
    return text != before;
}

std::string cut_text(std::string_view text, std::size_t max_chars) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // UTF-8 continuation bytes are not counted, and the cut falls on the first byte of a
        // character, so none is split: "aéb" cut to 2 gives "aé", three bytes.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (chars == max_chars) return std::string(text.substr(0, i));
        ++chars;
    }
    return std::string(text);
}

// The count is in random bytes, so the text is twice as long: 8 gives 16 characters.
std::string random_hex(std::size_t bytes) {
    std::string raw(bytes, '\0');
    std::size_t got = 0;
    while (got < bytes) {
        ssize_t n = ::getrandom(raw.data() + got, bytes - got, 0);
        // getrandom may return fewer bytes than asked or be interrupted, so the loop continues
        // from what it has.
        if (n > 0) got += static_cast<std::size_t>(n);
    }
    return hex_text(reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
}

std::string hex_text(const unsigned char* bytes, std::size_t count) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        out += hex[bytes[i] >> 4];
        out += hex[bytes[i] & 15];
    }
    return out;
}

bool is_meaningful_text(std::string_view text) {
    const std::string_view t = trim_ascii_whitespace(text);
    return !t.empty() && !equals_ascii_case_insensitive(t, "unknown");
}

bool is_stated_by_agent(std::string_view text) {
    if (!is_meaningful_text(text)) return false;
    const std::string_view t = trim_ascii_whitespace(text);
    // The whole trimmed text is compared, so " N/A " is not stated, while "unavailable today" is.
    for (const char* empty : {"n/a", "not applicable", "not available", "unavailable"})
        if (equals_ascii_case_insensitive(t, empty)) return false;
    return true;
}

}  // namespace vexa::agent_activity
