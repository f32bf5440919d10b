#include "collectors/report_fetch.hpp"

#include <curl/curl.h>

#include <memory>

namespace vexa::service {

namespace {

struct EasyDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

struct Sink {
    std::string body;
    std::size_t most = 0;
    bool over = false;
};

std::size_t on_write(char* data, std::size_t size, std::size_t n, void* user) {
    auto* sink = static_cast<Sink*>(user);
    std::size_t len = size * n;
    if (sink->body.size() + len > sink->most) {
        sink->over = true;
        return 0;  // stops the transfer
    }
    sink->body.append(data, len);
    return len;
}

}  // namespace

Result<FetchAnswer> fetch_report(const std::string& url,
                                 const std::vector<std::pair<std::string, std::string>>& headers,
                                 std::chrono::milliseconds timeout, std::size_t max_bytes) {
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy) return fail(ErrorKind::Other, "The collector could not start a request.");
    curl_slist* raw = nullptr;
    for (const auto& [name, value] : headers) raw = curl_slist_append(raw, (name + ": " + value).c_str());
    raw = curl_slist_append(raw, "Accept: application/json");
    std::unique_ptr<curl_slist, ListDeleter> list(raw);
    Sink sink;
    sink.most = max_bytes;
    CURL* c = easy.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, list.get());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &on_write);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    CURLcode rc = curl_easy_perform(c);
    if (sink.over) return fail(ErrorKind::InvalidInput, "The usage report answer is too large.");
    if (rc == CURLE_OPERATION_TIMEDOUT)
        return fail(ErrorKind::TimedOut, "The provider's usage API did not answer in time.");
    if (rc != CURLE_OK) return fail(ErrorKind::Other, "The provider's usage API could not be reached.");
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    return FetchAnswer{static_cast<int>(status), std::move(sink.body)};
}

}  // namespace vexa::service
