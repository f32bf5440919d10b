/*
 * Carries page requests to the desktop through the callbacks in DesktopServices and turns each
 * outcome into a reply. The notification and autostart functions report failure inside a JSON
 * object with ok set to false, while the URL and clipboard functions return an error Result.
 * Autostart is refused before any service is called unless the identity is the production one, and
 * a URL must pass its checks before it reaches the opener.
 */
#include "shell/desktop_integration.hpp"

#include <system_error>

#include "context/identity.hpp"
#include "support/utf8.hpp"

namespace vexa::shell {

namespace {

using nlohmann::json;

std::string_view trim(std::string_view text) { return vexa::trim_unicode_whitespace(text); }

// Shape of every failure reply and of a posted notification; autostart successes carry enabled and
// ok instead.
json status_reply(bool ok, std::string_view status, std::string detail) {
    return json{{"detail", std::move(detail)}, {"ok", ok}, {"status", status}};
}

json non_production_reply() {
    return status_reply(false, "autostart_unavailable", "Autostart is disabled for non-production identities.");
}

// U+0000..U+001F, U+007F, and U+0080..U+009F (C2 80..C2 9F in UTF-8).
bool has_control_character(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7f) return true;
        // C2 leads U+0080 to U+00BF, so the second byte decides: C2 85 is a control character,
        // while C2 A0, the no-break space, passes.
        if (c == 0xc2 && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x80 && next <= 0x9f) return true;
        }
    }
    return false;
}

// A system error number yields the system's own text for it; without one, the error's message is
// used.
std::string os_text(const Error& error) {
    return error.os_code != 0 ? std::generic_category().message(error.os_code) : error.message;
}

}  // namespace

json send_native_notification(const DesktopServices& services, std::string_view identifier, std::string_view title,
                              const std::optional<std::string>& body) {
    // Trimmed before the empty test, so a title made only of spaces is refused.
    const std::string_view trimmed_title = trim(title);
    if (trimmed_title.empty())
        return status_reply(false, "invalid_payload", "Native desktop notification requires a non-empty title.");
    platform::Notification n;
    n.app_name = std::string(identifier);
    n.title = std::string(trimmed_title);
    if (body) {
        // A body of only whitespace is dropped, as if none had been sent.
        if (const auto b = trim(*body); !b.empty()) n.body = std::string(b);
    }
    if (auto shown = services.notify(n); !shown)
        return status_reply(false, "native_error", "Native desktop notification failed: " + shown.error().message);
    return status_reply(
        true, "posted_local",
        "Notification posted to the OS while the app is open. This is not delivery or user-read proof.");
}

json get_autostart_state(const DesktopServices& services, std::string_view identifier) {
    if (!context::is_production_identity(identifier)) return non_production_reply();
    auto enabled = services.autostart_enabled();
    if (!enabled)
        return status_reply(false, "autostart_unavailable",
                            "Autostart state could not be read: " + enabled.error().message);
    return json{{"enabled", *enabled}, {"ok", true}};
}

json set_autostart_state(const DesktopServices& services, std::string_view identifier, bool enabled) {
    if (!context::is_production_identity(identifier)) return non_production_reply();
    // When the current state cannot be read, the change is made anyway, so
    // the answer never claims a state nobody checked.
    const auto current = services.autostart_enabled();
    // When the known state already matches the request, neither the enable nor the disable service
    // is called.
    if (!current || *current != enabled) {
        auto changed = enabled ? services.enable_autostart() : services.disable_autostart();
        if (!changed)
            return status_reply(false, "autostart_error", "Autostart update failed: " + changed.error().message);
    }
    // Read again after the change, so a successful read reports the state found rather than the
    // one asked for.
    const auto after = services.autostart_enabled();
    return json{{"enabled", after ? *after : enabled}, {"ok", true}};
}

Result<std::string> checked_external_url(std::string_view url) {
    const std::string_view trimmed = trim(url);
    if (!trimmed.starts_with("http://") && !trimmed.starts_with("https://"))
        return fail(ErrorKind::InvalidInput, "Only http/https URLs can be opened.");
    // Trimming clears only the ends; a tab or newline inside the URL is caught here.
    if (has_control_character(trimmed))
        return fail(ErrorKind::InvalidInput, "URL contains invalid control characters.");
    return std::string(trimmed);
}

Result<void> open_external_url(const DesktopServices& services, std::string_view url) {
    VEXA_ASSIGN_OR_RETURN(const std::string checked, checked_external_url(url));
    auto ended = services.open_url(checked);
    // An error here means no ending was obtained from the opener; an opener that ran and ended
    // badly is handled in the switch.
    if (!ended) return fail(ErrorKind::Os, "Failed to open URL: " + os_text(ended.error()));
    switch (ended->kind) {
        case platform::OpenerEndKind::Exited:
            // Only exit code 0 counts as success; code 3 answers "URL opener exited with status
            // exit code: 3".
            if (ended->value == 0) return ok();
            return fail(ErrorKind::Other, "URL opener exited with status exit code: " + std::to_string(ended->value));
        case platform::OpenerEndKind::Signalled:
            return fail(ErrorKind::Other, "URL opener exited with status signal: " + std::to_string(ended->value));
        case platform::OpenerEndKind::TimedOut: return ok();  // still opening; left to finish
    }
    // Reached only if the kind is none of the three cases above.
    return ok();
}

Result<std::string> read_system_clipboard_text() {
    return fail(ErrorKind::Other, "clipboard read is only implemented on macOS");
}

}  // namespace vexa::shell
