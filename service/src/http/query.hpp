// A request target's path and query as routes read them: percent escapes
// decoded, and the query split into its names and values (a name may come
// more than once; its values keep their order). A malformed escape is kept
// as it stands, never an error: the route decides what the text means.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "support/ascii.hpp"

namespace vexa::http {

using Params = std::multimap<std::string, std::string, std::less<>>;

// "a=1&b=x+y&flag": pieces between "&" (empty ones skipped), each split at
// its first "="; both sides decoded with Plus::Blank. A piece without a name
// ("=v") is dropped; one without "=" is a name with an empty value.
Params parse_query(std::string_view query);

}  // namespace vexa::http
