// The mail sender against a real SMTP implementation on loopback (aiosmtpd,
// tests/service/fake_smtp.py) with certificates made for the test: STARTTLS
// required and AUTH seen only inside TLS, implicit TLS, a server without
// STARTTLS or with an untrusted certificate refused before any login, and the
// message as a mail reader decodes it. Composition and refusals of header
// injection are checked without a server.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "notifications/mail_text.hpp"
#include "notifications/smtp_mail.hpp"
#include "service/loopback_certificate.hpp"
#include "service/reporting_process.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace std::chrono_literals;
namespace nt = vexa::service::notifications;
using Json = nlohmann::json;
// The service these mails are sent for listens on a port no fake uses.
const vexa::service::outbound::OwnListener kNotOurs{"127.0.0.1", 9};

// The fake server accepts this pair, so the script and these constants have to agree. The
// wrong-password test changes only the password.
constexpr const char* kUser = "mailer";
constexpr const char* kPassword = "s3cret-pass";

// A test CA and a server certificate it signed for 127.0.0.1, plus a
// self-signed one no one trusts. Made fresh for each test, never stored.
struct Certificates {
    vexa::test::TempDir dir{"vexa-smtp"};
    // Stays false when any openssl step fails, so a test has to assert it before it uses the
    // files.
    bool made = false;

    Certificates() {
        const std::string d = dir.path();
        // -nodes writes the private keys without a passphrase, since neither the later openssl
        // steps nor the fake server could answer a prompt.
        const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes ";
        const std::string quiet = " 2>/dev/null >/dev/null";
        dir.write("server.ext", "subjectAltName=IP:127.0.0.1,DNS:localhost\n");
        // The order matters: the CA's key and certificate come first, then the server's key and
        // signing request, and last the CA signs that request. The output of each step is
        // discarded, so a failure shows only in its exit status.
        const std::vector<std::string> steps = {
            "openssl req -x509" + ec + "-days 1 -subj /CN=VexaTestCA -addext basicConstraints=critical,CA:TRUE" +
                " -addext keyUsage=critical,keyCertSign -keyout " + d + "/ca.key -out " + d + "/ca.pem" + quiet,
            "openssl req" + ec + "-subj /CN=127.0.0.1 -keyout " + d + "/server.key -out " + d + "/server.csr" + quiet,
            "openssl x509 -req -days 1 -in " + d + "/server.csr -CA " + d + "/ca.pem -CAkey " + d +
                "/ca.key -CAcreateserial -extfile " + d + "/server.ext -out " + d + "/server.pem" + quiet,
        };
        for (const auto& step : steps)
            if (std::system(step.c_str()) != 0) return;
        // This certificate is signed by its own key and not by the CA above, so trusting ca.pem
        // does not cover it.
        made = vexa::test::make_loopback_certificate(d + "/rogue.pem", d + "/rogue.key");
    }
    std::string file(const char* name) const { return dir.file(name); }
};

// The fake server process and the events it reported.
class FakeSmtp {
public:
    // cert picks a pair of files by stem: "server" gives server.pem and server.key, "rogue" the
    // self-signed pair. certs must have been made successfully before this runs.
    FakeSmtp(const char* mode, const Certificates& certs, const char* cert = "server")
        : process_({"/usr/bin/python3", VEXA_FAKE_SMTP, "--mode", mode, "--cert",
                    certs.dir.file(cert + std::string(".pem")), "--key", certs.dir.file(cert + std::string(".key"))},
                   10s) {
        // The script's ready line is the port it listens on. When it does not start in time, port
        // stays 0, which the tests check before they send.
        if (!process_.ready().empty()) port = static_cast<std::uint16_t>(std::stoi(process_.ready()));
    }

    // Every event reported so far, reading until the stream is quiet.
    const std::vector<Json>& events() {
        while (auto event = process_.next(300ms)) events_.push_back(std::move(*event));
        return events_;
    }
    // Drains the stream first and then filters all events so far, so asking for one kind does not
    // lose the others.
    std::vector<Json> of(const char* kind) {
        std::vector<Json> out;
        for (const auto& e : events())
            if (e["event"] == kind) out.push_back(e);
        return out;
    }

    std::uint16_t port = 0;

private:
    vexa::test::ReportingProcess process_;
    std::vector<Json> events_;
};

