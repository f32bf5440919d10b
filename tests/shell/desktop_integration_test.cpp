// The desktop commands' reply rules over recording fakes of the services.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "shell/desktop_integration.hpp"

namespace vexa::shell {
namespace {

using nlohmann::json;

// The autostart commands act only on an exact match with this identity, and notifications carry it
// as their app name.
constexpr std::string_view kProduction = "com.vexa.monitor";

// Each lambda from services() records its call or answers from a field. The lambdas hold a pointer
// to this object, so it must outlive the services and stay in place. They read the fields at call
// time, so a test can change an answer after services() and the next command sees it.
struct FakeDesktop {
    std::vector<platform::Notification> shown;
    // While set, notify fails with this text and adds nothing to shown.
    std::optional<std::string> notify_error;
    Result<bool> enabled = false;
    std::optional<std::string> change_error;
    std::vector<std::string> changes;
    std::vector<std::string> opened;
    Result<platform::OpenerEnd> opener_end = platform::OpenerEnd{};

    DesktopServices services() {
        DesktopServices s;
        s.notify = [this](const platform::Notification& n) -> Result<void> {
            if (notify_error) return fail(ErrorKind::Other, *notify_error);
            shown.push_back(n);
            return ok();
        };
        s.autostart_enabled = [this] { return enabled; };
        // The attempt is recorded before the failure check, so changes lists tries and not
        // successes. On failure enabled keeps its old value.
        auto change = [this](bool to) -> Result<void> {
            changes.push_back(to ? "enable" : "disable");
            if (change_error) return fail(ErrorKind::Other, *change_error);
            enabled = to;
            return ok();
        };
        s.enable_autostart = [change] { return change(true); };
        s.disable_autostart = [change] { return change(false); };
        s.open_url = [this](std::string_view url) {
            // A string copy is kept because the view may not outlive the call.
            opened.emplace_back(url);
            return opener_end;
        };
        return s;
    }
};

TEST(DesktopNotification, TrimsAndRepliesWithAStatusObject) {
    FakeDesktop fake;
    const auto s = fake.services();
    // The title trims to nothing, so the command refuses before it reaches notify. Replies are
    // compared as whole strings, which works because nlohmann's default object sorts its keys:
    // detail, ok, status.
    EXPECT_EQ(
        send_native_notification(s, kProduction, " \t ", "body").dump(),
        R"({"detail":"Native desktop notification requires a non-empty title.","ok":false,"status":"invalid_payload"})");
    EXPECT_TRUE(fake.shown.empty());

    EXPECT_EQ(
        send_native_notification(s, kProduction, "  Budget  ", "   ").dump(),
        R"({"detail":"Notification posted to the OS while the app is open. This is not delivery or user-read proof.","ok":true,"status":"posted_local"})");
    ASSERT_EQ(fake.shown.size(), 1u);
    EXPECT_EQ(fake.shown[0].title, "Budget");
    EXPECT_FALSE(fake.shown[0].body) << "a blank body is dropped";
    EXPECT_EQ(fake.shown[0].app_name, kProduction);

    (void)send_native_notification(s, kProduction, "T", " 80% used ");
    // Index 1 is the second accepted notification, since the refused blank title left no entry in
    // shown.
    EXPECT_EQ(fake.shown[1].body, "80% used");

    fake.notify_error = "no server";
    EXPECT_EQ(send_native_notification(s, kProduction, "T", std::nullopt).dump(),
              R"({"detail":"Native desktop notification failed: no server","ok":false,"status":"native_error"})");
}

TEST(DesktopAutostart, OnlyTheProductionIdentityTouchesTheService) {
    FakeDesktop fake;
    const auto s = fake.services();
    const std::string refused =
        R"({"detail":"Autostart is disabled for non-production identities.","ok":false,"status":"autostart_unavailable"})";
    // A longer name with the right prefix, a different letter case and an empty string are all
    // refused, so the comparison is exact. Both the read and the change must refuse.
    for (const char* other : {"com.vexa.monitor.isolated-test", "COM.VEXA.MONITOR", ""}) {
        EXPECT_EQ(get_autostart_state(s, other).dump(), refused);
        EXPECT_EQ(set_autostart_state(s, other, true).dump(), refused);
    }
    EXPECT_TRUE(fake.changes.empty());

    EXPECT_EQ(get_autostart_state(s, kProduction).dump(), R"({"enabled":false,"ok":true})");
    // The state already reads false, so asking for false answers without calling
    // disable_autostart.
    EXPECT_EQ(set_autostart_state(s, kProduction, false).dump(), R"({"enabled":false,"ok":true})");
    EXPECT_TRUE(fake.changes.empty()) << "already as asked";
    EXPECT_EQ(set_autostart_state(s, kProduction, true).dump(), R"({"enabled":true,"ok":true})");
    EXPECT_EQ(fake.changes, std::vector<std::string>{"enable"});

    // The enable above left the state true, so asking for false is a real change and reaches the
    // failing service.
    fake.change_error = "read-only folder";
    EXPECT_EQ(set_autostart_state(s, kProduction, false).dump(),
              R"({"detail":"Autostart update failed: read-only folder","ok":false,"status":"autostart_error"})");

    // A failed read shares its status with the refused identity, so only the detail text tells the
    // two apart.
    fake.enabled = fail(ErrorKind::Os, "stat: Permission denied");
    EXPECT_EQ(
        get_autostart_state(s, kProduction).dump(),
        R"({"detail":"Autostart state could not be read: stat: Permission denied","ok":false,"status":"autostart_unavailable"})");
}

TEST(DesktopAutostart, AnUnreadableStateIsChangedAnywayAndTheAskedValueAnswered) {
    FakeDesktop fake;
    fake.enabled = fail(ErrorKind::Os, "stat: Permission denied");
    const auto s = fake.services();
    // The change itself succeeds but leaves the state unreadable.
    DesktopServices still_unreadable = s;
    // The fake's own disable would set enabled to false and make a later read succeed. This one
    // leaves the error in place, so the false in the reply can only come from the value that was
    // asked for.
    still_unreadable.disable_autostart = [&fake]() -> Result<void> {
        fake.changes.push_back("disable");
        return ok();
    };
    EXPECT_EQ(set_autostart_state(still_unreadable, kProduction, false).dump(), R"({"enabled":false,"ok":true})");
    EXPECT_EQ(fake.changes, std::vector<std::string>{"disable"}) << "disabling was not skipped on a failed read";
}

TEST(DesktopUrl, ChecksTheLinkThenOpensExactlyIt) {
    FakeDesktop fake;
    const auto s = fake.services();
    const struct {
        const char* url;
        const char* error;
    } refused[] = {
        {"HTTPS://example.com", "Only http/https URLs can be opened."},
        {"mailto:a@b.c", "Only http/https URLs can be opened."},
        {"file:///etc/passwd", "Only http/https URLs can be opened."},
        {"example.com", "Only http/https URLs can be opened."},
        {"https://example.com/a\tb", "URL contains invalid control characters."},
        {"https://example.com/a\nb", "URL contains invalid control characters."},
        {"https://example.com/a\xc2\x85"
         "b",
         "URL contains invalid control characters."},
        {"https://example.com/a\x7f", "URL contains invalid control characters."},
    };
    for (const auto& r : refused) {
        const auto answer = open_external_url(s, r.url);
        ASSERT_FALSE(answer) << r.url;
        EXPECT_EQ(answer.error().message, r.error) << r.url;
    }
    // No refused link got as far as the opener.
    EXPECT_TRUE(fake.opened.empty());

    // Outer spaces are trimmed, but the rest reaches the opener byte for byte: %20 is not decoded,
    // and | and ^ are not escaped.
    EXPECT_TRUE(open_external_url(s, "  https://example.com/q?a=1&b=%20|^  "));
    EXPECT_EQ(fake.opened, std::vector<std::string>{"https://example.com/q?a=1&b=%20|^"});
    // C3 A9 decodes to U+00E9, which lies above the control range U+0080 to U+009F.
    EXPECT_TRUE(open_external_url(s, "https://example.com/caf\xc3\xa9")) << "other non-ASCII passes";
}

TEST(DesktopUrl, TheOpenersEndBecomesTheAnswer) {
    FakeDesktop fake;
    // Only a non-zero exit, a signal or a failed start is an error. An opener still running at the
    // timeout counts as success. For a failed start the answer drops the "posix_spawnp: " prefix
    // and keeps the system's reason.
    const struct {
        Result<platform::OpenerEnd> end;
        std::optional<std::string> error;
    } cases[] = {
        {platform::OpenerEnd{platform::OpenerEndKind::Exited, 0}, std::nullopt},
        {platform::OpenerEnd{platform::OpenerEndKind::Exited, 3}, "URL opener exited with status exit code: 3"},
        {platform::OpenerEnd{platform::OpenerEndKind::Signalled, 9}, "URL opener exited with status signal: 9"},
        {platform::OpenerEnd{platform::OpenerEndKind::TimedOut, 0}, std::nullopt},
        {fail(Error{ErrorKind::Os, 2, "posix_spawnp: No such file or directory"}),
         "Failed to open URL: No such file or directory"},
    };
    for (const auto& c : cases) {
        fake.opener_end = c.end;
        const auto answer = open_external_url(fake.services(), "https://example.com");
        if (c.error) {
            ASSERT_FALSE(answer);
            EXPECT_EQ(answer.error().message, *c.error);
        } else {
            EXPECT_TRUE(answer);
        }
    }
}

// The command takes no services, so its answer cannot depend on the desktop.
TEST(DesktopClipboard, AlwaysAnswersTheFixedFailure) {
    const auto answer = read_system_clipboard_text();
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().message, "clipboard read is only implemented on macOS");
}

}  // namespace
}  // namespace vexa::shell
