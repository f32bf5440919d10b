// The parser's body type for request bodies: a text that grows as bytes
// arrive (never set aside at the size a head announces), each growth
// charged to the request's body reservation first. When the lane's budget
// has no room for what arrived, reading stops with body_room_full().
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/optional.hpp>
#include <boost/system/error_code.hpp>

#include "http/body_budget.hpp"

namespace vexa::service {

inline boost::system::error_code body_room_full() {
    return boost::system::errc::make_error_code(boost::system::errc::not_enough_memory);
}

struct ChargedBody {
    struct value_type {
        std::string text;
        BodyBudget::Reservation* reservation = nullptr;  // uncharged when null
        std::size_t limit = 0;
    };

    static std::uint64_t size(const value_type& body) { return body.text.size(); }

    class reader {
    public:
        template <bool isRequest, class Fields>
        reader(boost::beast::http::header<isRequest, Fields>&, value_type& body) : body_(body) {}

        void init(const boost::optional<std::uint64_t>&, boost::system::error_code& ec) { ec = {}; }

        template <class ConstBufferSequence>
        std::size_t put(const ConstBufferSequence& buffers, boost::system::error_code& ec) {
            const std::size_t n = boost::asio::buffer_size(buffers);
            const std::size_t had = body_.text.size();
            if (body_.reservation && !cover_body(*body_.reservation, had + n, body_.limit)) {
                ec = body_room_full();
                return 0;
            }
            body_.text.resize(had + n);
            ec = {};
            return boost::asio::buffer_copy(boost::asio::buffer(&body_.text[had], n), buffers);
        }

        void finish(boost::system::error_code& ec) { ec = {}; }

    private:
        value_type& body_;
    };
};

}  // namespace vexa::service
