#include "collectors/report_fetch.hpp"

#include "outbound/https_call.hpp"

namespace vexa::service {

Result<FetchAnswer> fetch_report(const std::string& url,
                                 const std::vector<std::pair<std::string, std::string>>& headers,
                                 std::chrono::milliseconds timeout, const outbound::OwnListener& own,
                                 std::size_t max_bytes) {
    outbound::Request request;
    request.url = url;
    request.headers = headers;
    request.headers.emplace_back("Accept", "application/json");
    request.connect_timeout = timeout;
    request.total_timeout = timeout;
    request.max_answer_bytes = max_bytes;
    auto got = outbound::call(request, own);
    if (!got) {
        const Error& e = got.error();
        if (e.kind == ErrorKind::TimedOut)
            return fail(ErrorKind::TimedOut, "The provider's usage API did not answer in time.");
        if (e.message == outbound::kOwnListener) return fail(ErrorKind::InvalidInput, outbound::kOwnListener);
        if (e.message == outbound::kTooLarge)
            return fail(ErrorKind::InvalidInput, "The usage report answer is too large.");
        return fail(ErrorKind::Other, "The provider's usage API could not be reached.");
    }
    return FetchAnswer{got->status, std::move(got->body)};
}

}  // namespace vexa::service
