// The provider credential stores, one per app mode (vault/):
// GET and POST /vault/credentials, PATCH and DELETE /vault/credentials/{id},
// each answering {store, providers} (provider -> masked credentials), and
// POST /vault/provider/{provider}/key, the Master-PIN-confirmed reveal of a
// live key ({ok, key}). Secrets arrive once and leave only through that
// reveal; no answer but it, and no log line, carries one.

#include "core/http_reply.hpp"
#include "core/log.hpp"
#include "core/service_context.hpp"
#include "http/request.hpp"
#include "http/response.hpp"
#include "http/server.hpp"
#include "routes/routes.hpp"
#include "security/pin_reply.hpp"
#include "support/ascii.hpp"
#include "vault/credential_check.hpp"
#include "vault/key_reveal.hpp"
#include "vault/vault_answers.hpp"

namespace vexa::service {

namespace {

// Lower-case letters, digits, '-' and '_': a provider key names a registry
// entry, never a path or a sentence.
Result<std::string> provider_key(std::string_view raw) {
    // Trimming and lower-casing come before the check, so " My-Key " is accepted and becomes
    // "my-key", while "my key" is refused for its inner space.
    std::string id = ascii_lowercase(trim_ascii_whitespace(raw));
    // An empty id has to be refused here, because the loop below has nothing to reject in it. The
    // limit is inclusive: 64 characters pass and 65 do not.
    bool good = !id.empty() && id.size() <= 64;
    for (char c : id) good = good && (is_ascii_lower(c) || is_ascii_digit(c) || c == '-' || c == '_');
    if (!good) return fail(ErrorKind::InvalidInput, "provider must be a provider key.");
    return id;
}

// The caller must have checked that the key is present, since a const object must not be indexed
// with an absent one. A null value is refused as not being text.
Result<std::string> trimmed_text(const Json& body, const char* key) {
    if (!body[key].is_string()) return fail(ErrorKind::InvalidInput, std::string(key) + " must be text.");
    // The std::string is built within the same expression because the text being trimmed is a
    // temporary that ends with the statement.
    return std::string(trim_ascii_whitespace(body[key].get<std::string>()));
}

// Checks run in a fixed order and the first failure is the one reported. For the optional members
// label, auth_type and make_default, null means the same as leaving them out; provider and api_key
// must be text.
Result<NewCredential> parse_new(const Json& body) {
    NewCredential c;
    if (!body.contains("provider")) return fail(ErrorKind::InvalidInput, "provider must be text.");
    VEXA_ASSIGN_OR_RETURN(std::string raw_provider, trimmed_text(body, "provider"));
    VEXA_ASSIGN_OR_RETURN(c.provider, provider_key(raw_provider));
    if (body.contains("label") && !body["label"].is_null()) {
        VEXA_ASSIGN_OR_RETURN(c.label, trimmed_text(body, "label"));
        if (auto r = label_refusal(c.label)) return fail(ErrorKind::InvalidInput, *r);
    }
    // This default stands when auth_type is absent or null, and it goes through the same parse as
    // a supplied word.
    std::string type = "api_key";
    if (body.contains("auth_type") && !body["auth_type"].is_null()) {
        VEXA_ASSIGN_OR_RETURN(type, trimmed_text(body, "auth_type"));
    }
    auto parsed = parse_auth_type(type);
    if (!parsed) return fail(ErrorKind::InvalidInput, "auth_type must be api_key or admin_key.");
    c.auth_type = *parsed;
    // An absent api_key gets this wording, while one that is present but null or a number gets
    // "api_key must be text." from trimmed_text.
    if (!body.contains("api_key")) return fail(ErrorKind::InvalidInput, "Paste the full credential.");
    VEXA_ASSIGN_OR_RETURN(c.secret, trimmed_text(body, "api_key"));
    if (auto r = secret_refusal(c.secret)) return fail(ErrorKind::InvalidInput, *r);
    if (body.contains("make_default") && !body["make_default"].is_null()) {
        if (!body["make_default"].is_boolean())
            return fail(ErrorKind::InvalidInput, "make_default must be true or false.");
        c.make_default = body["make_default"].get<bool>();
    }
    return c;
}

// Unlike parse_new, a member that is present is meant as a change, so null is refused and not
// taken as absent. Members left out stay unset in the result, which tells the store what not to
// touch.
Result<CredentialChange> parse_change(const Json& body) {
    CredentialChange c;
    if (body.contains("label")) {
        VEXA_ASSIGN_OR_RETURN(std::string label, trimmed_text(body, "label"));
        // The test follows trimming, so a label of spaces alone is refused too.
        if (label.empty()) return fail(ErrorKind::InvalidInput, "Label cannot be empty.");
        if (auto r = label_refusal(label)) return fail(ErrorKind::InvalidInput, *r);
        c.label = std::move(label);
    }
    if (body.contains("api_key")) {
        VEXA_ASSIGN_OR_RETURN(std::string secret, trimmed_text(body, "api_key"));
        if (auto r = secret_refusal(secret)) return fail(ErrorKind::InvalidInput, *r);
        c.secret = std::move(secret);
    }
    if (body.contains("enabled")) {
        if (!body["enabled"].is_boolean()) return fail(ErrorKind::InvalidInput, "enabled must be true or false.");
        c.enabled = body["enabled"].get<bool>();
    }
    if (body.contains("make_default")) {
        if (!body["make_default"].is_boolean())
            return fail(ErrorKind::InvalidInput, "make_default must be true or false.");
        c.make_default = body["make_default"].get<bool>();
    }
    // A body of {} or one with only unrecognised names gets this far with nothing set, and is
    // refused before it becomes a write that changes nothing.
    if (!c.label && !c.secret && !c.enabled && !c.make_default)
        return fail(ErrorKind::InvalidInput, "Name label, api_key, enabled or make_default to change.");
    return c;
}

// Used for answers about stored credentials, masked or in the clear, so that browsers and proxies
// keep no copy. The header is added to the response that send_reply has just filled in.
void send_no_store(http::Response& res, const Reply& reply) {
    send_reply(res, reply);
    res.set_header("Cache-Control", "no-store");
}

Reply write_failure(const Error& error, AppMode mode) {
    // Only the mode is logged: the error text and the credential stay out of the line.
    log_line("credential store write failed in " + std::string(app_mode_word(mode)));
    return reply_storage_failure(error);
}

// A store answer after a write of one credential, or the write's refusal.
Reply store_answer(Result<std::optional<Json>> written, AppMode mode) {
    // The two layers mean different things: a failed Result is a storage error and is logged,
    // while an empty optional means that no credential matched the id and gives 404. The last line
    // unwraps both, so it must stay after the two checks.
    if (!written) return write_failure(written.error(), mode);
    if (!*written) return reply_error(404, "No credential with this id is stored in this mode.");
    return reply_ok(std::move(**written));
}

// The reveal's body: {pin, project_name}, both optional.
Result<KeyRevealAsk> parse_reveal(const Json& body, std::string provider) {
    KeyRevealAsk ask{std::move(provider), {}, {}};
    if (body.contains("pin") && !body["pin"].is_null()) {
        if (!body["pin"].is_string()) return fail(ErrorKind::InvalidInput, "pin must be text.");
        // The PIN is passed on untrimmed, so " 1234" counts as five characters and will not pass
        // as a well-formed PIN.
        ask.pin = body["pin"].get<std::string>();
    }
    if (body.contains("project_name") && !body["project_name"].is_null()) {
        // When project_name is absent or null, project stays empty, which reveal_key takes as
        // asking for the provider's own key and not a project override.
        VEXA_ASSIGN_OR_RETURN(ask.project, trimmed_text(body, "project_name"));
    }
    return ask;
}

// POST /vault/provider/{provider}/key: the stored key in the clear, behind the Master PIN.
void reveal_key(ServiceContext& ctx, const http::Request& req, http::Response& res) {
    // Mode, provider and body are all checked before reveal_live_key is called, so a malformed
    // request never reaches the PIN check and cannot count as a wrong PIN.
    auto mode = request_mode(req);
    if (!mode) return send_reply(res, reply_error(400, mode.error().message));
    if (is_demo_mode(*mode))
        return send_no_store(res, reply_error(403, "Stored vault keys are revealed in Live only."));
    // The path segment gets the same trimming and lower-casing as the provider of a new
    // credential, so both spell a provider alike.
    auto provider = provider_key(std::string(req.matches[1]));
    if (!provider) return send_no_store(res, reply_error(400, provider.error().message));
    // An empty body is not valid JSON, but both members are optional, so it is read as {} and the
    // request goes on to the PIN check.
    auto body = parse_json_object(req.body.empty() ? std::string_view("{}") : std::string_view(req.body));
    if (!body) return send_no_store(res, reply_error(400, body.error().message));
    // The provider string is moved into the ask, so later messages must take it from ask->provider
    // and not from provider.
    auto ask = parse_reveal(*body, std::move(*provider));
    if (!ask) return send_no_store(res, reply_error(400, ask.error().message));
    auto reveal = reveal_live_key(ctx.pins, ctx.db, ctx.secrets, *ask);
    if (!reveal) return send_no_store(res, reply_storage_failure(reveal.error()));
    // The PIN outcome is answered before the key is looked at, so a caller without the right PIN
    // does not learn whether one is stored.
    if (reveal->pin.outcome != PinOutcome::Ok) return send_no_store(res, reply_for_pin_check(reveal->pin));
    if (!reveal->key)
        return send_no_store(
            res,
            reply_error(404, ask->project.empty() ? "No vault key is stored for " + ask->provider + "."
                                                  : "No project override key is stored for " + ask->project + "."));
    send_no_store(res, reply_ok({{"ok", true}, {"provider", ask->provider}, {"key", std::move(*reveal->key)}}));
}

}  // namespace

// The handlers share one shape: settle the mode, parse the input, call the vault function for that
// mode, then answer with the resulting store. Mode comes first because it selects which credential
// store is read or written.
void register_vault_routes(HttpServer& server, ServiceContext& ctx) {
    server.Get("/vault/credentials", [&ctx](const http::Request& req, http::Response& res) {
        auto mode = request_mode(req);
        if (!mode) return send_reply(res, reply_error(400, mode.error().message));
        auto store = vault_store(ctx.db, *mode);
        if (!store) return send_no_store(res, reply_storage_failure(store.error()));
        send_no_store(res, reply_ok(std::move(*store)));
    });

    server.Post("/vault/credentials", [&ctx](const http::Request& req, http::Response& res) {
        auto mode = request_mode(req);
        if (!mode) return send_reply(res, reply_error(400, mode.error().message));
        auto body = parse_json_object(req.body, 64 * 1024);
        if (!body) return send_reply(res, reply_error(400, body.error().message));
        auto c = parse_new(*body);
        if (!c) return send_reply(res, reply_error(400, c.error().message));
        auto store = vault_store_after_create(ctx.db, ctx.secrets, *mode, *c);
        // A create has no id to miss, so it needs no 404 case and does not go through
        // store_answer.
        send_no_store(res, store ? reply_ok(std::move(*store)) : write_failure(store.error(), *mode));
    });

    // The pattern takes exactly one path segment: /vault/credentials/abc matches with "abc" as the
    // id, and /vault/credentials/a/b does not match.
    server.Patch("/vault/credentials/([^/]+)", [&ctx](const http::Request& req, http::Response& res) {
        auto mode = request_mode(req);
        if (!mode) return send_reply(res, reply_error(400, mode.error().message));
        auto body = parse_json_object(req.body, 64 * 1024);
        if (!body) return send_reply(res, reply_error(400, body.error().message));
        auto change = parse_change(*body);
        if (!change) return send_reply(res, reply_error(400, change.error().message));
        const std::string id = req.matches[1];
        // Id and change go down together, and an unknown id comes back as an empty optional that
        // store_answer turns into 404.
        send_no_store(res, store_answer(vault_store_after_update(ctx.db, ctx.secrets, *mode, id, *change), *mode));
    });

    // The body is not read; the mode and the id in the path are enough to pick the credential.
    server.Delete("/vault/credentials/([^/]+)", [&ctx](const http::Request& req, http::Response& res) {
        auto mode = request_mode(req);
        if (!mode) return send_reply(res, reply_error(400, mode.error().message));
        const std::string id = req.matches[1];
        send_no_store(res, store_answer(vault_store_after_remove(ctx.db, *mode, id), *mode));
    });

    server.Post("/vault/provider/([^/]+)/key",
                [&ctx](const http::Request& req, http::Response& res) { reveal_key(ctx, req, res); });
}

}  // namespace vexa::service