nt::SmtpServer server_at(std::uint16_t port, const char* security) {
    return nt::SmtpServer{"127.0.0.1", port, security, kUser, kPassword, "alerts@vexa.example"};
}

// Each part needs special handling on the way. The dash in the subject and the é in the body are
// not ASCII, a line that starts with a dot must be escaped in SMTP, and the bare line feeds must
// become CRLF.
const nt::MailMessage kMessage{"ops@example.com", "Spend alert — OpenAI 92 % of budget",
                               "Héllo,\n.a line starting with a dot\ncode 481516\n"};

// Its ASSERT leaves only this helper, so the calling test goes on after a fatal failure here.
// Exactly one message is required, which also catches a mail sent twice.
void expect_delivered(FakeSmtp& fake) {
    auto messages = fake.of("message");
    ASSERT_EQ(messages.size(), 1u);
    const auto& m = messages[0];
    EXPECT_EQ(m["mail_from"], "alerts@vexa.example");
    EXPECT_EQ(m["rcpt_tos"], Json::array({"ops@example.com"}));
    EXPECT_TRUE(m["authenticated"].get<bool>());
    EXPECT_TRUE(m["tls"].get<bool>());
    EXPECT_EQ(m["headers"]["From"], "alerts@vexa.example");
    EXPECT_EQ(m["headers"]["To"], "ops@example.com");
    EXPECT_EQ(m["headers"]["Subject"], kMessage.subject);
    // The part after the @ is the domain of the From address, here vexa.example.
    EXPECT_TRUE(m["headers"]["Message-ID"].get<std::string>().ends_with("@vexa.example>"));
    EXPECT_TRUE(m["headers"].contains("Date"));
    EXPECT_EQ(m["headers"]["MIME-Version"], "1.0");
    EXPECT_EQ(m["content_type"], "text/plain");
    EXPECT_EQ(m["charset"], "utf-8");
    // The line still starts with a single dot, so the escaping was added and removed again, and
    // each line feed arrived as CRLF.
    EXPECT_EQ(m["body"], "Héllo,\r\n.a line starting with a dot\r\ncode 481516\r\n");

    // This loop passes when there was no login at all, so it only rules out logins in plain text;
    // the check of m["authenticated"] above covers that one took place.
    for (const auto& auth : fake.of("auth")) EXPECT_TRUE(auth["tls"].get<bool>()) << "a login outside TLS";
    // MAIL is checked beside AUTH so that the sender's address does not travel before encryption
    // starts either.
    for (const auto& cmd : fake.of("command"))
        if (cmd["name"] == "AUTH" || cmd["name"] == "MAIL") {
            EXPECT_TRUE(cmd["tls"].get<bool>()) << cmd.dump();
        }
}

TEST(SmtpMail, StartTlsIsRequiredAndTheMessageArrivesWhole) {
    Certificates certs;
    ASSERT_TRUE(certs.made) << "openssl could not make the test certificates";
    // Makes the sender trust the test CA for this test. It has to be set before send_mail() runs,
    // or the server's certificate would be refused as untrusted.
    vexa::test::ScopedEnv ca("VEXA_TLS_CA_FILE", certs.file("ca.pem"));
    FakeSmtp fake("starttls", certs);
    ASSERT_NE(fake.port, 0) << "the fake SMTP server did not start (python3-aiosmtpd)";

    auto sent = nt::send_mail(server_at(fake.port, "starttls"), kMessage, 10s, kNotOurs);
    ASSERT_TRUE(sent) << sent.error().message;
    expect_delivered(fake);
    auto logins = fake.of("auth");
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_TRUE(logins[0]["ok"].get<bool>());
    // Seeing the command shows that the session began in plain text and was upgraded, which the
    // TLS flags on the message and the login do not tell.
    bool saw_starttls = false;
    for (const auto& cmd : fake.of("command")) saw_starttls |= cmd["name"] == "STARTTLS";
    EXPECT_TRUE(saw_starttls);
}

