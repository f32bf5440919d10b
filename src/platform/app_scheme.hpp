// The app-private scheme: every page of the application is served from a
// caller-supplied asset provider under "<scheme>://<host>/". The scheme is
// registered secure and CORS-enabled, so pages served from it get a secure
// context, module scripts and fetch to a loopback service. A path the
// provider does not know is answered with a real 404 response.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct Asset {
    std::string bytes;
    std::string media_type;  // "text/html; charset=utf-8"
};

// Called on the UI thread with the request path ("/cockpit.html"; no query,
// no fragment, percent-decoding not applied). nullopt answers 404.
using AssetProvider = std::function<std::optional<Asset>(std::string_view path)>;

}  // namespace platform
