// Unicode white space at the ends of UTF-8 text: what users paste around a
// mode word, a title or a path.
#pragma once

#include <string_view>

namespace vexa {

// Drops every Unicode White_Space character from both ends of UTF-8 text.
// Bytes that do not decode are kept (they are never white space).
std::string_view trim_unicode_whitespace(std::string_view text);

}  // namespace vexa
