// The framework's pure logic: accelerator texts, bridge message and envelope
// formats, URL splitting, the autostart file and the URL opener's child.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/accelerator.hpp"
#include "platform/autostart.hpp"
#include "platform/bridge_protocol.hpp"
#include "platform/engine_environment.hpp"
#include "platform/save_path.hpp"
#include "platform/url.hpp"
#include "platform/url_opener.hpp"
#include "support/atomic_file.hpp"
#include "support/temp_dir.hpp"
#include "support/turkish_locale.hpp"

namespace {

using nlohmann::json;

// Feeds the platform library fixed inputs, mostly from tables of cases, and compares results and
// error texts exactly, so a changed message or escape shows up as a failure. The autostart and URL
// opener tests reach outside the process: they work in a temporary folder from this helper, change
// environment variables and remove both at the end. The opener tests run a small shell script that
// writes down what it was given, and the test then reads that file back.
std::string temp_dir() { return vexa::test::make_temp_folder("platform-unit"); }

TEST(Accelerator, ParsesTheTextsShortcutTablesUse) {
    struct Case {
        const char* text;
        std::uint8_t modifiers;
        const char* key;
    };
    // Modifiers are read without regard to case or to spaces around the plus sign, and CmdOrCtrl
    // counts as Control. Keys come out in one spelling: letters in lower case, so "M" gives "m",
    // and PageDown as "Page_Down". A key without modifiers, such as Escape, is accepted.
    const Case cases[] = {
        {"Ctrl+Shift+M", platform::kModControl | platform::kModShift, "m"},
        {"Alt+Shift+V", platform::kModAlt | platform::kModShift, "v"},
        {"CmdOrCtrl+F5", platform::kModControl, "F5"},
        {"super+space", platform::kModSuper, "space"},
        {"Control + Alt + Delete", platform::kModControl | platform::kModAlt, "Delete"},
        {"Shift+1", platform::kModShift, "1"},
        {"Ctrl+PageDown", platform::kModControl, "Page_Down"},
        {"Escape", 0, "Escape"},
    };
    for (const auto& c : cases) {
        const auto parsed = platform::parse_accelerator(c.text);
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_EQ(parsed->modifiers, c.modifiers) << c.text;
        EXPECT_EQ(parsed->key, c.key) << c.text;
        // The text is kept as typed, spaces included, so a caller can report a shortcut in the
        // words it was registered with.
        EXPECT_EQ(parsed->text, c.text);
    }
}

// GTK sets the process locale; key names are ASCII and read alike under any.
TEST(Accelerator, ReadsKeyNamesAlikeUnderATurkishLocale) {
    vexa::test::ScopedTurkishLocale turkish;
    const auto accelerator = platform::parse_accelerator("CTRL+SHIFT+I");
    ASSERT_TRUE(accelerator) << accelerator.error().message;
    EXPECT_EQ(accelerator->key, "i");
    EXPECT_EQ(accelerator->modifiers, platform::kModControl | platform::kModShift);
    const auto url = platform::parse_url("HTTP://LOCALHOST:8080/I");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme, "http");
    EXPECT_EQ(url->host, "localhost");
}

TEST(Accelerator, RefusesMalformedTextsNamingThem) {
    // In order: nothing at all, no key after the plus, modifiers alone, an unknown modifier, the
    // same modifier twice, a function key out of range, an unknown key name, and an empty part
    // before the plus.
    for (const char* text : {"", "Ctrl+", "Ctrl+Shift", "Hyper+K", "Ctrl+Ctrl+K", "Ctrl+F25", "Ctrl+Foo", "+K"}) {
        const auto parsed = platform::parse_accelerator(text);
        ASSERT_FALSE(parsed) << text;
        EXPECT_EQ(parsed.error().message, std::string("invalid accelerator: ") + text);
    }
}

TEST(BridgeProtocol, DecodesCommandMessages) {
    const auto full = platform::decode_bridge_message(R"({"cmd":"save","args":{"b":2,"a":[1]}})");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->command, "save");
    // Compared as parsed JSON because the order of keys in the argument text is not part of the
    // promise.
    EXPECT_EQ(json::parse(full->args_json), json::parse(R"({"a":[1],"b":2})"));
    // Missing and null arguments both become an empty object, so a handler can parse the text and
    // look up names without a special case.
    for (const char* text : {R"({"cmd":"x"})", R"({"cmd":"x","args":null})"}) {
        const auto bare = platform::decode_bridge_message(text);
        ASSERT_TRUE(bare) << text;
        EXPECT_EQ(bare->args_json, "{}");
    }
}

