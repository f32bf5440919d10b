// The certificate rule of every outbound libcurl transfer (HTTPS calls and
// mail): peers and host names always verified against the system's roots,
// plus the one CA file VEXA_TLS_CA_FILE names (tests stand peers in with
// their own CA).
#pragma once

#include <curl/curl.h>

namespace vexa::service::outbound {

void verify_peers(CURL* easy);

// The transfer ended because the peer's certificate or name did not verify
// (or the trust files could not be read).
constexpr bool is_untrusted(CURLcode rc) {
    return rc == CURLE_PEER_FAILED_VERIFICATION || rc == CURLE_SSL_CACERT_BADFILE || rc == CURLE_SSL_CERTPROBLEM;
}

}  // namespace vexa::service::outbound
