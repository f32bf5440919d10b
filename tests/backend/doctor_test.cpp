/*
 * Checks the JSON report that describes who owns the backend's port. The fixture-based tests feed
 * an API base, or a failure to read one, through a config built on the launch fixture, then
 * compare the report's preflight and backendPort parts. The same backend state serves launch and
 * report, which is how a backend started by a test is recognised as the app's own. The last test
 * skips processes and reports, and gives the owner classification made-up listeners.
 */
#include <gtest/gtest.h>

#include "app_state/api_base_state.hpp"
#include "backend/doctor.hpp"
#include "backend/launch_fixture.hpp"

namespace vexa::backend {
namespace {

using Json = nlohmann::json;

class Doctor : public vexa::testing::LaunchFixture {
protected:
    // Builds the report for one API base and parses it. An absent base makes the reader fail,
    // which is a different case from a base that is present but unusable.
    Json report(std::optional<std::string> api_base) {
        DoctorConfig c;
        c.read_api_base = [api_base]() -> Result<std::string> {
            if (!api_base) return fail(ErrorKind::Other, "Desktop API base is unavailable.");
            return *api_base;
        };
        c.search_roots = [this]() -> Result<SidecarSearchRoots> { return SidecarSearchRoots{bundle_, std::nullopt}; };
        // The checkout root is a folder that should not exist, so the outcome does not depend on
        // the tree the tests run from.
        c.repository_root = "/nonexistent/checkout/src/..";
        // config() in the fixture points at this same state, so a backend launched there is on
        // record when the report is made.
        c.state = &state_;
        return Json::parse(load_runtime_doctor_context(c));
    }
};

TEST_F(Doctor, WithoutAnApiBaseEverythingIsUnavailableOrUnknown) {
    auto j = report(std::nullopt);
    EXPECT_EQ(j["apiBase"], nullptr);
    EXPECT_EQ(j["apiBaseSource"], "unavailable");
    // Parsed values are compared, so spacing and key order in the expected text do not matter
    // here; the order has its own test below.
    EXPECT_EQ(j["repo"], Json::parse(R"({"path":null,"branch":null,"commit":null})"));
    EXPECT_EQ(j["preflight"], Json::parse(R"({"host":null,"port":null,"status":"unavailable",
        "headline":"Desktop API base is unavailable, so backend-owner evidence is unavailable.","nextAction":null,"owner":null})"));
    EXPECT_EQ(j["backendPort"],
              Json::parse(R"({"expectedPort":8000,"actualPort":null,"sharedWithExtension":null,"status":"unknown",
        "headline":"This desktop's backend port is unknown, so whether the browser extension reaches it is unknown.",
        "nextAction":null,"extensionPortOwner":null})"));
}

// Compares the raw text, because parsing into nlohmann::json sorts the keys and would hide a
// change of order. The expected prefix stops at the status key, leaving its value open.
TEST_F(Doctor, KeysComeInTheirFixedOrder) {
    auto text = load_runtime_doctor_context([] {
        DoctorConfig c = default_doctor_config();
        c.read_api_base = []() -> Result<std::string> { return fail(ErrorKind::Other, "x"); };
        return c;
    }());
    EXPECT_TRUE(text.starts_with(
        R"({"apiBase":null,"apiBaseSource":"unavailable","repo":{"path":null,"branch":null,"commit":null},"preflight":{"host":null,"port":null,"status")"))
        << text;
}

TEST_F(Doctor, ApiBasesThatCannotBeInspected) {
    struct Case {
        const char* api_base;
        const char* headline;
        // Held as Json so that one comparison covers both null and a real host or port.
        Json host, port;
    };
    const Case cases[] = {
        {"not a url", "Desktop API base could not be parsed for backend-owner evidence.", nullptr, nullptr},
        {"http://10.1.2.3:9000", "Backend owner evidence is limited to local loopback runtimes.", "10.1.2.3", 9000},
    };
    for (const auto& c : cases) {
        auto j = report(c.api_base);
        EXPECT_EQ(j["apiBaseSource"], "desktop_injected_api_base");
        EXPECT_EQ(j["preflight"]["status"], "unavailable");
        EXPECT_EQ(j["preflight"]["headline"], c.headline);
        EXPECT_EQ(j["preflight"]["host"], c.host);
        EXPECT_EQ(j["preflight"]["port"], c.port);
        EXPECT_EQ(j["backendPort"]["status"], "unknown");
    }
}

TEST_F(Doctor, OwnHealthyBackendIsRecognised) {
    place("vexa-backend");
    ::setenv("FAKE_SIDECAR_MODE", "healthy", 1);
    // The launch must come before the report: it stores the process in state_ and picks the port
    // that the API base is then built from.
    auto launched = launch_backend_and_wait_healthy(config());
    auto* ok = std::get_if<BackendLaunchOutcome>(&launched);
    ASSERT_NE(ok, nullptr) << std::get<BackendLaunchError>(launched).message;
    auto j = report(app_state::api_base_for_port(ok->port));
    EXPECT_EQ(j["apiBase"], "http://127.0.0.1:" + std::to_string(ok->port));
    EXPECT_EQ(j["preflight"]["status"], "packaged_app_own_backend");
    EXPECT_EQ(j["preflight"]["headline"],
              "Backend is this app's own bundled backend, launched and owned by this desktop process.");
    EXPECT_EQ(j["preflight"]["nextAction"], nullptr);
    // The owner's pid is a string in the report while the ports are numbers, and Json equality
    // tells the two apart.
    EXPECT_EQ(j["preflight"]["owner"]["pid"], std::to_string(ok->pid));
    EXPECT_EQ(j["preflight"]["owner"]["processName"], "vexa-backend");
    EXPECT_EQ(j["preflight"]["host"], "127.0.0.1");
    EXPECT_EQ(j["preflight"]["port"], ok->port);
    // The isolated identity runs on an ephemeral port while the extension posts to 8000, hence a
    // split that is not shared.
    EXPECT_EQ(j["backendPort"]["status"], "split");
    EXPECT_EQ(j["backendPort"]["actualPort"], ok->port);
    EXPECT_EQ(j["backendPort"]["sharedWithExtension"], false);
    EXPECT_EQ(j["backendPort"]["headline"], "SPLIT BACKEND: this desktop's backend is on :" + std::to_string(ok->port) +
                                                ", but the browser extension posts Zodovira telemetry to :8000 only "
                                                "\xE2\x80\x94 Zodovira ingest will NOT reach this desktop.");
    // Only the host and port of this entry are checked, since whatever holds 8000 depends on the
    // machine running the test.
    EXPECT_EQ(j["backendPort"]["extensionPortOwner"]["host"], "127.0.0.1");
    EXPECT_EQ(j["backendPort"]["extensionPortOwner"]["port"], 8000);
}

TEST_F(Doctor, AForeignListenerOnTheBackendPortIsAnUnknownListener) {
    auto port = vexa::testing::free_port();
    auto foreign = vexa::testing::listen_on(port);
    ASSERT_TRUE(foreign.valid());
    auto j = report(app_state::api_base_for_port(port));
    EXPECT_EQ(j["preflight"]["status"], "unknown_listener");
    EXPECT_EQ(j["preflight"]["nextAction"], "Verify the backend owner before trusting the runtime proof snapshot.");
    // The listening socket belongs to the test process, so its own pid is the owner. That does not
    // make it the app's backend, because no backend is recorded in state_.
    EXPECT_EQ(j["preflight"]["owner"]["pid"], std::to_string(::getpid()));
    EXPECT_EQ(j["preflight"]["port"], port);
}

TEST_F(Doctor, NobodyOnTheBackendPortIsNoListener) {
    auto j = report(app_state::api_base_for_port(vexa::testing::free_port()));
    EXPECT_EQ(j["preflight"]["status"], "no_listener");
    EXPECT_EQ(j["preflight"]["owner"], nullptr);
}

TEST(ClassifyPortOwner, DecidesByImagePathAgainstTheCheckout) {
    struct Case {
        const char* image;
        const char* status;
    };
    // The first image starts with the checkout root, both still spelled with "src/..". The second
    // lies outside the checkout but is a packaged vexa-backend, and the third is neither.
    const Case cases[] = {
        {"/home/dev/vexa/src/../backend/app.py", "current_repo_dev_backend"},
        {"/Applications/Vexa Monitor.app/Contents/MacOS/vexa-backend", "stale_packaged_backend_warning"},
        {"/usr/bin/python3", "unknown_listener"},
    };
    for (const auto& c : cases) {
        windows_runtime::ListenerProcess l{"42", "x", {}, c.image};
        EXPECT_EQ(classify_port_owner(l, "/home/dev/vexa/src/..").status, c.status) << c.image;
    }
    // A process name made only of blanks is reported as absent, not as an empty name.
    windows_runtime::ListenerProcess blank{"42", "  ", {}, "/usr/bin/x"};
    EXPECT_FALSE(classify_port_owner(blank, "/r").owner->process_name.has_value());
}

}  // namespace
}  // namespace vexa::backend