TEST(BridgeProtocol, RefusesMalformedMessagesWithFixedTexts) {
    struct Case {
        const char* text;
        const char* error;
    };
    // The cases also fix the order of the checks: valid JSON, then an object, then a command name,
    // then the arguments. An empty name or a number counts as no name.
    const Case cases[] = {
        {"", "bridge message is not valid JSON"},
        {"{\"cmd\":", "bridge message is not valid JSON"},
        {"[]", "bridge message is not a JSON object"},
        {"\"cmd\"", "bridge message is not a JSON object"},
        {"{}", "bridge message has no command name"},
        {R"({"cmd":""})", "bridge message has no command name"},
        {R"({"cmd":7})", "bridge message has no command name"},
        {R"({"cmd":"x","args":[1]})", "command arguments must be a JSON object"},
        {R"({"cmd":"x","args":"a"})", "command arguments must be a JSON object"},
    };
    for (const auto& c : cases) {
        const auto decoded = platform::decode_bridge_message(c.text);
        ASSERT_FALSE(decoded) << c.text;
        EXPECT_EQ(decoded.error().message, c.error) << c.text;
    }
}

TEST(BridgeProtocol, EnvelopesCarryTheValueOrThePlainError) {
    // The key z stays ahead of a. A round trip through nlohmann's default json type would sort
    // them, so this shows that the handler's text keeps its order.
    EXPECT_EQ(platform::encode_ok_envelope(R"({"z":1,"a":2})"), R"({"ok":true,"value":{"z":1,"a":2}})");
    EXPECT_EQ(platform::encode_ok_envelope("null"), R"({"ok":true,"value":null})");
    EXPECT_EQ(platform::encode_error_envelope("Bad \"thing\"\n"), R"({"ok":false,"error":"Bad \"thing\"\n"})");
    // A value that does not parse turns into an error envelope, so the page still gets well-formed
    // JSON and can reject the call.
    EXPECT_EQ(json::parse(platform::encode_ok_envelope("{broken")),
              (json{{"ok", false}, {"error", "command returned a value that is not valid JSON"}}));
    // Invalid UTF-8 in an error text never breaks the envelope.
    EXPECT_TRUE(json::accept(platform::encode_error_envelope("bad \xff byte")));
}

TEST(BridgeProtocol, EventScriptsQuoteTheEventName) {
    // The guard before && makes the script do nothing on a page without the bridge. The name is
    // escaped as a string literal, while the payload is pasted in as JSON and reaches dispatch as
    // an object.
    EXPECT_EQ(platform::event_dispatch_script("a\"b", "{\"n\":1}"),
              R"(window.__NATIVE_BRIDGE__&&window.__NATIVE_BRIDGE__.__dispatch("a\"b",{"n":1});)");
}

