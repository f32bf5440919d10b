// Who this build is. The identifier is fixed at build time: the production
// shell is "com.vexa.monitor"; the tests link a second shell with an isolated
// identity so they never touch a user's sentinel port, shortcuts, autostart
// entry or data folder. Everything that differs between the two asks
// is_production_identity().
//
// Several test shells may run at once (the desktop tests run side by side, and
// several build folders share one machine): each takes its own variant of the
// isolated identity, "<isolated>.<suffix>", from VEXA_TEST_IDENTITY_SUFFIX, and
// with it its own sentinel port and data folder. Only the test identity object
// reads that variable; the production shell never does.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vexa::context {

inline constexpr std::string_view kProductionIdentifier = "com.vexa.monitor";
inline constexpr std::string_view kIsolatedTestIdentifier = "com.vexa.monitor.isolated-test";

// Defined by exactly one of identity_production.cpp / identity_isolated.cpp,
// whichever the executable links.
std::string_view build_identifier();

inline constexpr const char* kTestIdentitySuffixEnv = "VEXA_TEST_IDENTITY_SUFFIX";

// Byte-for-byte comparison with the production identifier.
bool is_production_identity(std::string_view identifier);

// The isolated identifier itself, or one of its suffixed variants.
bool is_isolated_test_identity(std::string_view identifier);

// "<isolated>.<suffix>" for a suffix of 1..32 lower-case letters, digits and
// dashes; the plain isolated identifier for an empty or any other suffix (it
// becomes part of folder and file names).
std::string isolated_test_identifier(std::string_view suffix);

// 64-bit FNV-1a of the text.
std::uint64_t fnv1a64(std::string_view text);

// 45777 for the production identifier; otherwise 45800 + fnv1a64 % 200.
std::uint16_t sentinel_port_for(std::string_view identifier);

}  // namespace vexa::context