TEST(SmtpMail, ImplicitTlsDelivers) {
    Certificates certs;
    ASSERT_TRUE(certs.made);
    vexa::test::ScopedEnv ca("VEXA_TLS_CA_FILE", certs.file("ca.pem"));
    // The server's mode and the sender's security setting are both "tls" here: encryption starts
    // with the connection, and there is no plain greeting to upgrade from.
    FakeSmtp fake("tls", certs);
    ASSERT_NE(fake.port, 0);
    auto sent = nt::send_mail(server_at(fake.port, "tls"), kMessage, 10s, kNotOurs);
    ASSERT_TRUE(sent) << sent.error().message;
    expect_delivered(fake);
}

TEST(SmtpMail, RefusesBeforeAnyLoginWithoutTrustedTls) {
    Certificates certs;
    ASSERT_TRUE(certs.made);
    struct Case {
        const char* mode;
        const char* cert;
        const char* security;
        bool trust_ca;
        const char* message;
    };
    // One case has a server that offers no STARTTLS, two present the self-signed certificate, and
    // one presents the good certificate while VEXA_TLS_CA_FILE does not point at its CA. The last
    // repeats the rogue certificate with implicit TLS, since that takes another way into the
    // handshake.
    const Case cases[] = {
        {"plain", "server", "starttls", true, nt::kMailNoTls},
        {"starttls", "rogue", "starttls", true, nt::kMailUntrusted},
        {"starttls", "server", "starttls", false, nt::kMailUntrusted},
        {"tls", "rogue", "tls", true, nt::kMailUntrusted},
    };
    // Kept in a named string because c_str() is used inside the loop; the pointer from a temporary
    // would dangle.
    const std::string ca_file = certs.file("ca.pem");
    for (const auto& c : cases) {
        vexa::test::ScopedEnv ca("VEXA_TLS_CA_FILE", c.trust_ca ? ca_file.c_str() : nullptr);
        // A new server for each case, so the events checked below belong to this case alone.
        FakeSmtp fake(c.mode, certs, c.cert);
        ASSERT_NE(fake.port, 0);
        auto sent = nt::send_mail(server_at(fake.port, c.security), kMessage, 10s, kNotOurs);
        ASSERT_FALSE(sent) << c.mode << " " << c.cert;
        EXPECT_EQ(sent.error().message, c.message) << c.mode << " " << c.cert;
        EXPECT_TRUE(fake.of("auth").empty()) << "no login was tried";
        EXPECT_TRUE(fake.of("message").empty());
        // Looks at the raw commands as well as the auth events, so an attempt that was broken off
        // before it finished would be caught too.
        for (const auto& cmd : fake.of("command")) EXPECT_NE(cmd["name"], "AUTH") << c.mode;
    }
}

TEST(SmtpMail, AWrongPasswordIsALoginFailure) {
    Certificates certs;
    ASSERT_TRUE(certs.made);
    vexa::test::ScopedEnv ca("VEXA_TLS_CA_FILE", certs.file("ca.pem"));
    FakeSmtp fake("starttls", certs);
    ASSERT_NE(fake.port, 0);
    auto server = server_at(fake.port, "starttls");
    // Nothing else differs from the setup that delivers, so the error can only come from the login
    // and not from TLS or the connection.
    server.password = "wrong";
    auto sent = nt::send_mail(server, kMessage, 10s, kNotOurs);
    ASSERT_FALSE(sent);
    EXPECT_EQ(sent.error().message, nt::kMailLoginFailed);
    EXPECT_TRUE(fake.of("message").empty());
}

TEST(SmtpMail, ASilentServerTimesOut) {
    // Listening but never accepting: the kernel completes the connection and
    // no greeting ever comes.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    // Zeroing the address leaves the port at 0, so bind() lets the kernel choose a free one, and
    // getsockname() reads it back for the sender.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(fd, 4), 0);
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    // Nothing will ever answer, so the call ends only through its time limit; 500 ms keeps the
    // test short. The socket stays open until the call returns, since closing it earlier would
    // give a connection error and not a timeout.
    auto sent = nt::send_mail(server_at(ntohs(addr.sin_port), "starttls"), kMessage, 500ms, kNotOurs);
    ::close(fd);
    ASSERT_FALSE(sent);
    EXPECT_EQ(sent.error().message, nt::kMailTimedOut);
}

