// A self-signed EC certificate for 127.0.0.1 made fresh by openssl for a
// test's TLS peer, never stored: trusted only where a test names it as the
// extra CA file.
#pragma once

#include <cstdlib>
#include <string>

#include "support/temp_dir.hpp"

namespace vexa::test {

// Writes the key and the certificate; false when openssl could not make them.
inline bool make_loopback_certificate(const std::string& cert_path, const std::string& key_path) {
    const std::string make =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 "
        "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout " +
        key_path + " -out " + cert_path + " 2>/dev/null >/dev/null";
    return std::system(make.c_str()) == 0;
}

// One in its own temporary folder, removed with it.
struct LoopbackCertificate {
    TempDir dir{"vexa-tls"};
    std::string cert = dir.file("cert.pem");
    std::string key = dir.file("key.pem");
    bool made = make_loopback_certificate(cert, key);
};

}  // namespace vexa::test
