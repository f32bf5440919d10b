// A certificate authority made for one test run and a server certificate it
// signed for 127.0.0.1 and localhost, so TLS fakes can stand in for real
// peers: the backend trusts the CA through VEXA_TLS_CA_FILE. Nothing is kept
// after close(); no key is ever committed.
//
//   const certs = makeTestCertificates();
//   https.createServer({ key: certs.key, cert: certs.cert }, …)
//   startLiveApp({ env: { VEXA_TLS_CA_FILE: certs.caFile } })
//   certs.close();
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

export function makeTestCertificates() {
  const dir = mkdtempSync(join(tmpdir(), "vexa-test-ca-"));
  const at = (name) => join(dir, name);
  const ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"];
  const openssl = (...args) => execFileSync("openssl", args, { stdio: ["ignore", "ignore", "pipe"] });
  writeFileSync(at("server.ext"), "subjectAltName=IP:127.0.0.1,DNS:localhost\n");
  openssl(
    "req",
    "-x509",
    ...ec,
    "-days",
    "1",
    "-subj",
    "/CN=Vexa Test CA",
    "-addext",
    "basicConstraints=critical,CA:TRUE",
    "-addext",
    "keyUsage=critical,keyCertSign",
    "-keyout",
    at("ca.key"),
    "-out",
    at("ca.pem"),
  );
  openssl("req", ...ec, "-subj", "/CN=127.0.0.1", "-keyout", at("server.key"), "-out", at("server.csr"));
  openssl(
    "x509",
    "-req",
    "-days",
    "1",
    "-in",
    at("server.csr"),
    "-CA",
    at("ca.pem"),
    "-CAkey",
    at("ca.key"),
    "-CAcreateserial",
    "-extfile",
    at("server.ext"),
    "-out",
    at("server.pem"),
  );
  return {
    caFile: at("ca.pem"),
    key: readFileSync(at("server.key")),
    cert: readFileSync(at("server.pem")),
    close: () => rmSync(dir, { recursive: true, force: true }),
  };
}