TEST(SmtpMail, RefusesBadSettingsAndHeaderInjectionWithoutConnecting) {
    // Port 1 is closed: a refusal that connected would read "could not be reached".
    struct Case {
        nt::SmtpServer server;
        nt::MailMessage message;
        const char* error;
    };
    const nt::SmtpServer good{"127.0.0.1", 1, "starttls", kUser, kPassword, "alerts@vexa.example"};
    // Returns a changed copy and leaves good as it is, so each server case is wrong in one field
    // only and its error points to that field.
    auto with = [&](auto change) {
        nt::SmtpServer s = good;
        change(s);
        return s;
    };
    // A CR LF or a lone LF in the subject, recipient or sender would start a new header line, so
    // each counts as a bad header even where the address is malformed as well. A display name, two
    // recipients in one string or a missing @ count as a bad address. Unknown security, a host
    // with a path and port 0 are faults of the server settings.
    const Case cases[] = {
        {good, {"ops@example.com", "Hi\r\nBcc: victim@example.com", "x"}, nt::kMailBadHeader},
        {good, {"ops@example.com", "Hi\nX-Injected: 1", "x"}, nt::kMailBadHeader},
        {good, {"ops@example.com\r\nBcc: v@example.com", "Hi", "x"}, nt::kMailBadHeader},
        {with([](auto& s) { s.from = "a@b.example\nBcc: v@example.com"; }),
         {"ops@example.com", "Hi", "x"},
         nt::kMailBadHeader},
        {good, {"Ops <ops@example.com>", "Hi", "x"}, nt::kMailBadAddress},
        {good, {"ops@example.com, v@example.com", "Hi", "x"}, nt::kMailBadAddress},
        {good, {"no-at-sign", "Hi", "x"}, nt::kMailBadAddress},
        {with([](auto& s) { s.security = "none"; }), kMessage, nt::kMailBadServer},
        {with([](auto& s) { s.host = "evil.example/path?x"; }), kMessage, nt::kMailBadServer},
        {with([](auto& s) { s.host = ""; }), kMessage, nt::kMailBadServer},
        {with([](auto& s) { s.port = 0; }), kMessage, nt::kMailBadServer},
    };
    for (const auto& c : cases) {
        auto sent = nt::send_mail(c.server, c.message, 2s, kNotOurs);
        ASSERT_FALSE(sent) << c.message.to << " / " << c.message.subject;
        EXPECT_EQ(sent.error().message, c.error) << c.message.to << " / " << c.message.subject;
    }
}

TEST(MailText, ComposesHeadersInEnglishUtcAndFoldsLongSubjects) {
    // A fixed UTC time, together with the fixed id passed below, makes the Date and Message-ID
    // lines exact enough to compare as text.
    const auto when = std::chrono::sys_days{std::chrono::year{2026} / 3 / 1} + 13h + 4min + 5s;
    const std::string long_subject(200, 'e');
    // The ü forces the subject to be encoded and takes two bytes, so the subject is 210 bytes,
    // which base64 turns into 280 characters. That is far more than one line may hold, so it has
    // to be folded.
    nt::MailMessage m{"ops@example.com", "Budget ü " + long_subject, "one\ntwo"};
    auto text = nt::compose_mail("alerts@vexa.example", m, when, "abc123");
    ASSERT_TRUE(text) << text.error().message;
    EXPECT_NE(text->find("Date: Sun, 01 Mar 2026 13:04:05 +0000\r\n"), std::string::npos) << *text;
    EXPECT_NE(text->find("Message-ID: <abc123@vexa.example>\r\n"), std::string::npos);
    // This prefix opens an encoded word: UTF-8 text written in base64.
    EXPECT_NE(text->find("Subject: =?UTF-8?B?"), std::string::npos);
    // end - start leaves out the CRLF, and start then jumps over its two characters. Text after
    // the last CRLF is not measured.
    for (std::size_t start = 0, end; (end = text->find("\r\n", start)) != std::string::npos; start = end + 2)
        EXPECT_LE(end - start, 78u) << "every line stays within the mail line limit";
    // Stops at each line feed and looks at the character before it. The bare one in the body
    // "one\ntwo" would be found here if it were passed through unchanged.
    for (std::size_t i = text->find('\n'); i != std::string::npos; i = text->find('\n', i + 1))
        ASSERT_EQ((*text)[i - 1], '\r') << "every line ends in CRLF";
}

}  // namespace
