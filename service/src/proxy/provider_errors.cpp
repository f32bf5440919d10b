#include "proxy/provider_errors.hpp"

namespace vexa::service {

using Json = nlohmann::json;

int refusal_status(RefusalKind kind) {
    switch (kind) {
        case RefusalKind::BadRequest: return 400;
        case RefusalKind::Blocked: return 403;
        case RefusalKind::LimitReached: return 429;
        case RefusalKind::Unauthenticated: return 401;
        case RefusalKind::Unavailable: return 503;
        case RefusalKind::BadGateway: return 502;
        case RefusalKind::TooLarge: return 413;
    }
    return 500;
}

Json provider_error_body(const std::string& provider, RefusalKind kind, const std::string& message) {
    if (provider == "anthropic") {
        const char* type = "api_error";
        switch (kind) {
            case RefusalKind::BadRequest: type = "invalid_request_error"; break;
            case RefusalKind::Blocked: type = "permission_error"; break;
            case RefusalKind::LimitReached: type = "rate_limit_error"; break;
            case RefusalKind::Unauthenticated: type = "authentication_error"; break;
            case RefusalKind::Unavailable: type = "overloaded_error"; break;
            case RefusalKind::BadGateway: type = "api_error"; break;
            case RefusalKind::TooLarge: type = "request_too_large"; break;
        }
        return {{"type", "error"}, {"error", {{"type", type}, {"message", message}}}};
    }
    if (provider == "google") {
        const char* status = "INTERNAL";
        switch (kind) {
            case RefusalKind::BadRequest: status = "INVALID_ARGUMENT"; break;
            case RefusalKind::Blocked: status = "PERMISSION_DENIED"; break;
            case RefusalKind::LimitReached: status = "RESOURCE_EXHAUSTED"; break;
            case RefusalKind::Unauthenticated: status = "UNAUTHENTICATED"; break;
            case RefusalKind::Unavailable: status = "UNAVAILABLE"; break;
            case RefusalKind::BadGateway: status = "UNAVAILABLE"; break;
            case RefusalKind::TooLarge: status = "INVALID_ARGUMENT"; break;
        }
        return {{"error", {{"code", refusal_status(kind)}, {"message", message}, {"status", status}}}};
    }
    const char* type = "server_error";
    const char* code = "vexa_upstream_unreachable";
    switch (kind) {
        case RefusalKind::BadRequest:
            type = "invalid_request_error";
            code = "vexa_invalid_request";
            break;
        case RefusalKind::Blocked:
            type = "permission_error";
            code = "vexa_blocked";
            break;
        case RefusalKind::LimitReached:
            type = "rate_limit_error";
            code = "vexa_limit_reached";
            break;
        case RefusalKind::Unauthenticated:
            type = "invalid_request_error";
            code = "invalid_api_key";
            break;
        case RefusalKind::Unavailable:
            type = "server_error";
            code = "vexa_store_unavailable";
            break;
        case RefusalKind::BadGateway: break;
        case RefusalKind::TooLarge:
            type = "invalid_request_error";
            code = "request_too_large";
            break;
    }
    return {{"error", {{"message", message}, {"type", type}, {"param", nullptr}, {"code", code}}}};
}

}  // namespace vexa::service
