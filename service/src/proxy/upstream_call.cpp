/*
 * Runs one HTTP exchange on a curl easy/multi pair borrowed from a shared pool. start() sets the
 * pair up, and wait_head() and then pump() both advance it through step(), which lets curl call
 * on_header and on_write on the calling thread. Those callbacks fill the status, headers and
 * buffered_, so body bytes that arrive along with the head wait there until pump() hands them on.
 * The destructor decides whether the pair returns to the pool or is closed.
 */
#include "proxy/upstream_call.hpp"

#include <curl/curl.h>

#include "support/ascii.hpp"

namespace vexa::service {

namespace {

CURL* easy(void* p) { return static_cast<CURL*>(p); }
CURLM* multi(void* p) { return static_cast<CURLM*>(p); }

std::string trim(std::string_view s) { return std::string(trim_ascii_whitespace(s)); }

}  // namespace

void UpstreamCall::global_init() { curl_global_init(CURL_GLOBAL_DEFAULT); }

UpstreamPool::~UpstreamPool() {
    for (const Handles& h : idle_) {
        curl_easy_cleanup(easy(h.easy));
        curl_multi_cleanup(multi(h.multi));
    }
}

UpstreamPool::Handles UpstreamPool::take() {
    {
        std::lock_guard lock(mu_);
        if (!idle_.empty()) {
            // The pair returned last goes out first, as its connection is the likeliest to be
            // still open.
            Handles h = idle_.back();
            idle_.pop_back();
            return h;
        }
    }
    return Handles{curl_easy_init(), curl_multi_init()};
}

void UpstreamPool::give_back(Handles h) {
    // Options of the last request go; the connection and DNS caches stay.
    curl_easy_reset(easy(h.easy));
    {
        std::lock_guard lock(mu_);
        if (idle_.size() < kMaxIdle) {
            idle_.push_back(h);
            return;
        }
    }
    // Closing happens after the lock is released, so a slow connection shutdown does not hold up
    // other calls.
    curl_easy_cleanup(easy(h.easy));
    curl_multi_cleanup(multi(h.multi));
}

Result<std::unique_ptr<UpstreamCall>> UpstreamCall::start(UpstreamPool& pool, UpstreamRequest request,
                                                          const outbound::OwnListener& own) {
    std::unique_ptr<UpstreamCall> call(new UpstreamCall());
    UpstreamPool::Handles handles = pool.take();
    call->pool_ = &pool;
    call->easy_ = handles.easy;
    call->multi_ = handles.multi;
    // On this and later failures the destructor closes whichever handles exist; with finished_
    // still false they never reach the pool.
    if (!call->easy_ || !call->multi_) return fail(ErrorKind::Other, "upstream client could not be created");
    CURL* e = easy(call->easy_);
    // Must come before CURLOPT_POSTFIELDS below: curl keeps that pointer without copying, so the
    // bytes have to sit in their final place.
    call->body_ = std::move(request.body);
    curl_slist* list = nullptr;
    for (const auto& [name, value] : request.headers) list = curl_slist_append(list, (name + ": " + value).c_str());
    // curl would otherwise add its own Accept and Expect headers.
    list = curl_slist_append(list, "Expect:");
    call->header_list_ = list;
    curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // A redirect is passed on as the answer, so curl never dials an address other than the URL
    // given here.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, 10000L);
    // A stream may run long, but one that sends nothing for five minutes is dead.
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, 300L);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &UpstreamCall::on_header);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, call.get());
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &UpstreamCall::on_write);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, call.get());
    if (request.method == "GET") {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, call->body_.data());
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(call->body_.size()));
        // This swaps only the method word; the POST options above still make curl send the body.
        if (request.method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    call->own_ = own;
    call->guard_ = std::make_unique<outbound::ListenerGuard>(e, call->own_);
    if (curl_multi_add_handle(multi(call->multi_), e) != CURLM_OK)
        return fail(ErrorKind::Other, "upstream request could not start");
    call->added_ = true;
    return call;
}

UpstreamCall::~UpstreamCall() {
    // The easy handle must leave the multi handle before either is reset or cleaned up.
    if (added_) curl_multi_remove_handle(multi(multi_), easy(easy_));
    // Only handles whose transfer ended cleanly are kept: an aborted or
    // failed one may leave its connection in an unknown state.
    if (easy_ && multi_ && finished_ && result_code_ == CURLE_OK) {
        pool_->give_back({easy_, multi_});
    } else {
        if (easy_) curl_easy_cleanup(easy(easy_));
        if (multi_) curl_multi_cleanup(multi(multi_));
    }
    // Freed last, because the easy handle refers to this list until it is reset or cleaned up.
    if (header_list_) curl_slist_free_all(static_cast<curl_slist*>(header_list_));
}

