#include "outbound/https_call.hpp"

#include <curl/curl.h>

#include "outbound/curl_handles.hpp"
#include "outbound/tls_trust.hpp"
#include "support/ascii.hpp"

namespace vexa::service::outbound {

namespace {

using Clock = std::chrono::steady_clock;

struct Transfer {
    const Request* request = nullptr;
    Answer answer;
    std::size_t received = 0;
    bool over = false;
    bool stalled = false;
    curl_off_t last_down = -1;
    curl_off_t last_up = -1;
    Clock::time_point last_move = Clock::now();
};

std::size_t on_header(char* data, std::size_t size, std::size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::size_t len = size * n;
    std::string_view line(data, len);
    // A new status line starts a new answer (a 100 Continue came first).
    if (line.starts_with("HTTP/")) {
        t->answer.headers.clear();
        return len;
    }
    auto colon = line.find(':');
    if (colon != std::string_view::npos)
        t->answer.headers.emplace_back(ascii_lowercase(trim_ascii_whitespace(line.substr(0, colon))),
                                       std::string(trim_ascii_whitespace(line.substr(colon + 1))));
    return len;
}

std::size_t on_write(char* data, std::size_t size, std::size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::size_t len = size * n;
    if (t->received + len > t->request->max_answer_bytes) {
        t->over = true;
        return 0;  // ends the transfer
    }
    t->received += len;
    if (t->request->on_chunk) {
        if (!t->request->on_chunk(std::string_view(data, len))) {
            t->answer.stopped = true;
            return 0;
        }
    } else {
        t->answer.body.append(data, len);
    }
    return len;
}

int on_progress(void* user, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up) {
    auto* t = static_cast<Transfer*>(user);
    auto now = Clock::now();
    if (down != t->last_down || up != t->last_up) {
        t->last_down = down;
        t->last_up = up;
        t->last_move = now;
        return 0;
    }
    if (now - t->last_move > t->request->idle_timeout) {
        t->stalled = true;
        return 1;  // aborts the transfer
    }
    return 0;
}

bool http_url(std::string_view url) {
    auto scheme_end = url.find("://");
    if (scheme_end == std::string_view::npos) return false;
    std::string scheme = ascii_lowercase(url.substr(0, scheme_end));
    return (scheme == "http" || scheme == "https") && url.size() > scheme_end + 3;
}

}  // namespace

std::string Answer::header(std::string_view lower_name) const {
    for (const auto& [name, value] : headers)
        if (name == lower_name) return value;
    return {};
}

Result<Answer> call(const Request& request, const OwnListener& own) {
    if (!http_url(request.url)) return fail(ErrorKind::InvalidInput, kBadAddress);
    if (url_names_own_listener(request.url, own)) return fail(ErrorKind::InvalidInput, kOwnListener);
    EasyHandle easy(curl_easy_init());
    if (!easy) return fail(ErrorKind::Other, kUnreachable);
    curl_slist* raw = nullptr;
    for (const auto& [name, value] : request.headers) raw = curl_slist_append(raw, (name + ": " + value).c_str());
    // libcurl would otherwise add "Expect: 100-continue" to larger bodies and
    // wait for a peer that may never send it.
    raw = curl_slist_append(raw, "Expect:");
    CurlList list(raw);

    Transfer t;
    t.request = &request;
    CURL* c = easy.get();
    curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, list.get());
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    verify_peers(c);
    ListenerGuard guard(c, own);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connect_timeout.count()));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(request.total_timeout.count()));
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &on_header);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &on_write);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    if (request.idle_timeout.count() > 0) {
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &on_progress);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    }
    if (request.method == "GET") {
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    } else if (request.method == "HEAD") {
        curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    } else {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        if (request.method != "POST") curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }

    CURLcode rc = curl_easy_perform(c);
    if (rc != CURLE_OK && guard.fired()) return fail(ErrorKind::InvalidInput, kOwnListener);
    if (t.over) return fail(ErrorKind::InvalidInput, kTooLarge);
    if (t.stalled) return fail(ErrorKind::TimedOut, kStalled);
    if (rc == CURLE_OPERATION_TIMEDOUT) return fail(ErrorKind::TimedOut, kTimedOut);
    if (is_untrusted(rc)) return fail(ErrorKind::Other, kUntrusted);
    if (rc != CURLE_OK && !(rc == CURLE_WRITE_ERROR && t.answer.stopped)) return fail(ErrorKind::Other, kUnreachable);
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    t.answer.status = static_cast<int>(status);
    return std::move(t.answer);
}

}  // namespace vexa::service::outbound
