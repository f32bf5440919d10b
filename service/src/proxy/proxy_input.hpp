// What the capture proxy reads from a caller's request before it decides
// anything: where the call goes upstream, and what its body says about the
// model, streaming and the output ceiling. Callers are untrusted (any local
// program, or a web page through a plain GET), so everything here refuses
// what it cannot read exactly instead of guessing; the functions are pure so
// that tests and the fuzzer drive them without a network.
//
// Upstream addresses: the path is decoded once, checked segment by segment
// (no encoded "/" or "\", no "." or ".." segments, nothing outside the
// characters a path segment may hold) and the upstream URL is built from
// the configured base and that checked path. url_stays_under() then reads
// the URL back with libcurl's own parser, the one that dials, and confirms
// its scheme, host and port are the configured ones and its path lies under
// the configured base path.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "support/result.hpp"

namespace vexa::service {

// A configured upstream as libcurl reads it; its path has no trailing "/".
struct UpstreamBase {
    std::string scheme;  // lower-cased, http or https
    std::string host;    // lower-cased, as libcurl gives it ("[::1]" for IPv6)
    std::string port;    // always set (the scheme's default when the URL names none)
    std::string path;    // "" or "/v1", ...
};

// Refuses anything but a plain http(s) URL without user-info, query or fragment.
Result<UpstreamBase> parse_upstream_base(std::string_view url);
// The URL without its trailing slashes (a base that paths are appended to).
std::string without_trailing_slash(std::string_view url);

// The part of a request target below a proxy base path.
struct ProxyTarget {
    std::string path;   // decoded, starts with "/", every segment checked
    std::string query;  // raw, without the "?"; "" when none
};

// raw_target is the request line's target as sent (not decoded); base_path
// the provider's proxy base ("/proxy/openai/v1"). The message of a refusal is
// a fixed text fit for the caller.
Result<ProxyTarget> proxy_target(std::string_view raw_target, std::string_view base_path);

// configured_base is the upstream URL as configured (no trailing "/").
std::string upstream_url(std::string_view configured_base, const ProxyTarget& target);

// True when libcurl reads `url` as the base's scheme, host and port with a
// path under the base path (and no user-info).
bool url_stays_under(const UpstreamBase& base, std::string_view url);

// All of the above at once: the upstream URL of a request and its path
// below the proxy base, or a refusal (a fixed text fit for the caller) made
// before any connection.
struct UpstreamTarget {
    std::string url;
    std::string path;  // decoded, below the proxy base
};
Result<UpstreamTarget> resolve_upstream(std::string_view configured_base, std::string_view raw_target,
                                        std::string_view base_path);

// The configured upstreams (provider -> URL) read once, so that a request is
// checked against its base without reading the base again; a URL that is
// not a plain http(s) one reads as none.
struct ConfiguredUpstream {
    std::string url;
    std::optional<UpstreamBase> base;
};
using ConfiguredUpstreams = std::map<std::string, ConfiguredUpstream, std::less<>>;
ConfiguredUpstreams read_upstreams(const std::map<std::string, std::string>& upstreams);
// As above, with the base already read.
Result<UpstreamTarget> resolve_upstream(const ConfiguredUpstream& upstream, std::string_view raw_target,
                                        std::string_view base_path);

// A header may be passed on only when its name is a token and its value has
// no control characters but tabs (a CR or LF would start a header of the
// caller's choosing upstream).
bool header_is_clean(std::string_view name, std::string_view value);

// An answer's Content-Length, when it is a plain decimal in range.
std::optional<std::size_t> content_length_value(std::string_view text);

// Google names the model in the path (.../models/{model}:generateContent);
// "" when the path names none.
std::string model_in_path(std::string_view path);

// Whether the endpoint runs a model the request must name (in its body, or
// in Google's path): generation, embeddings, moderation, images and audio.
// Listing models, files and batches takes none.
bool endpoint_takes_model(std::string_view method, std::string_view path);

// What a request body says, read without building a document. Only the
// top-level fields the proxy acts on are looked at; the whole body must
// still be well-formed JSON.
struct BodyFacts {
    std::string model;              // "" when the body names none
    bool model_unreadable = false;  // the model cannot be told (body not JSON, model not a clean text, ...)
    bool streamed = false;
    std::optional<std::int64_t> output_ceiling;  // the largest ceiling the body names
    bool ceiling_out_of_range = false;           // a ceiling that is not a whole number of tokens in range
};

enum class BodyRead {
    JsonText,  // a JSON body: parsed and checked
    Opaque,    // multipart uploads and the like: not read
};

// multipart/* bodies are opaque; everything else a POST carries is JSON.
BodyRead body_kind(std::string_view method, std::string_view content_type);

// A failure is a refusal of the request (a "stream" that is not true or
// false): its message is a fixed text fit for the caller.
Result<BodyFacts> read_body_facts(std::string_view body, BodyRead kind);

// Where the one top-level "model" string of a JSON object body lies (its
// quotes included), so that a reroute changes those bytes and nothing else.
// None when the body is not such an object, names no model, names it more
// than once, or its model is not a string. `body` must already have passed
// read_body_facts as JSON.
struct ByteSpan {
    std::size_t begin = 0;
    std::size_t end = 0;  // one past the closing quote
};
std::optional<ByteSpan> top_level_model_span(std::string_view body);

// The body with the value at `span` replaced by `model` as a JSON string.
std::string with_model(std::string_view body, ByteSpan span, const std::string& model);

}  // namespace vexa::service
