// The provider credential stores on the running service: one store per app
// mode, the secrets sealed and never answered, the settings' api_keys kept
// in the same store, the key the capture proxy sends upstream, and the
// Master-PIN-confirmed reveal.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "service/proxy_fixture.hpp"
#include "support/kept_store.hpp"

namespace vexa::test {
namespace {

// Both keys begin with sk-v, so only their last four characters tell their masked forms apart:
// d2b4 for this one, 61ce for the other. The leak checks search for the whole strings.
constexpr const char* kSecretA = "sk-vault-alpha-7c1e93d2b4";
constexpr const char* kSecretB = "sk-vault-bravo-5f08aa61ce";

// Answers fetched through send() are added to seen_, while calls made straight on service_ are
// not. A test that searches seen_ for secrets has to append those bodies itself.
class ServiceVault : public ProxyFixture {
protected:
    // Builds the request by hand so that each call can choose its mode header. A null body sends
    // none, which is how the GET and DELETE calls are made; Json::object() is not null and goes
    // out as {}.
    HttpAnswer send(const std::string& method, const std::string& path, const Json& body,
                    const std::string& mode = "live") {
        Request r;
        r.method = method;
        r.path = path;
        if (!body.is_null()) r.body = body.dump();
        r.headers = {{"X-Vexa-Mode", mode}};
        HttpAnswer a = service_->send(r);
        seen_ += a.body;
        return a;
    }
    // extra is merged last, so it can add fields such as label or auth_type and would replace
    // provider or api_key if it named them. Passing {} gives a null Json, which has no items and
    // adds nothing. The status check is not fatal, so after a refusal the parsed answer is still
    // returned.
    Json create(const std::string& provider, const std::string& secret, const Json& extra = Json::object(),
                const std::string& mode = "live") {
        Json body = {{"provider", provider}, {"api_key", secret}};
        for (const auto& [k, v] : extra.items()) body[k] = v;
        HttpAnswer a = send("POST", "/vault/credentials", body, mode);
        EXPECT_EQ(a.status, 200) << a.body;
        return a.json();
    }
    // In the answer, providers maps each provider key to its list of credentials and store names
    // the mode that was read.
    Json store(const std::string& mode = "live") {
        HttpAnswer a = send("GET", "/vault/credentials", nullptr, mode);
        EXPECT_EQ(a.status, 200) << a.body;
        return a.json();
    }
    // The credential of a provider with this label in the answer.
    static Json by_label(const Json& answer, const std::string& provider, const std::string& label) {
        // The provider must be present in the answer: operator[] on a const Json does not insert a
        // missing key and must not be used to look one up.
        for (const Json& c : answer["providers"][provider])
            if (c["label"] == label) return c;
        // Null marks a label that was not found, so a caller can assert on it before reading
        // fields.
        return nullptr;
    }
    // The key the fake provider received for a call Vexa itself authorises.
    std::string key_sent_upstream(const HttpHeaders& extra = {}) {
        // The request carries no key and no mode header beyond what the caller passes in extra, so
        // the key seen upstream has to come from the service's own stores.
        Request r;
        r.method = "POST";
        r.path = "/proxy/openai/v1/chat/completions";
        r.body = chat(false).dump();
        for (const auto& [k, v] : extra) r.headers.emplace_back(k, v);
        HttpAnswer a = service_->send(r);
        // A refusal is returned as text, such as "refused 401", so tests can compare it the way
        // they compare a key. It has to come before last_headers(), which could still describe an
        // earlier call.
        if (a.status != 200) return "refused " + std::to_string(a.status);
        std::string auth = fake_.last_headers()["authorization"];
        // "Bearer " is seven characters long, hence substr(7). A header in another form is
        // returned whole, so a failed comparison shows it.
        return auth.rfind("Bearer ", 0) == 0 ? auth.substr(7) : auth;
    }
    std::string seen_;  // every answer body, to look for secrets in
};

// Writes a kept store into a data folder: the SQL text its build's store
// dumped as vexa.db, and the secret key file it sealed its secrets with.
void load_kept_store(const std::string& name, const std::string& dir) {
    // A fatal failure inside the loader returns from here before the key file is copied. It leaves
    // only this function, so the caller must wrap its own call in ASSERT_NO_FATAL_FAILURE too.
    ASSERT_NO_FATAL_FAILURE(load_kept_store_sql(name, dir + "/vexa.db"));
    const std::string kept = std::string(VEXA_SOURCE_DIR) + "/tests/service/kept_stores/" + name;
    namespace fs = std::filesystem;
    // copy_file without options throws when the target exists, so the caller has to remove the old
    // key file first.
    fs::copy_file(kept + ".secrets.key", dir + "/vexa-secrets.key");
    // Sets the mode to owner read and write exactly (0600), whatever mode the kept file has in the
    // source tree.
    fs::permissions(dir + "/vexa-secrets.key", fs::perms::owner_read | fs::perms::owner_write);
}

// The two live credentials go through create, rename, change of default, disable and delete in one
// sequence, and each step relies on the state left by the one before.
TEST_F(ServiceVault, CredentialsAreKeptPerModeWithOneDefault) {
    Json first = create("OpenAI", kSecretA, {{"auth_type", "api_key"}});
    EXPECT_EQ(first["store"], "live");
    Json a = first["credential"];
    // No label was sent. The first credential of a provider is named Default and becomes the
    // default; the next is named Key 2 and does not take that over.
    EXPECT_EQ(a["label"], "Default");
    // The name was sent as OpenAI and is kept in lower case, so the next create, sent as openai,
    // joins the same list.
    EXPECT_EQ(a["provider"], "openai");
    EXPECT_EQ(a["is_default"], true);
    EXPECT_EQ(a["enabled"], true);
    // The mask joins the first and last four characters with three dots: sk-vault-alpha-7c1e93d2b4
    // becomes sk-v...d2b4.
    EXPECT_EQ(a["masked"], "sk-v...d2b4");
    Json second = create("openai", kSecretB, {{"auth_type", "admin_key"}})["credential"];
    EXPECT_EQ(second["label"], "Key 2");
    EXPECT_EQ(second["is_default"], false);
    EXPECT_EQ(second["auth_type"], "admin_key");
    ASSERT_EQ(store()["providers"]["openai"].size(), 2u);

    // Another mode's store holds none of them and cannot reach them.
    EXPECT_EQ(store("sandbox")["providers"], Json::object());
    EXPECT_EQ(store("sandbox")["store"], "sandbox");
    const std::string path = "/vault/credentials/" + a["id"].get<std::string>();
    // The answer is the same 404 that a deleted id gets below, so it does not tell that the id
    // exists in another mode.
    EXPECT_EQ(send("PATCH", path, {{"label", "Mine"}}, "sandbox").status, 404);
    EXPECT_EQ(send("DELETE", path, nullptr, "showcase").status, 404);
    // A write to the showcase store succeeds while the live count stays at 2, so the stores are
    // separate for writes as well as reads.
    create("openai", "sk-demo-key-000111", {{"label", "Demo key"}}, "showcase");
    EXPECT_EQ(store()["providers"]["openai"].size(), 2u);

    // Rename, make the second default (which enables it), disable it: the default stays.
    Json renamed = send("PATCH", path, {{"label", "  Work  "}}, "live").json();
    // The spaces around Work are trimmed before it is stored. The id survives the rename, so path
    // stays usable.
    EXPECT_EQ(by_label(renamed, "openai", "Work")["id"], a["id"]);
    const std::string second_path = "/vault/credentials/" + second["id"].get<std::string>();
    Json moved = send("PATCH", second_path, {{"make_default", true}}).json();
    // Setting the default on one credential clears it on the other, which keeps a single default
    // per provider.
    EXPECT_EQ(by_label(moved, "openai", "Work")["is_default"], false);
    EXPECT_EQ(by_label(moved, "openai", "Key 2")["is_default"], true);
    Json disabled = send("PATCH", second_path, {{"enabled", false}}).json();
    EXPECT_EQ(by_label(disabled, "openai", "Key 2")["is_default"], true);
    EXPECT_EQ(by_label(disabled, "openai", "Key 2")["enabled"], false);
    // No active credential while the default is disabled.
    EXPECT_FALSE(get_json("/settings")["api_keys_masked"].contains("openai"));

    // Removing the default hands it to the oldest enabled credential.
    Json removed = send("DELETE", second_path, nullptr).json();
    ASSERT_EQ(removed["providers"]["openai"].size(), 1u);
    // Work lost the default to Key 2 earlier but stayed enabled, so it is the one that gets it
    // back.
    EXPECT_EQ(removed["providers"]["openai"][0]["is_default"], true);
    EXPECT_EQ(send("DELETE", second_path, nullptr).status, 404);
}

TEST_F(ServiceVault, WritesThatFailTheChecksStoreNothing) {
    struct Case {
        Json body;
        const char* detail;
    };
    // The first key has only four characters between its outer spaces and is answered as
    // incomplete, not as containing spaces. A line break counts as a space, so a key cannot carry
    // a second header line such as "X: y" into a request. The label of 49 characters is one over
    // the limit of 48.
    const Case cases[] = {
        {{{"provider", "openai"}, {"api_key", " sk-1 "}}, "Paste the full credential."},
        {{{"provider", "openai"}, {"api_key", "sk-12 3456"}}, "Credentials cannot contain spaces."},
        {{{"provider", "openai"}, {"api_key", "sk-1234\r\nX: y"}}, "Credentials cannot contain spaces."},
        {{{"provider", "openai"}, {"api_key", kSecretA}, {"label", std::string(49, 'x')}},
         "Label is too long (48 max)."},
        {{{"provider", "openai"}, {"api_key", kSecretA}, {"auth_type", "oauth"}},
         "auth_type must be api_key or admin_key."},
        {{{"provider", "../etc"}, {"api_key", kSecretA}}, "provider must be a provider key."},
        {{{"api_key", kSecretA}}, "provider must be text."},
    };
    for (const auto& c : cases) {
        HttpAnswer a = send("POST", "/vault/credentials", c.body);
        EXPECT_EQ(a.status, 400) << c.body.dump();
        EXPECT_EQ(a.json()["detail"], c.detail) << c.body.dump();
    }
    Json made = create("openai", kSecretA)["credential"];
    const std::string path = "/vault/credentials/" + made["id"].get<std::string>();
    EXPECT_EQ(send("PATCH", path, {{"api_key", "short"}}).status, 400);
    EXPECT_EQ(send("PATCH", path, {{"label", ""}}).status, 400);
    // A patch that names no field is refused instead of passing as a change of nothing, and on the
    // next line the text "no" is not converted to a boolean.
    EXPECT_EQ(send("PATCH", path, Json::object()).status, 400);
    EXPECT_EQ(send("PATCH", path, {{"enabled", "no"}}).status, 400);
    // The refused posts came before the one valid create, so a count of 1 shows that none of them
    // was stored under openai. The unchanged mask shows that the refused patches left the secret
    // alone.
    EXPECT_EQ(store()["providers"]["openai"].size(), 1u);
    EXPECT_EQ(store()["providers"]["openai"][0]["masked"], made["masked"]);
}

// Sends the two keys in by each way a secret is written here: create, replacement by PATCH, a
// settings key and a project override. Then it searches answers, log and files for their plain
// text.
TEST_F(ServiceVault, TheSecretIsInNoAnswerLogOrDatabaseFile) {
    Json made = create("anthropic", kSecretA)["credential"];
    send("PATCH", "/vault/credentials/" + made["id"].get<std::string>(), {{"api_key", kSecretB}});
    create("openai", kSecretA, {{"auth_type", "admin_key"}});
    ASSERT_EQ(service_
                  ->post("/settings", {{"api_keys", {{"google", kSecretA}}},
                                       {"project_api_keys", {{"beta", {{"openai", kSecretB}}}}}})
                  .status,
              200);
    // get_json() does not go through send(), so its answers are appended by hand.
    seen_ += get_json("/settings").dump() + get_json("/background/status").dump() + store().dump();
    for (const char* secret : {kSecretA, kSecretB}) {
        EXPECT_EQ(seen_.find(secret), std::string::npos);
        EXPECT_EQ(service_->log_text().find(secret), std::string::npos);
        // Reads each regular file directly in the data folder, not just vexa.db. The service is
        // still running, so plain text sitting in a write-ahead log that has not reached the
        // database yet would be found too.
        for (const auto& entry : std::filesystem::directory_iterator(service_->dir())) {
            if (!entry.is_regular_file()) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream bytes;
            bytes << in.rdbuf();
            EXPECT_EQ(bytes.str().find(secret), std::string::npos) << entry.path();
        }
    }
}

TEST_F(ServiceVault, SettingsKeysAndCredentialsAgree) {
    HttpAnswer saved = service_->post("/settings", {{"api_keys", {{"OpenAI", kSecretA}}}});
    ASSERT_EQ(saved.status, 200) << saved.body;
    // A settings key arrives without a label and is stored as Default. The null check that follows
    // stops the test before it reads fields of a credential that is not there.
    Json def = by_label(store(), "openai", "Default");
    ASSERT_FALSE(def.is_null());
    EXPECT_EQ(def["auth_type"], "api_key");
    EXPECT_EQ(def["is_default"], true);
    EXPECT_EQ(saved.json()["api_keys_masked"]["openai"], def["masked"]);

    // A second write replaces the default's secret; it stays one credential.
    ASSERT_EQ(service_->post("/settings", {{"api_keys", {{"openai", kSecretB}}}}).status, 200);
    ASSERT_EQ(store()["providers"]["openai"].size(), 1u);
    // The count alone does not show which secret survived; the key that arrives upstream does.
    EXPECT_EQ(key_sent_upstream(), kSecretB);

    // A credential made default in the store is the settings' key.
    Json other = create("openai", "sk-vault-charlie-99aa77", {{"make_default", true}})["credential"];
    EXPECT_EQ(get_json("/settings")["api_keys_masked"]["openai"], other["masked"]);
    // Removing through the settings removes that default; the oldest enabled takes over.
    ASSERT_EQ(service_->post("/settings", {{"api_keys", {{"openai", ""}}}}).status, 200);
    // The charlie key was the default and is the one that went, which leaves the credential first
    // made through the settings, now holding kSecretB.
    Json left = store();
    ASSERT_EQ(left["providers"]["openai"].size(), 1u);
    EXPECT_EQ(left["providers"]["openai"][0]["label"], "Default");
    EXPECT_EQ(get_json("/settings")["api_keys_masked"]["openai"], left["providers"]["openai"][0]["masked"]);
    // The settings refuse what the store refuses.
    EXPECT_EQ(service_->post("/settings", {{"api_keys", {{"openai", "sk 123456"}}}}).status, 400);
}

TEST_F(ServiceVault, TheProxySendsTheOverrideElseTheEnabledDefault) {
    EXPECT_EQ(key_sent_upstream(), "refused 401");
    // Admin keys never go upstream.
    create("openai", "sk-admin-only-123456", {{"auth_type", "admin_key"}});
    // The admin key is the only openai credential at this point, so the 401 shows that the proxy
    // looks at the auth type and does not take whatever is there.
    EXPECT_EQ(key_sent_upstream(), "refused 401");

    Json a = create("openai", kSecretA)["credential"];
    Json b = create("openai", kSecretB, {{"make_default", true}})["credential"];
    EXPECT_EQ(key_sent_upstream(), kSecretB);
    // The default disabled: the oldest enabled api key.
    send("PATCH", "/vault/credentials/" + b["id"].get<std::string>(), {{"enabled", false}});
    // Disabling b did not move the default to a; the proxy passes over the disabled default and
    // picks another enabled api key for the call.
    EXPECT_EQ(key_sent_upstream(), kSecretA);
    send("PATCH", "/vault/credentials/" + a["id"].get<std::string>(), {{"enabled", false}});
    // Only the admin key is still enabled, and it does not count.
    EXPECT_EQ(key_sent_upstream(), "refused 401");
    send("PATCH", "/vault/credentials/" + b["id"].get<std::string>(), {{"enabled", true}});
    // The change holds for the very next call, without a restart of the service.
    EXPECT_EQ(key_sent_upstream(), kSecretB);

    // A project's override wins for that project only.
    set_settings({{"project_api_keys", {{"beta", {{"openai", "sk-project-beta-4455"}}}}}});
    EXPECT_EQ(key_sent_upstream({{"X-Vexa-Project", "beta"}}), "sk-project-beta-4455");
    // gamma has no override of its own, so its call falls back to the live default.
    EXPECT_EQ(key_sent_upstream({{"X-Vexa-Project", "gamma"}}), kSecretB);
    // Demo stores never reach the live proxy.
    send("PATCH", "/vault/credentials/" + b["id"].get<std::string>(), {{"enabled", false}});
    // Both live api keys are disabled by now, so if the proxy looked across modes, this sandbox
    // key would be the one it found.
    create("openai", "sk-demo-sandbox-8899", {}, "sandbox");
    EXPECT_EQ(key_sent_upstream(), "refused 401");
}

// Both stores hold an openai key before the reset, so a reset that reached too far would show in
// the live count.
TEST_F(ServiceVault, SandboxResetClearsItsStoreOnly) {
    create("openai", kSecretA, {}, "sandbox");
    create("openai", kSecretB);
    ASSERT_EQ(service_->post("/demo/sandbox/reset", Json::object(), "sandbox").status, 200);
    EXPECT_EQ(store("sandbox")["providers"], Json::object());
    EXPECT_EQ(store()["providers"]["openai"].size(), 1u);
}

TEST_F(ServiceVault, RevealNeedsTheMasterPin) {
    create("openai", kSecretA);
    set_settings({{"project_api_keys", {{"beta", {{"openai", "sk-project-beta-4455"}}}}}});
    // The path says OpenAI while the credential is kept under openai, so each reveal also checks
    // that the provider in the path is matched without regard to case.
    auto reveal = [&](const Json& body, const std::string& mode = "live") {
        return send("POST", "/vault/provider/OpenAI/key", body, mode);
    };
    EXPECT_EQ(reveal({{"purpose", "reveal"}, {"pin", "1234"}}).status, 409);  // no PIN set yet
    ASSERT_EQ(service_->post("/security/pin", {{"pin", "1234"}}).status, 200);

    HttpAnswer ok = reveal({{"purpose", "reveal"}, {"pin", "1234"}});
    ASSERT_EQ(ok.status, 200) << ok.body;
    EXPECT_EQ(ok.json()["ok"], true);
    EXPECT_EQ(ok.json()["key"], kSecretA);
    // no-store tells browsers and caches not to keep an answer that holds a key in plain text.
    EXPECT_EQ(ok.header("cache-control"), "no-store");
    EXPECT_EQ(reveal({{"purpose", "copy"}, {"pin", "1234"}, {"project_name", "beta"}}).json()["key"],
              "sk-project-beta-4455");
    // A project without an override gets 404 here and not the global key, unlike the proxy, which
    // falls back to the default for gamma.
    EXPECT_EQ(reveal({{"purpose", "copy"}, {"pin", "1234"}, {"project_name", "gamma"}}).status, 404);
    EXPECT_EQ(send("POST", "/vault/provider/google/key", {{"pin", "1234"}}).status, 404);
    // The PIN is right, but a reveal outside live mode is refused all the same.
    EXPECT_EQ(reveal({{"pin", "1234"}}, "sandbox").status, 403);
    EXPECT_EQ(reveal({{"pin", "12"}}).status, 400);

    // Four wrong PINs in a row are answered with 403 and the fifth with 429, which starts the
    // lock.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(reveal({{"pin", "0000"}}).status, 403) << i;
    EXPECT_EQ(reveal({{"pin", "0000"}}).status, 429);
    // While the lock holds, even the correct PIN gets 429 and no key, so a guesser cannot learn
    // that a guess was right.
    HttpAnswer locked = reveal({{"pin", "1234"}});
    EXPECT_EQ(locked.status, 429);
    EXPECT_FALSE(locked.json().contains("key"));
    EXPECT_EQ(service_->log_text().find(kSecretA), std::string::npos);
}

TEST_F(ServiceVault, StoredKeysMoveIntoTheStoreOnUpgrade) {
    // A store kept from the schema before the credential stores, written by
    // that build (tests/service/kept_stores/): the global key in
    // provider_keys beside a project override, sealed with its key file.
    const ServiceFolder folder = service_->folder();
    const std::string& dir = folder->path();
    // The old process must be gone before its files are replaced under it. The folder handle was
    // fetched first because service_ cannot be asked for it afterwards.
    service_.reset();
    // The -wal and -shm files belong to the old database and must go with it, or SQLite could try
    // to apply the old log to the new file. remove() just returns false for a file that does not
    // exist.
    for (const char* file : {"/vexa.db", "/vexa.db-wal", "/vexa.db-shm", "/vexa-secrets.key"})
        std::filesystem::remove(dir + file);
    ASSERT_NO_FATAL_FAILURE(load_kept_store("schema-5-provider-keys", dir));

    ServiceProcess::Options options;
    // Starting on the same folder makes the new process open the kept database and upgrade it.
    options.folder = folder;
    service_ = ServiceProcess::start(options);
    ASSERT_NE(service_, nullptr);
    Json moved = store();
    ASSERT_EQ(moved["providers"]["openai"].size(), 1u);
    const Json& c = moved["providers"]["openai"][0];
    EXPECT_EQ(c["label"], "Default");
    EXPECT_EQ(c["auth_type"], "api_key");
    EXPECT_EQ(c["enabled"], true);
    EXPECT_EQ(c["is_default"], true);
    // This fixed time cannot be the moment of the test run, so it was carried over from the kept
    // store.
    EXPECT_EQ(c["created_at"], "2023-11-14T22:13:20.000Z");
    // rfind with position 0 can match only at the start, so this checks the prefix and leaves the
    // rest of the id open.
    EXPECT_EQ(c["id"].get<std::string>().rfind("cred_", 0), 0u);
    Json settings = get_json("/settings");
    EXPECT_EQ(settings["api_keys_masked"]["openai"], c["masked"]);
    EXPECT_EQ(settings["project_api_keys_masked"]["beta"]["openai"], "sk-p...4455");
    // A mask could be copied along as text, but a key can go upstream only once it is unsealed.
    // This shows that the kept key file still opens the secrets after the move.
    EXPECT_EQ(key_sent_upstream(), kSecretA);
    EXPECT_EQ(key_sent_upstream({{"X-Vexa-Project", "beta"}}), "sk-project-beta-4455");
}

}  // namespace
}  // namespace vexa::test