TEST(BridgeProtocol, TheShimCarriesTheLabelAndGrantsAsLiterals) {
    const std::vector<std::string> granted = {"plugin:window|set_size"};
    // The label holds both kinds of quote. It lands in a double-quoted literal, so the double
    // quote gains a backslash and the single one stays as it is.
    const std::string shim = platform::bridge_shim_script("we'ird\"label", granted, "bridge");
    EXPECT_NE(shim.find(R"(var label = "we'ird\"label";)"), std::string::npos);
    EXPECT_NE(shim.find(R"(new Set(["plugin:window|set_size"]))"), std::string::npos);
    // None of the three inputs contains this character, so one found here comes from the template.
    // The shim's own text must therefore do without it too, even in a comment.
    EXPECT_EQ(shim.find('@'), std::string::npos) << "a placeholder was left in the shim";
}

TEST(Url, SplitsSchemeHostPortAndPath) {
    struct Case {
        const char* text;
        const char* scheme;
        const char* host;
        int port;  // -1: none
        const char* path;
        const char* origin;
    };
    // Scheme and host come out in lower case, and the path stops before the query, so "/a/b?q#f"
    // gives "/a/b". The origin drops a default port: 443 is still reported as the port of the
    // https case, yet its origin has none, while 8080 stays. User and password are left out of the
    // host, and IPv6 brackets are kept. URLs without a host have the origin "null", blob URLs
    // included.
    const Case cases[] = {
        {"HTTPS://Example.COM:443/a/b?q#f", "https", "example.com", 443, "/a/b", "https://example.com"},
        {"http://127.0.0.1:8080/x", "http", "127.0.0.1", 8080, "/x", "http://127.0.0.1:8080"},
        {"vexa-app://localhost/index.html", "vexa-app", "localhost", -1, "/index.html", "vexa-app://localhost"},
        {"about:blank", "about", "", -1, "blank", "null"},
        {"blob:vexa-app://localhost/1234", "blob", "", -1, "vexa-app://localhost/1234", "null"},
        {"mailto:someone@example.com", "mailto", "", -1, "someone@example.com", "null"},
        {"file:///etc/passwd", "file", "", -1, "/etc/passwd", "null"},
        {"http://user:pw@host.test/", "http", "host.test", -1, "/", "http://host.test"},
        {"http://[::1]:9/", "http", "[::1]", 9, "/", "http://[::1]:9"},
    };
    for (const auto& c : cases) {
        const auto url = platform::parse_url(c.text);
        ASSERT_TRUE(url) << c.text;
        EXPECT_EQ(url->scheme, c.scheme) << c.text;
        EXPECT_EQ(url->host, c.host) << c.text;
        EXPECT_EQ(url->port ? int(*url->port) : -1, c.port) << c.text;
        EXPECT_EQ(url->path, c.path) << c.text;
        EXPECT_EQ(platform::origin_of(*url), c.origin) << c.text;
    }
    // Refused for being empty, having no scheme, a scheme that starts with a digit, a port above
    // 65535, and a port with a letter in it.
    for (const char* bad : {"", "no scheme", "1http://x", "http://host:99999/", "http://host:8x/"})
        EXPECT_FALSE(platform::parse_url(bad)) << bad;
}

TEST(Autostart, ExecQuotingFollowsTheDesktopEntryRules) {
    struct Case {
        const char* argument;
        const char* exec;
    };
    // Two layers of escaping add up. Inside quotes a special character gets a backslash, and that
    // backslash is doubled again for the file's string format: a quote or dollar sign ends up
    // behind two backslashes, and a single backslash becomes four. A percent sign is doubled
    // without needing quotes, since it starts a field code in Exec. An empty argument becomes a
    // pair of quotes, or it would vanish from the line.
    const Case cases[] = {
        {"/usr/bin/app", "/usr/bin/app"}, {"/opt/My App/app", "\"/opt/My App/app\""}, {"100%", "100%%"},
        {"a\"b$c", "\"a\\\\\"b\\\\$c\""}, {"back\\slash", "\"back\\\\\\\\slash\""},   {"", "\"\""},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::desktop_exec_quote(c.argument), c.exec) << c.argument;
}

TEST(Autostart, TheFileIsWrittenAndRemoved) {
    const std::string dir = temp_dir();
    ::setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    // The space in the program path forces quoting in the Exec line checked below, while the plain
    // argument stays bare.
    const platform::Autostart autostart({"org.example.app", "Example", "/opt/Example App/example", {"--hidden"}});
    const std::string path = dir + "/config/autostart/org.example.app.desktop";
    EXPECT_EQ(*platform::autostart_file_path("org.example.app"), path);

    // A file that does not exist is a normal "off", not an error. The config folder is not there
    // yet either, so enable has to create it.
    EXPECT_EQ(*autostart.is_enabled(), false);
    ASSERT_TRUE(autostart.enable());
    EXPECT_EQ(*autostart.is_enabled(), true);
    EXPECT_EQ(*vexa::read_file(path),
              "[Desktop Entry]\nType=Application\nVersion=1.0\nName=Example\n"
              "Exec=\"/opt/Example App/example\" --hidden\nTerminal=false\nX-GNOME-Autostart-enabled=true\n");
    // The file is written under a temporary name first; after success that name must be gone, or
    // the autostart folder would collect leftovers.
    EXPECT_FALSE(std::filesystem::exists(vexa::atomic_temp_path(path)));
    ASSERT_TRUE(autostart.enable());  // again: replaced, still one file

    ASSERT_TRUE(autostart.disable());
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(*autostart.is_enabled(), false);
    EXPECT_TRUE(autostart.disable());  // absent is fine

    // In the desktop entry format Hidden=true means the entry counts as deleted, so the state
    // can't be told from the file's presence alone.
    ASSERT_TRUE(vexa::write_file_atomic(path, "[Desktop Entry]\nHidden=true\n", 0644));
    EXPECT_EQ(*autostart.is_enabled(), false);
    ::unsetenv("XDG_CONFIG_HOME");
    std::filesystem::remove_all(dir);
}

TEST(Autostart, RefusesIdentifiersThatAreNotFileNames) {
    // The identifier becomes part of a file name, so "../evil" would lead out of the autostart
    // folder and ".hidden" would make a hidden file.
    for (const char* id : {"", "../evil", "a/b", ".hidden"}) EXPECT_FALSE(platform::autostart_file_path(id)) << id;
}

class UrlOpener : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = temp_dir();
        script_ = dir_ + "/opener";
        // Writes the argument count and the first argument to "seen" before anything else, then
        // exits with 3, kills itself, sleeps or succeeds depending on the URL. The stream is a
        // temporary, so the file is closed when the statement ends; a script still open for
        // writing may not be runnable.
        std::ofstream(script_) << "#!/bin/sh\n"
                                  "printf '%s|%s' \"$#\" \"$1\" > \"$(dirname \"$0\")/seen\"\n"
                                  "case \"$1\" in\n"
                                  "  *fail*) exit 3 ;;\n"
                                  "  *crash*) kill -9 $$ ;;\n"
                                  "  *hang*) sleep 30 ;;\n"
                                  "esac\n"
                                  "exit 0\n";
        ::chmod(script_.c_str(), 0700);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    // Meant for use after an opener has run: the result is dereferenced without a check, and the
    // script is what creates the file.
    std::string seen() { return *vexa::read_file(dir_ + "/seen"); }
    std::string dir_, script_;
};

TEST_F(UrlOpener, PassesTheUrlAsOneLiteralArgument) {
    // Full of characters a shell would act on: an ampersand, a pipe, a command substitution,
    // quotes and a space. If a shell saw the text, it would be split or expanded, and the recorded
    // "1|" plus the unchanged URL would not match.
    const std::string url = "https://example.com/a?x=1&y=%41|b^c;$(id)` 'q\"";
    const auto end = platform::open_url(url, {script_, std::chrono::milliseconds(5000)});
    ASSERT_TRUE(end) << end.error().message;
    EXPECT_EQ(end->kind, platform::OpenerEndKind::Exited);
    EXPECT_EQ(end->value, 0);
    EXPECT_EQ(seen(), "1|" + url);
}

// What the framework set for its own web engine stays out of the programs it
// opens for the user; a value the user's environment held is passed on.
TEST_F(UrlOpener, TheUsersProgramDoesNotInheritTheEngineVariables) {
    ::unsetenv("VEXA_TEST_ENGINE_ONLY");
    ::unsetenv("VEXA_TEST_LISTED");
    ::setenv("VEXA_TEST_USER_HELD", "0", 1);
    ::setenv("VEXA_TEST_USER_LISTED", "disable", 1);
    // The first two names are unset and the last two already hold a user's value. The calls fill
    // in the unset ones and leave the others alone, so "always" does not replace the user's
    // "disable".
    platform::set_engine_variable("VEXA_TEST_ENGINE_ONLY");
    platform::set_engine_variable("VEXA_TEST_LISTED", "disable");
    platform::set_engine_variable("VEXA_TEST_USER_HELD");
    platform::set_engine_variable("VEXA_TEST_USER_LISTED", "always");
    EXPECT_STREQ(std::getenv("VEXA_TEST_ENGINE_ONLY"), platform::kEngineVariableValue) << "the engine reads it here";
    // A variable set with a value of its own carries the marker after a colon, which lets it be
    // told apart from the same value set by a user.
    EXPECT_EQ(std::string(std::getenv("VEXA_TEST_LISTED")), std::string("disable:") + platform::kEngineVariableValue);
    EXPECT_STREQ(std::getenv("VEXA_TEST_USER_HELD"), "0");
    EXPECT_STREQ(std::getenv("VEXA_TEST_USER_LISTED"), "disable");
    const std::string env_script = dir_ + "/env-opener";
    std::ofstream(env_script)
        << "#!/bin/sh\n"
           "printf '%s|%s|%s|%s' \"${VEXA_TEST_ENGINE_ONLY-unset}\" \"${VEXA_TEST_LISTED-unset}\" "
           "\"${VEXA_TEST_USER_HELD-unset}\" \"${VEXA_TEST_USER_LISTED-unset}\" "
           "> \"$(dirname \"$0\")/seen\"\n";
    ::chmod(env_script.c_str(), 0700);
    const auto end = platform::open_url("https://example.com/", {env_script, std::chrono::milliseconds(5000)});
    ASSERT_TRUE(end) << end.error().message;
    // The shell form ${NAME-unset} gives its fallback just for a variable that is absent, so an
    // empty one would show as an empty field. The two engine values are gone from the child and
    // the user's two are passed on.
    EXPECT_EQ(seen(), "unset|unset|0|disable");
    // The environment belongs to the whole process, so the names are cleared for the tests that
    // run after this one.
    for (const char* name :
         {"VEXA_TEST_ENGINE_ONLY", "VEXA_TEST_LISTED", "VEXA_TEST_USER_HELD", "VEXA_TEST_USER_LISTED"})
        ::unsetenv(name);
}

TEST_F(UrlOpener, ReportsExitCodesSignalsTimeOutsAndMissingPrograms) {
    const auto failed = platform::open_url("https://fail.test/", {script_, std::chrono::milliseconds(5000)});
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->kind, platform::OpenerEndKind::Exited);
    // A non-zero exit is still a successful call: the result describes how the program ended, and
    // the caller has to look at kind and value.
    EXPECT_EQ(failed->value, 3);

    const auto crashed = platform::open_url("https://crash.test/", {script_, std::chrono::milliseconds(5000)});
    ASSERT_TRUE(crashed);
    EXPECT_EQ(crashed->kind, platform::OpenerEndKind::Signalled);
    // The script sends itself signal 9, and value then holds the signal number instead of an exit
    // code.
    EXPECT_EQ(crashed->value, 9);

    // The script would sleep for 30 seconds, so the limit of 200 milliseconds is what ends the
    // wait.
    const auto hung = platform::open_url("https://hang.test/", {script_, std::chrono::milliseconds(200)});
    ASSERT_TRUE(hung);
    EXPECT_EQ(hung->kind, platform::OpenerEndKind::TimedOut);

    // Here no program could be started, so there is no end to report and the call itself fails,
    // naming the system function in its message.
    const auto missing = platform::open_url("https://x.test/", {dir_ + "/absent", std::chrono::milliseconds(200)});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, vexa::ErrorKind::Os);
    EXPECT_NE(missing.error().message.find("posix_spawnp"), std::string::npos);
}

}  // namespace

