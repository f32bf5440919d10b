// One request to a provider's upstream over libcurl, driven from the calling
// thread: first until the answer's status and headers are in (so they can be
// sent on), then to the end, handing each body piece on as soon as it
// arrives (nothing is held back, so event streams flow as they are sent).
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "outbound/own_listener.hpp"
#include "support/result.hpp"

namespace vexa::service {

struct UpstreamRequest {
    std::string method;
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};

// Idle libcurl handles of finished calls. Each pair keeps its connection
// cache, so the next call to the same upstream reuses the open connection
// instead of connecting again.
class UpstreamPool {
public:
    UpstreamPool() = default;
    ~UpstreamPool();
    UpstreamPool(const UpstreamPool&) = delete;
    UpstreamPool& operator=(const UpstreamPool&) = delete;

    struct Handles {
        void* easy = nullptr;
        void* multi = nullptr;
    };
    Handles take();             // fresh handles when none are idle
    void give_back(Handles h);  // closes them when the pool is full

private:
    static constexpr std::size_t kMaxIdle = 64;
    std::mutex mu_;
    std::vector<Handles> idle_;
};

class UpstreamCall {
public:
    // Process-wide libcurl set-up; call once before any thread uses curl.
    static void global_init();

    // The pool must outlive the call; its handles go back there after a
    // transfer that ended cleanly. No connection is opened to `own`, the
    // service's listener, whatever the upstream's name resolves to. The call
    // keeps the request's body (curl reads it while the transfer runs), so
    // a caller that moves the request in spares a copy of a large upload.
    static Result<std::unique_ptr<UpstreamCall>> start(UpstreamPool& pool, UpstreamRequest request,
                                                       const outbound::OwnListener& own);
    ~UpstreamCall();
    UpstreamCall(const UpstreamCall&) = delete;
    UpstreamCall& operator=(const UpstreamCall&) = delete;

    // Fails when the upstream cannot be reached or closes before its head;
    // with outbound::kOwnListener (InvalidInput) when it is the listener.
    Result<void> wait_head();
    int status() const { return status_; }
    const std::vector<std::pair<std::string, std::string>>& headers() const { return headers_; }

    // How a body transfer ended: whole, cut by the upstream (it closed or
    // failed before the end it announced), or given up because on_body
    // returned false (the client went away).
    enum class End { Complete, UpstreamCut, ClientGone };

    // Runs to the end of the body, handing each piece to on_body;
    // before_wait runs each time nothing more has arrived yet.
    End pump(const std::function<bool(std::string_view)>& on_body, const std::function<void()>& before_wait = {});

private:
    UpstreamCall() = default;
    Result<bool> step(const std::function<void()>& before_wait = {});  // false when the transfer finished
    static std::size_t on_header(char* data, std::size_t size, std::size_t n, void* self);
    static std::size_t on_write(char* data, std::size_t size, std::size_t n, void* self);

    UpstreamPool* pool_ = nullptr;
    void* easy_ = nullptr;
    void* multi_ = nullptr;
    void* header_list_ = nullptr;
    std::string body_;
    bool added_ = false;
    bool head_done_ = false;
    bool finished_ = false;
    int result_code_ = 0;
    int status_ = 0;
    std::vector<std::pair<std::string, std::string>> headers_;
    std::string buffered_;
    outbound::OwnListener own_;
    std::unique_ptr<outbound::ListenerGuard> guard_;  // refers to own_
};

}  // namespace vexa::service
