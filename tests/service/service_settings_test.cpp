// Settings, limits and sandbox state on the running service: what is kept,
// what is refused (and then left unwritten), and which mode sees what.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include "service/service_client.hpp"

namespace vexa::test {
namespace {

// Posts settings, limits and sandbox state to a service and reads them back to see what was
// stored. Each test gets its own process from SetUp, so writes in one test cannot reach the next
// and untouched fields still hold their defaults. The usual path is a post, a check of its answer,
// then a second read through settings(), because a refusal must also leave the stored record
// unchanged. monthly_policy builds the limit documents, and validate sends a before and next pair
// to the endpoint that judges a change.
class ServiceSettings : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so the tests use the pointer
    // without checking it again.
    void SetUp() override {
        service_ = ServiceProcess::start();
        ASSERT_NE(service_, nullptr);
    }
    // The status check is an EXPECT because the fatal ASSERT macros need a function that returns
    // void. After a failed status the body is still parsed and returned.
    Json settings(const std::string& mode = "live") const {
        HttpAnswer a = service_->get("/settings", mode);
        EXPECT_EQ(a.status, 200);
        return a.json();
    }
    std::unique_ptr<ServiceProcess> service_;
};

// Builds a policy holding just a global monthly budget. Tests also take its "global" member alone
// and store it under a project name, since both scopes have the same shape.
Json monthly_policy(double limit, double warning, bool enabled = true) {
    return {{"global", {{"budget", {{"monthly", {{"enabled", enabled}, {"limit", limit}, {"warning", warning}}}}}}}};
}

// The body is serialized first because Content-Length must give its exact size in bytes. The mode
// is passed through unchecked, so that callers can send ones the service refuses.
HttpAnswer validate(const ServiceProcess& s, const std::string& mode, const Json& before, const Json& next) {
    // The shell's request, header for header.
    std::string body = Json{{"before", before}, {"next", next}}.dump();
    std::string bytes = "POST /limits/validate-provider-state HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(s.port()) +
                        "\r\nX-Vexa-Mode: " + mode + "\r\nX-Vexa-Local-Token: " + s.token() +
                        "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                        "\r\nConnection: close\r\n\r\n" + body;
    return raw_exchange(s.port(), bytes);
}

TEST_F(ServiceSettings, ValidationAcceptsSoundLimitChangesAndRefusesMalformedOnes) {
    struct Case {
        const char* name;
        Json before;
        Json next;
        bool accepted;
    };
    // The project asks for 500 a month under a global ceiling of 300. Each part is sound alone and
    // only the combination is wrong.
    Json project_above_global = monthly_policy(300, 0);
    project_above_global["projects"]["alpha"] = monthly_policy(500, 0)["global"];
    // What counts is what changed between before and next. A limit of -1 is refused when it is new
    // but passes when before already holds it, and the project conflict behaves the same way, so
    // an old flaw does not block an unrelated edit. The amounts show two further rules: a warning
    // of 150 over a limit of 100 fails, and 12.345 fails because it is 1234.5 cents.
    const Case cases[] = {
        {"first limits", Json::object(), {{"limits", {{"global", {{"limit", 5}}}}}}, true},
        {"policy with a monthly budget", Json::object(), {{"limitProfiles", monthly_policy(300, 250)}}, true},
        {"project caps",
         Json::object(),
         {{"projects", {{"alpha", {{"limit", 100}, {"rpmCap", 60}, {"unlimited", false}}}}}},
         true},
        {"negative legacy limit", Json::object(), {{"limits", {{"global", {{"limit", -5}}}}}}, false},
        {"warning above its limit", Json::object(), {{"limitProfiles", monthly_policy(100, 150)}}, false},
        {"fractions of a cent", Json::object(), {{"limitProfiles", monthly_policy(12.345, 0)}}, false},
        {"unknown dollar window",
         Json::object(),
         {{"limitProfiles", {{"global", {{"budget", {{"weekly", {{"enabled", true}, {"limit", 5}}}}}}}}}},
         false},
        {"text as an unlimited flag", Json::object(), {{"unlimitedFlags", {{"global", "yes"}}}}, false},
        {"an old flaw left untouched",
         {{"limits", {{"global", {{"limit", -1}}}}}},
         {{"limits", {{"global", {{"limit", -1}}}}}, {"unlimitedFlags", {{"global", true}}}},
         true},
        {"a project above the global ceiling", Json::object(), {{"limitProfiles", project_above_global}}, false},
        {"an old conflict beside an unrelated edit",
         {{"limitProfiles", project_above_global}},
         {{"limitProfiles", project_above_global}, {"unlimitedFlags", {{"global", false}}}},
         true},
    };
    for (const auto& c : cases) {
        HttpAnswer a = validate(*service_, "live", c.before, c.next);
        // Accepted rows must give exactly 200. Refused rows may have any other status, but must
        // carry a list of violations.
        if (c.accepted) {
            EXPECT_EQ(a.status, 200) << c.name << ": " << a.body;
        } else {
            EXPECT_NE(a.status, 200) << c.name;
            EXPECT_TRUE(a.json()["detail"]["violations"].is_array()) << c.name;
        }
    }
    // The mode is matched exactly, including its case: "Live" is refused although the rows above
    // pass as "live". "demo" is no mode either, even though it appears in the sandbox paths.
    EXPECT_EQ(validate(*service_, "Live", Json::object(), Json::object()).status, 400);
    EXPECT_EQ(validate(*service_, "demo", Json::object(), Json::object()).status, 400);
}

TEST_F(ServiceSettings, BadBodiesAreRefusedWithADetailAndWriteNothing) {
    // Taken before any bad body is sent, to be compared with the whole record at the end.
    Json before = settings();
    struct Case {
        const char* name;
        std::string body;
    };
    // The row with a number as text also holds a valid background_monitoring flag. Had the service
    // stored the good member and refused only the bad one, the final comparison would show it. The
    // oversize row carries just over 2 MiB in a single string, and its long run of x is what the
    // search for quoted input looks for.
    const Case cases[] = {
        {"not JSON", "{\"budget_limit\": 5"},
        {"an array", "[1,2]"},
        {"number as text", R"({"budget_limit": "5", "background_monitoring": true})"},
        {"negative amount", R"({"budget_limit": -1})"},
        {"flag map with text", R"({"provider_killswitches": {"openai": "true"}})"},
        {"boolean as number", R"({"kill_switch_active": 1})"},
        {"nested too deeply", std::string(200, '[') + std::string(200, ']')},
        {"oversize", "{\"ghost_handoff_prompt_template\": \"" + std::string(2 * 1024 * 1024, 'x') + "\"}"},
    };
    for (const auto& c : cases) {
        Request r;
        r.method = "POST";
        r.path = "/settings";
        r.body = c.body;
        HttpAnswer a = service_->send(r);
        EXPECT_EQ(a.status, 400) << c.name;
        Json detail = a.json()["detail"];
        // The type is tested first because reading a string out of another JSON type throws, which
        // would end the test instead of reporting the case.
        EXPECT_TRUE(detail.is_string() && !detail.get<std::string>().empty()) << c.name;
        // The detail never quotes what was sent.
        EXPECT_EQ(a.body.find("xxxx"), std::string::npos) << c.name;
    }
    // One comparison after the loop covers all the cases: a write by any of them would show as a
    // difference, though not which case made it.
    EXPECT_EQ(settings(), before);
}

TEST_F(ServiceSettings, EachModeKeepsItsOwnRecord) {
    // The two modes are given different keys, so a leak in either direction shows up as a value
    // where the other mode should still have its default.
    ASSERT_EQ(service_->post("/settings", {{"budget_limit", 42}, {"kill_switch_active", true}}, "sandbox").status, 200);
    ASSERT_EQ(service_->post("/settings", {{"ghost_handoff_prompt_template", "showcase only"}}, "showcase").status,
              200);

    Json live = settings("live");
    EXPECT_EQ(live["budget_limit"], 0);
    EXPECT_EQ(live["kill_switch_active"], false);
    EXPECT_EQ(live["ghost_handoff_prompt_template"], "");
    Json sandbox = settings("sandbox");
    EXPECT_EQ(sandbox["budget_limit"], 42);
    EXPECT_EQ(sandbox["kill_switch_active"], true);
    EXPECT_EQ(sandbox["ghost_handoff_prompt_template"], "");
    EXPECT_EQ(settings("showcase")["ghost_handoff_prompt_template"], "showcase only");
    EXPECT_EQ(settings("showcase")["budget_limit"], 0);
    EXPECT_EQ(service_->get("/settings", "demo").status, 400);

    // Sandbox scenario state lives in sandbox rows only.
    EXPECT_EQ(service_->get("/demo/sandbox/state", "live").status, 400);
    // Before anything is applied the answer is still 200, with a null state beside the sandbox's
    // settings.
    HttpAnswer empty = service_->get("/demo/sandbox/state", "sandbox");
    ASSERT_EQ(empty.status, 200);
    EXPECT_TRUE(empty.json()["state"].is_null());
    EXPECT_EQ(empty.json()["settings"]["budget_limit"], 42);

    // custom_field checks that members are returned as they were sent, since the whole document is
    // compared, both in the answer and on a later read.
    Json state = {{"preset", "showcase_baseline"}, {"spend_monthly", 99.5}, {"custom_field", "kept"}};
    HttpAnswer applied = service_->post("/demo/sandbox/state", state, "sandbox");
    ASSERT_EQ(applied.status, 200);
    EXPECT_EQ(applied.json()["state"], state);
    EXPECT_EQ(service_->get("/demo/sandbox/state", "sandbox").json()["state"], state);

    // A reset replaces the scenario state and also clears the sandbox's settings: the budget of 42
    // posted above is 0 afterwards.
    HttpAnswer reset = service_->post("/demo/sandbox/reset", {{"preset", "empty"}}, "sandbox");
    ASSERT_EQ(reset.status, 200);
    EXPECT_EQ(reset.json()["state"]["preset"], "empty");
    EXPECT_EQ(reset.json()["settings"]["budget_limit"], 0);
    EXPECT_EQ(service_->post("/demo/sandbox/reset", {{"preset", "nonsense"}}, "sandbox").status, 400);
    // Resetting the sandbox leaves the showcase record alone.
    EXPECT_EQ(settings("showcase")["ghost_handoff_prompt_template"], "showcase only");
}

TEST_F(ServiceSettings, AStaleLimitsRevisionIsAConflictThatWritesNothing) {
    Json start = settings();
    // The revision is a token of 16 characters that the client hands back unchanged. It stands for
    // the limits the client last saw.
    std::string r1 = start["limits_revision"];
    ASSERT_EQ(r1.size(), 16u);

    HttpAnswer first = service_->post(
        "/settings", {{"enforced_limits_v1", monthly_policy(300, 250)}, {"expected_limits_revision", r1}});
    ASSERT_EQ(first.status, 200) << first.body;
    std::string r2 = first.json()["limits_revision"];
    EXPECT_NE(r2, r1);
    // The legacy fields follow the policy's global monthly bucket.
    EXPECT_EQ(first.json()["budget_limit"], 300);
    EXPECT_EQ(first.json()["warning_limit"], 250);
    EXPECT_EQ(first.json()["budget_enforcement_enabled"], true);

    // Another window, still holding r1, tries a different policy.
    HttpAnswer stale = service_->post(
        "/settings", {{"enforced_limits_v1", monthly_policy(500, 100)}, {"expected_limits_revision", r1}});
    ASSERT_EQ(stale.status, 409);
    Json detail = stale.json()["detail"];
    EXPECT_TRUE(detail["message"].is_string());
    // The conflict answer carries the current record, so the losing client learns r2 from it
    // without another request.
    EXPECT_EQ(detail["current"]["limits_revision"], r2);
    EXPECT_EQ(settings()["budget_limit"], 300);
    // Also when the stale proposal equals what is stored now: its author has
    // not seen the save that moved the revision.
    HttpAnswer same = service_->post(
        "/settings", {{"enforced_limits_v1", monthly_policy(300, 250)}, {"expected_limits_revision", r1}});
    EXPECT_EQ(same.status, 409) << same.body;
    EXPECT_EQ(same.json()["detail"]["current"]["limits_revision"], r2);
    // The plain budget_limit field counts as a limit too. Writing it with a stale revision is a
    // conflict, even though 300 is already the stored value.
    EXPECT_EQ(service_->post("/settings", {{"budget_limit", 300}, {"expected_limits_revision", r1}}).status, 409);
    // The current revision saves the same policy without moving it.
    HttpAnswer fresh = service_->post(
        "/settings", {{"enforced_limits_v1", monthly_policy(300, 250)}, {"expected_limits_revision", r2}});
    ASSERT_EQ(fresh.status, 200) << fresh.body;
    // A save that changes nothing keeps the revision, so other clients holding r2 are not pushed
    // into a conflict by it.
    EXPECT_EQ(fresh.json()["limits_revision"], r2);

    // Other settings with the stale revision still save; the limits are not theirs to change.
    EXPECT_EQ(service_->post("/settings", {{"background_monitoring", true}, {"expected_limits_revision", r1}}).status,
              200);

    // A refused policy is answered with its violations and is not stored.
    HttpAnswer invalid = service_->post(
        "/settings", {{"enforced_limits_v1", monthly_policy(100, 150)}, {"expected_limits_revision", r2}});
    // The revision sent is the current one, so the refusal is about the content: 422 for an
    // unsound policy, against 409 for a stale one.
    EXPECT_EQ(invalid.status, 422);
    EXPECT_TRUE(invalid.json()["detail"]["violations"].is_array());
    // The policy is sound by itself, but its monthly limit of 100 contradicts the plain
    // budget_limit of 70 in the same request. Neither value is picked over the other; the whole
    // request is refused.
    HttpAnswer mismatch =
        service_->post("/settings", {{"enforced_limits_v1", monthly_policy(100, 50)}, {"budget_limit", 70}});
    EXPECT_EQ(mismatch.status, 422);
    // A project may not promise more than the enabled global budget allows.
    Json over = monthly_policy(300, 250);
    // The global part equals what is already stored, so the added project, with 500 against 300,
    // is the only thing to object to.
    over["projects"]["alpha"] = monthly_policy(500, 0)["global"];
    HttpAnswer above = service_->post("/settings", {{"enforced_limits_v1", over}, {"expected_limits_revision", r2}});
    EXPECT_EQ(above.status, 422);
    EXPECT_EQ(above.json()["detail"]["message"],
              "Project alpha monthly exceeds 1 active applicable limit. Nothing saved.");
    // The violation names the highest amount the project could have, which is the global limit of
    // 300.
    EXPECT_EQ(above.json()["detail"]["violations"][0]["maximum"], 300);
    // Still r2 after three refused policies, so none of them reached the store.
    EXPECT_EQ(settings()["limits_revision"], r2);
}

TEST_F(ServiceSettings, OneProviderKillSwitchMergesIntoTheOthers) {
    ASSERT_EQ(service_->post("/settings", {{"provider_killswitches", {{"openai", true}, {"anthropic", true}}}}).status,
              200);
    HttpAnswer a = service_->post("/settings", {{"provider_killswitches", {{"openai", false}, {"google", true}}}});
    ASSERT_EQ(a.status, 200);
    // anthropic was not in the second post and keeps its true, openai is overwritten with false,
    // and google is added. A post that replaced the whole map would have dropped anthropic.
    Json expected = {{"anthropic", true}, {"google", true}, {"openai", false}};
    EXPECT_EQ(a.json()["provider_killswitches"], expected);
    EXPECT_EQ(settings()["provider_killswitches"], expected);
    // background_recording merges per member the same way.
    ASSERT_EQ(service_->post("/settings", {{"background_recording", {{"frontier_enabled", false}}}}).status, 200);
    // Only frontier_enabled was posted. The other two members come from the defaults, so a partial
    // post must not drop them.
    Json recording = {{"api_enabled", true}, {"enabled", true}, {"frontier_enabled", false}};
    EXPECT_EQ(settings()["background_recording"], recording);
}

TEST_F(ServiceSettings, ApiKeysAreAnsweredMaskedOnly) {
    std::string key = "sk-test-1234567890abcdef";
    HttpAnswer a = service_->post("/settings", {{"api_keys", {{"OpenAI", key}}}});
    ASSERT_EQ(a.status, 200);
    // The name is stored in lower case, although it was posted as "OpenAI". The mask keeps the
    // first four and last four characters with three dots between them.
    EXPECT_EQ(a.json()["api_keys_masked"]["openai"], "sk-t...cdef");
    // Searches the whole answer, not just the masked field, so the key may not appear under any
    // other name either.
    EXPECT_EQ(a.body.find(key), std::string::npos);
    // Keys belong to the mode they were saved in, so the sandbox shows none.
    EXPECT_EQ(settings("sandbox")["api_keys_masked"], Json::object());
    ASSERT_EQ(service_->post("/settings", {{"api_keys", {{"openai", ""}}}}).status, 200);
    EXPECT_EQ(settings()["api_keys_masked"], Json::object());
}

TEST_F(ServiceSettings, AStoredValueThatCannotBeReadIsShownAsUnreadable) {
    // The PIN has to be set before the damage, because the last steps depend on a release being
    // refused without it.
    ASSERT_EQ(service_->post("/security/pin", {{"pin", "1234"}}).status, 200);
    // Damage from outside: the kill switch's stored text no longer parses.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(service_->db_path().c_str(), &db), SQLITE_OK);
    // The service is running and may hold a lock on the same database. With the timeout SQLite
    // retries for up to 5000 ms instead of failing at once as busy.
    sqlite3_busy_timeout(db, 5000);
    EXPECT_EQ(
        sqlite3_exec(
            db, "INSERT OR REPLACE INTO mode_documents VALUES ('live', 'settings', 'kill_switch_active', '{tru', 0)",
            nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);

    // The service was not restarted after the direct write, so this read has to reflect the stored
    // row and not a copy loaded earlier.
    Json record = settings();
    // The damaged switch is answered as null, not as its default of false, which would tell the
    // user that it is off. Its name in unreadable_settings tells the client why it is null.
    EXPECT_TRUE(record["kill_switch_active"].is_null()) << record["kill_switch_active"];
    EXPECT_EQ(record["unreadable_settings"], Json::array({"kill_switch_active"}));
    // A write of other keys leaves it as it is; releasing it needs the PIN,
    // since the proxy treats it as engaged.
    ASSERT_EQ(service_->post("/settings", {{"ghost_handoff_prompt_template", "x"}}).status, 200);
    EXPECT_EQ(settings()["unreadable_settings"], Json::array({"kill_switch_active"}));
    EXPECT_EQ(service_->post("/settings", {{"kill_switch_active", false}}).status, 403);
    // The same request with the PIN passes and writes a readable value over the damaged text,
    // which also takes the key off the unreadable list.
    HttpAnswer released = service_->post("/settings", {{"kill_switch_active", false}, {"pin", "1234"}});
    ASSERT_EQ(released.status, 200) << released.body;
    EXPECT_EQ(released.json()["kill_switch_active"], false);
    EXPECT_EQ(settings()["unreadable_settings"], Json::array());
}

}  // namespace
}  // namespace vexa::test