// curl calls this once per header line. Returning anything but the full size would make it abort
// the transfer.
std::size_t UpstreamCall::on_header(char* data, std::size_t size, std::size_t n, void* self) {
    auto* call = static_cast<UpstreamCall*>(self);
    std::string_view line(data, size * n);
    if (line.substr(0, 5) == "HTTP/") {
        // A new status line (after a 100 Continue, say) starts the head over.
        call->headers_.clear();
        auto sp = line.find(' ');
        // For "HTTP/1.1 200 OK" the space is at 8 and the three characters from 9 give 200; a line
        // without a space gives 0.
        call->status_ = sp == std::string_view::npos ? 0 : std::atoi(std::string(line.substr(sp + 1, 3)).c_str());
        return size * n;
    }
    std::string t = trim(line);
    if (t.empty()) {
        // The blank line after a 1xx head does not end the wait, since the real answer is still to
        // come.
        if (call->status_ >= 200) call->head_done_ = true;
        return size * n;
    }
    auto colon = t.find(':');
    // Only the first colon splits, so a value such as a URL keeps its own colons; a line without
    // one is dropped.
    if (colon != std::string::npos)
        call->headers_.emplace_back(trim(t.substr(0, colon)), trim(std::string_view(t).substr(colon + 1)));
    return size * n;
}

std::size_t UpstreamCall::on_write(char* data, std::size_t size, std::size_t n, void* self) {
    auto* call = static_cast<UpstreamCall*>(self);
    call->head_done_ = true;
    call->buffered_.append(data, size * n);
    return size * n;
}

// One round of curl work: true means call again, false means the transfer has ended, well or badly
// as result_code_ tells, and a failure means the multi handle itself broke.
Result<bool> UpstreamCall::step(const std::function<void()>& before_wait) {
    if (finished_) return false;
    bool head_before = head_done_;
    int running = 0;
    if (curl_multi_perform(multi(multi_), &running) != CURLM_OK)
        return fail(ErrorKind::Other, "upstream transfer failed");
    if (running == 0) {
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi(multi_), &left))
            if (msg->msg == CURLMSG_DONE) result_code_ = msg->data.result;
        // The last round may have left bytes in buffered_, so callers must still look there after
        // a false.
        finished_ = true;
        return false;
    }
    // Whatever just arrived is handed on before waiting for more.
    if (!buffered_.empty() || head_done_ != head_before) return true;
    if (before_wait) before_wait();
    int numfds = 0;
    // Wakes on socket activity or after at most a second, so before_wait keeps running about once
    // a second on a silent stream.
    curl_multi_poll(multi(multi_), nullptr, 0, 1000, &numfds);
    return true;
}

Result<void> UpstreamCall::wait_head() {
    while (!head_done_) {
        VEXA_ASSIGN_OR_RETURN(bool more, step());
        if (!more) break;
    }
    if (!head_done_ || status_ == 0) {
        // A transfer that ended well with a status line is accepted even if no final blank line
        // was seen.
        if (finished_ && result_code_ == CURLE_OK && status_ != 0) return ok();
        if (guard_ && guard_->fired()) return fail(ErrorKind::InvalidInput, outbound::kOwnListener);
        return fail(ErrorKind::Other, "upstream could not be reached");
    }
    return ok();
}

UpstreamCall::End UpstreamCall::pump(const std::function<bool(std::string_view)>& on_body,
                                     const std::function<void()>& before_wait) {
    while (true) {
        if (!buffered_.empty()) {
            std::string piece;
            // Swapping empties buffered_ before on_body runs, so the next step() collects only new
            // bytes and can tell whether any arrived.
            piece.swap(buffered_);
            if (!on_body(piece)) return End::ClientGone;
        }
        auto more = step(before_wait);
        if (!more) return End::UpstreamCut;
        if (!*more) break;
    }
    // Hands on what the finishing step() delivered, even when the transfer failed, before the
    // result code decides between Complete and UpstreamCut.
    if (!buffered_.empty() && !on_body(buffered_)) return End::ClientGone;
    buffered_.clear();
    return result_code_ == CURLE_OK ? End::Complete : End::UpstreamCut;
}

}  // namespace vexa::service
