// The certificate rule of every outbound libcurl transfer (HTTPS calls and
// mail): peers and host names always verified against the system's roots,
// plus the one CA file VEXA_TLS_CA_FILE names (tests stand peers in with
// their own CA).
#pragma once

#include <curl/curl.h>

namespace vexa::service::outbound {

void verify_peers(CURL* easy);

}  // namespace vexa::service::outbound
