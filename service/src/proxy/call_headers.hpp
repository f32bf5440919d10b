// The header rules of a proxied call: which of the caller's headers go
// upstream, which of the upstream's come back, where a caller's own provider
// key is found, and what kind of endpoint a path names (for the row).
// Header names are compared without case, as HTTP reads them; the first of
// a repeated name is the one that counts.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vexa::service {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// The first value of `name`, or none.
const std::string* find_header(const HeaderList& headers, std::string_view name);
// The first value of `name`, or "".
std::string header_value(const HeaderList& headers, std::string_view name);

// Hop-by-hop headers, the caller's browser context and our own X-Vexa-*
// headers (our token and mode never leave the machine); name in any case.
bool dropped_request_header(std::string_view name);
// Framing headers the server writes itself; name in any case.
bool dropped_answer_header(std::string_view name);

// The caller's own provider key, "" when it sent none: a bearer token, an
// x-api-key or x-goog-api-key header, or (Google only) the query's "key".
std::string caller_key(const HeaderList& headers, const std::optional<std::string>& key_param,
                       const std::string& provider);

// "chat", "responses", "messages", "embeddings", "generate", "completions" or "other".
std::string endpoint_kind(std::string_view path);

}  // namespace vexa::service