namespace {

TEST(SavePath, KeepsOnlyAPlainFileName) {
    // The part after the last slash or backslash is kept, so Windows paths are cut as well.
    // Leading dots, control characters and trailing dots or spaces are dropped, while a space
    // inside the name stays. When nothing is left, as with "  . ", the fallback name is used.
    const struct {
        const char* suggested;
        const char* name;
    } cases[] = {
        {"vexa-billing-api-last7.csv", "vexa-billing-api-last7.csv"},
        {"../../etc/passwd", "passwd"},
        {"C:\\Users\\x\\report.csv", "report.csv"},
        {"..hidden", "hidden"},
        {"  . ", "download"},
        {"", "download"},
        {"tab\tand\nline.csv", "tabandline.csv"},
        {"trailing. ", "trailing"},
        {"Billing Report.pdf", "Billing Report.pdf"},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::safe_file_name(c.suggested, "download"), c.name) << c.suggested;
    // Long names are cut to 200 characters, which leaves room under the usual limit of 255 bytes
    // for a number to be added.
    EXPECT_EQ(platform::safe_file_name(std::string(300, 'a'), "x").size(), 200u);
}

TEST(SavePath, NumbersANameThatIsTaken) {
    // Numbers are tried upwards and go before the extension: report.csv and report (1).csv are
    // taken, so the result is report (2).csv. A name without an extension gets the number at its
    // end.
    std::set<std::string> taken = {"/d/report.csv", "/d/report (1).csv", "/d/notes"};
    auto is_taken = [&](const std::string& p) { return taken.count(p) > 0; };
    EXPECT_EQ(platform::free_file_path("/d", "report.csv", is_taken), "/d/report (2).csv");
    EXPECT_EQ(platform::free_file_path("/d", "fresh.csv", is_taken), "/d/fresh.csv");
    EXPECT_EQ(platform::free_file_path("/d", "notes", is_taken), "/d/notes (1)");
    // When no candidate is free the search gives up and returns an empty string, so a caller must
    // check for that before it writes.
    EXPECT_EQ(platform::free_file_path("/d", "x", [](const std::string&) { return true; }), "");
}

}  // namespace
