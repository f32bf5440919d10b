// How the build step stores a page-bundle file: a brotli stream with a 22-bit
// window, and for scripts a digest that ignores CR LF versus LF line ends.
#pragma once

#include <string>

namespace vexa::tools {

enum class Content { Text, AlreadyCompressed };

// Empty on encoder failure (never for valid input).
std::string compress_asset(const std::string& bytes, Content content);

// "'sha256-<base64>'" of the text with every CR LF pair turned into LF.
std::string script_digest(const std::string& text);

}  // namespace vexa::tools
