/*
 * Validates, stores and describes the assistant's custom endpoint, kept as one JSON document per
 * app mode. checked_custom_base vets and normalises a typed URL but stores nothing, and
 * save_custom_endpoint does not call it, so the caller has to check the base before saving.
 * Loading reverses saving, and custom_endpoint_record turns the loaded value, or its absence, into
 * the fields shown to the operator.
 */
#include "assistant/custom_endpoint.hpp"

#include "crypto/base64.hpp"
#include "proxy/proxy_input.hpp"
#include "storage/kv.hpp"
#include "support/ascii.hpp"

namespace vexa::service::assistant {

using Json = nlohmann::json;

namespace {

constexpr std::string_view kSpace = "assistant";
constexpr std::string_view kName = "custom_provider";

// localhost, [::1] or an IPv4 literal in 127.0.0.0/8 ("127.example.com" is a name, not loopback).
bool loopback_host(const std::string& host) {
    if (host == "localhost" || host == "[::1]") return true;
    if (!host.starts_with("127.")) return false;
    int dots = 0;
    for (char c : host) {
        if (c == '.') ++dots;
        else if (!is_ascii_digit(c)) return false;
    }
    return dots == 3 && host.back() != '.' && host.find("..") == std::string::npos;
}

}  // namespace

Result<std::string> checked_custom_base(std::string_view url, const outbound::OwnListener& own) {
    std::string u(trim_ascii_whitespace(url));
    auto base = parse_upstream_base(u);
    if (!base)
        return fail(ErrorKind::InvalidInput, "The endpoint must be an https URL without user, query or fragment.");
    if (base->scheme != "https" && !loopback_host(base->host))
        return fail(ErrorKind::InvalidInput,
                    "The endpoint must use https; plain http is accepted only for a loopback host.");
    if (outbound::url_names_own_listener(u, own)) return fail(ErrorKind::InvalidInput, outbound::kOwnListener);
    return without_trailing_slash(u);
}

Result<std::optional<CustomEndpoint>> load_custom_endpoint(Tx& tx, AppMode mode) {
    VEXA_ASSIGN_OR_RETURN(auto text, mode_document_get(tx, mode, kSpace, kName));
    if (!text) return std::optional<CustomEndpoint>();
    Json doc = Json::parse(*text, nullptr, false);
    // With exceptions off, a failed parse yields a discarded value, which is not an object, so
    // damaged text loads as no endpoint rather than as an error.
    if (!doc.is_object()) return std::optional<CustomEndpoint>();
    CustomEndpoint e;
    e.display_name = doc.value("display_name", "");
    e.base_url = doc.value("base_url", "");
    e.model = doc.value("model", "");
    auto nonce = base64_decode(doc.value("key_nonce", ""));
    auto sealed = base64_decode(doc.value("key_sealed", ""));
    // The nonce and the sealed text work only as a pair. If either is absent, empty or
    // undecodable, the endpoint still loads, but without a key.
    if (nonce && sealed && !nonce->empty() && !sealed->empty()) e.key = SealedValue{*nonce, *sealed};
    return std::optional<CustomEndpoint>(std::move(e));
}

Result<void> save_custom_endpoint(Tx& tx, AppMode mode, const CustomEndpoint& e) {
    Json doc = {{"display_name", e.display_name}, {"base_url", e.base_url}, {"model", e.model}};
    // The document is built from e alone, so a caller that wants to keep an earlier key has to
    // pass it in again.
    if (e.key) {
        doc["key_nonce"] = base64_encode(e.key->nonce);
        doc["key_sealed"] = base64_encode(e.key->sealed);
    }
    return mode_document_put(tx, mode, kSpace, kName, doc.dump());
}

Json custom_endpoint_record(const std::optional<CustomEndpoint>& e) {
    // A key is not needed to count as configured; a base URL and a model are.
    bool configured = e && !e->base_url.empty() && !e->model.empty();
    bool key = e && e->key.has_value();
    std::string label = e && !e->display_name.empty() ? e->display_name : kCustomDefaultLabel;
    std::string detail = !configured ? "No custom endpoint is saved for this mode."
                         : key       ? "Custom endpoint saved; its key is kept in the local vault."
                                     : "Custom endpoint saved without a key.";
    return {{"configured", configured},
            {"key_present", key},
            {"label", label},
            {"display_name", e ? e->display_name : std::string()},
            {"base_url", e ? e->base_url : std::string()},
            {"model", e ? e->model : std::string()},
            {"detail", detail}};
}

}  // namespace vexa::service::assistant
