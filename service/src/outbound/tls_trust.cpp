#include "outbound/tls_trust.hpp"

#include <cstdlib>

namespace vexa::service::outbound {

void verify_peers(CURL* easy) {
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (const char* ca = std::getenv("VEXA_TLS_CA_FILE"); ca && *ca) {
        // CAINFO replaces the default bundle; the hashed system folder keeps
        // the public roots trusted beside the extra one.
        curl_easy_setopt(easy, CURLOPT_CAINFO, ca);
        curl_easy_setopt(easy, CURLOPT_CAPATH, "/etc/ssl/certs");
    }
}

}  // namespace vexa::service::outbound
