/*
 * Maps a status number to its phrase with one switch over string literals, so a lookup allocates
 * nothing, shares no state and may run on several threads at once.
 */
#include "http/status_text.hpp"

namespace vexa::http {

// The pointer refers to a literal with static lifetime: callers may keep it and must not free it.
const char* status_text(int status) {
    switch (status) {
        case 100: return "Continue";
        case 200: return "OK";
        case 201: return "Created";
        case 202: return "Accepted";
        case 204: return "No Content";
        case 206: return "Partial Content";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 304: return "Not Modified";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 402: return "Payment Required";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 408: return "Request Timeout";
        case 409: return "Conflict";
        case 410: return "Gone";
        case 412: return "Precondition Failed";
        case 413: return "Payload Too Large";
        case 414: return "URI Too Long";
        case 415: return "Unsupported Media Type";
        case 422: return "Unprocessable Entity";
        case 423: return "Locked";
        case 429: return "Too Many Requests";
        case 431: return "Request Header Fields Too Large";
        case 500: return "Internal Server Error";
        case 501: return "Not Implemented";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        case 504: return "Gateway Timeout";
        // Not a registered HTTP code; without this case 529 would read "Status".
        case 529: return "Site Overloaded";
        // Takes unlisted codes such as 307 as well as nonsense like 0 or -1, so the result is
        // never null.
        default: return "Status";
    }
}

}  // namespace vexa::http
