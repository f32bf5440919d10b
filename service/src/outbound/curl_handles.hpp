// Owners for libcurl's easy handle and header/recipient lists, shared by
// every outbound transfer (HTTPS calls and mail).
#pragma once

#include <curl/curl.h>

#include <memory>

namespace vexa::service::outbound {

struct EasyDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using CurlList = std::unique_ptr<curl_slist, ListDeleter>;

}  // namespace vexa::service::outbound
