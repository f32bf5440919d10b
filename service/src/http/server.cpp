#include "http/server.hpp"

#include <sys/resource.h>
#include <sys/socket.h>
#include <array>
#include <atomic>
#include <optional>
#include <regex>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "http/answer_writer.hpp"
#include "http/body_budget.hpp"
#include "http/charged_body.hpp"
#include "http/request.hpp"
#include "http/request_head.hpp"
#include "http/response.hpp"
#include "http/worker_pool.hpp"
#include "support/ascii.hpp"

namespace vexa::service {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;
using boost::system::error_code;

namespace http_detail {

namespace {

struct Route {
    std::string method;
    std::regex pattern;
    Handler handler;
    BodyLimit limit;
    QuickAnswer quick;
    LaterHandler later;  // set: the route runs this instead of handler
    // What every path the pattern matches starts with, and whether that is
    // the whole pattern: most paths are told apart without running the
    // expression (the longest part of routing a poll otherwise).
    std::string prefix;
    bool literal = false;
};

// The pattern's leading plain characters; literal when nothing else follows.
// No prefix when the pattern has alternatives anywhere.
std::pair<std::string, bool> plain_start(const std::string& pattern) {
    if (pattern.find('|') != std::string::npos) return {"", false};
    constexpr std::string_view kSpecial = "\\^$.|?*+()[]{}";
    std::size_t end = pattern.find_first_of(kSpecial);
    if (end == std::string::npos) return {pattern, true};
    std::string prefix = pattern.substr(0, end);
    // A quantifier applies to the character before it.
    if (!prefix.empty() && std::string_view("?*+{").find(pattern[end]) != std::string_view::npos) prefix.pop_back();
    return {prefix, false};
}

// One request from its head to its answer. It stays where it was made
// (req.matches points into req.path).
struct Exchange {
    http::Request req;
    http::Response res;
    const Handler* run = nullptr;  // null: res already holds the answer
    const LaterHandler* later = nullptr;
    bool keep_alive = true;
    std::optional<BodyBudget::Reservation> reservation;
};

// Heads are read (and lingering bytes dropped) in pieces this size; most
// heads fit in one, and an idle connection keeps no more than that.
constexpr std::size_t kReadPiece = 4 * 1024;
// What a body is charged before its first bytes arrive (less when it
// announces less): room for most bodies whole, the rest charged as they come.
constexpr std::size_t kFirstBodyCharge = 16 * 1024;

}  // namespace

class Connection;

struct ServerCore {
    explicit ServerCore(const HttpOptions& o) : options(o), table(o.caps) {
        if (options.lanes.empty()) options.lanes.emplace_back();
        for (const Lane& lane : options.lanes) {
            budgets.push_back(std::make_unique<BodyBudget>(lane.body_budget_bytes));
            pools.push_back(std::make_unique<WorkerPool>(lane.max_workers, std::min<std::size_t>(lane.max_workers, 4),
                                                         std::chrono::seconds(30)));
        }
        lane_load.assign(options.lanes.size(), 0);
    }

    void accept();
    void on_accept(error_code ec, tcp::socket socket);
    void shut_down_on_io();
    void release_if_done();
    const Route* match(http::Request& req) const;
    void own_answer(Exchange& ex, int status, const char* detail) const;
    void shut_down_pools();

    // Declared so that on destruction the pools' threads are joined first,
    // then the I/O context drops the connections it still holds, while the
    // tables and budgets they leave are still there.
    HttpOptions options;
    std::vector<Route> routes;
    Guard guard;
    OwnAnswer own_answer_hook;
    RequestLog exception_log;
    AnswerLog answer_log;
    ConnectionTable table;
    std::unordered_map<ConnectionTable::Id, Connection*> open;
    ConnectionTable::Id next_id = 1;
    std::size_t busy = 0;  // connections whose request is with a worker (I/O thread only)
    // Per lane: requests posted to its pool and not yet handed back (I/O thread only).
    std::vector<std::size_t> lane_load;
    std::vector<std::unique_ptr<BodyBudget>> budgets;
    std::atomic<bool> running{false};
    std::atomic<bool> stop_requested{false};

    asio::io_context io{1};
    tcp::acceptor acceptor{io};
    asio::steady_timer accept_retry{io};
    asio::steady_timer stop_grace{io};
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work{asio::make_work_guard(io)};
    std::vector<std::unique_ptr<WorkerPool>> pools;
};

namespace {

void run_exchange(ServerCore& core, std::shared_ptr<Connection> conn, std::shared_ptr<Exchange> ex);

}  // namespace

// Everything here runs on the I/O thread, except the worker's answer,
// which touches only the socket's descriptor while the connection is busy
// (no read is pending then, and the descriptor stays open until it is
// handed back).
class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(ServerCore& core, tcp::socket socket, ConnectionTable::Id id, std::string peer, int peer_port)
        : core_(core),
          stream_(std::move(socket)),
          buffer_(core.options.max_head_bytes + 64 * 1024),
          id_(id),
          peer_(std::move(peer)),
          peer_port_(peer_port) {}
    ~Connection() {
        if (state_ != State::Closed) forget();
    }

    void start() { begin_request(true); }
    bool busy() const { return state_ == State::Busy; }
    bool parked() const { return parked_ != nullptr; }
    int fd() { return stream_.socket().native_handle(); }

    void close_now() {
        if (state_ == State::Closed) return;
        forget();
        stream_.close();
    }
    // Ends a busy connection's answer from the outside (stop): the worker's
    // next write fails and it hands the connection back.
    void cut() {
        ::shutdown(fd(), SHUT_RDWR);
        park_timer_.cancel();  // a parked answer ends now, its write failing
    }

    // A handler left ex's answer for later: the worker is free, and the
    // connection waits for give() or the end of the wait.
    void park(std::shared_ptr<Exchange> ex, std::chrono::milliseconds wait, std::shared_ptr<LaterAnswer> later,
              LaterAnswer::Fill on_timeout) {
        if (in_lane_) --core_.lane_load[lane_];
        in_lane_ = false;
        parked_ = std::move(ex);
        park_timer_.expires_after(core_.running ? wait : std::chrono::milliseconds(0));
        park_timer_.async_wait(
            [self = shared_from_this(), later = std::move(later), on_timeout = std::move(on_timeout)](error_code) {
                if (later->decide()) self->unpark(on_timeout);
            });
    }

    void unpark(const LaterAnswer::Fill& fill) {
        park_timer_.cancel();
        if (!parked_) return;
        ex_ = std::move(parked_);
        try {
            fill(ex_->res);
        } catch (...) {
            if (core_.exception_log) core_.exception_log(ex_->req);
            ex_->res = http::Response();
            core_.own_answer(*ex_, 500, "Internal error.");
        }
        write_on_io();
    }

    // Wires a parked answer's give() to this connection: it is answered on
    // the I/O thread, after the park (posted first) took effect.
    static std::shared_ptr<LaterAnswer> later_answer(ServerCore& core, std::weak_ptr<Connection> conn) {
        auto later = std::make_shared<LaterAnswer>();
        later->deliver_ = [&core, conn = std::move(conn)](LaterAnswer::Fill fill) {
            asio::post(core.io, [conn, fill = std::move(fill)] {
                if (auto c = conn.lock()) c->unpark(fill);
            });
        };
        return later;
    }

    void after_answer(bool keep_alive, bool cut_short) {
        --core_.busy;
        if (in_lane_) --core_.lane_load[lane_];
        in_lane_ = false;
        if (state_ != State::Closed) {
            if (!core_.running || cut_short) close_now();
            else if (keep_alive) begin_request(false);
            else linger();
        }
        core_.release_if_done();
    }

private:
    enum class State { Waiting, Busy, Lingering, Closed };

    void forget() {
        state_ = State::Closed;
        core_.table.remove(id_);
        core_.open.erase(id_);
    }

    std::string_view buffered() const {
        auto data = buffer_.data();
        return {static_cast<const char*>(data.data()), data.size()};
    }

    void set_waiting() {
        state_ = State::Waiting;
        core_.table.set_waiting(id_, true);
    }

    void begin_request(bool first) {
        set_waiting();
        // A body read grows the buffer; a connection left idle gives that
        // back, down to one read piece (freeing and taking that again for
        // every request would cost more than it keeps).
        if (buffer_.size() == 0 && buffer_.capacity() > kReadPiece) buffer_.shrink_to_fit();
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(core_.options.max_head_bytes));
        // Bodies are bounded per route once the head names one.
        parser_->body_limit(boost::none);
        ex_ = std::make_shared<Exchange>();
        lane_ = 0;
        scanned_ = 0;
        head_started_ = first || buffer_.size() > 0;
        stream_.expires_after(head_started_ ? core_.options.head_timeout : core_.options.idle_timeout);
        look_for_head();
    }

    void look_for_head() {
        // Empty lines before a request line are allowed (and dropped).
        while (scanned_ == 0 && buffered().substr(0, 2) == "\r\n") buffer_.consume(2);
        std::string_view view = buffered();
        auto end = view.find("\r\n\r\n", scanned_ >= 3 ? scanned_ - 3 : 0);
        if (end != std::string_view::npos) return on_head(end + 4);
        // A CR as the last byte may yet be followed by its LF.
        std::size_t settled = !view.empty() && view.back() == '\r' ? view.size() - 1 : view.size();
        if (head_has_loose_lines(view.substr(0, settled), scanned_)) return refuse(400, "Bad request.", true);
        if (view.size() >= core_.options.max_head_bytes) return refuse(431, "Request head is too large.", true);
        scanned_ = settled;
        read_head_bytes();
    }

    void read_head_bytes() {
        std::size_t room = std::min(kReadPiece, core_.options.max_head_bytes - buffer_.size());
        stream_.async_read_some(buffer_.prepare(room), [self = shared_from_this()](error_code ec, std::size_t n) {
            if (self->state_ == State::Closed) return;
            if (ec) return self->close_now();
            self->buffer_.commit(n);
            if (!self->head_started_) {
                self->head_started_ = true;
                self->stream_.expires_after(self->core_.options.head_timeout);
            }
            self->look_for_head();
        });
    }

    void on_head(std::size_t length) {
        std::string_view raw = buffered().substr(0, length);
        if (head_has_loose_lines(raw, scanned_)) return refuse(400, "Bad request.", true);
        error_code ec;
        parser_->put(asio::buffer(raw.data(), raw.size()), ec);
        if (ec || !parser_->is_header_done()) return refuse(400, "Bad request.", true);
        buffer_.consume(length);

        const auto& head = parser_->get();
        http::Request& req = ex_->req;
        req.method = std::string(head.method_string());
        req.target = std::string(head.target());
        req.version = head.version() == 10 ? "HTTP/1.0" : "HTTP/1.1";
        for (const auto& field : head)
            req.headers.emplace(std::string(field.name_string()), std::string(field.value()));
        req.remote_addr = peer_;
        req.remote_port = peer_port_;
        if (int refusal = refusal_for_head(req, core_.options.max_target_bytes))
            return refuse(refusal, refusal == 414 ? "Request target is too long." : "Bad request.", true);
        split_target(req);
        ex_->keep_alive = parser_->keep_alive();
        const bool has_body = !parser_->is_done();

        if (core_.guard) {
            GuardDecision decision = core_.guard(req, ex_->res);
            lane_ = decision.lane < core_.pools.size() ? decision.lane : 0;
            req.lane = lane_;
            if (decision.verdict == GuardVerdict::Answered) return dispatch(has_body);
        }
        route_ = core_.match(req);
        if (!route_) return refuse(404, "Not found.", has_body);
        if (!has_body) {
            if (route_->quick && answer_quickly()) return;
            run_route();
            return dispatch(false);
        }
        std::size_t limit = route_->limit.max_bytes ? route_->limit.max_bytes : core_.options.default_body_bytes;
        auto announced = parser_->content_length();
        if (announced && *announced > limit) return too_large();
        std::size_t first = std::min(announced ? static_cast<std::size_t>(*announced) : limit, kFirstBodyCharge);
        auto reserved = core_.budgets[lane_]->reserve(first);
        if (!reserved) return refuse_body();
        ex_->reservation.emplace(std::move(*reserved));
        parser_->body_limit(static_cast<std::uint64_t>(limit));
        parser_->get().body().reservation = &*ex_->reservation;
        parser_->get().body().limit = limit;
        stream_.expires_after(core_.options.body_timeout);
        if (req.version == "HTTP/1.1" && equals_ascii_case_insensitive(req.header("Expect"), "100-continue")) {
            static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
            asio::async_write(stream_, asio::buffer(kContinue.data(), kContinue.size()),
                              [self = shared_from_this()](error_code wec, std::size_t) {
                                  if (self->state_ == State::Closed) return;
                                  if (wec) return self->close_now();
                                  self->read_body();
                              });
            return;
        }
        read_body();
    }

    void read_body() {
        bhttp::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](error_code ec, std::size_t) {
            if (self->state_ == State::Closed) return;
            if (ec == bhttp::error::body_limit) return self->too_large();
            if (ec == body_room_full()) return self->refuse_body();
            if (ec) {
                // A malformed body (a bad chunk) is answered; a peer that went
                // away or ran out of time is not.
                bool malformed = ec.category() == bhttp::make_error_code(bhttp::error::bad_chunk).category() &&
                                 ec != bhttp::error::partial_message && ec != bhttp::error::end_of_stream;
                if (malformed) return self->refuse(400, "Bad request.", true);
                return self->close_now();
            }
            self->ex_->req.body = std::move(self->parser_->get().body().text);
            self->run_route();
            self->dispatch(false);
        });
    }

    void run_route() {
        ex_->run = &route_->handler;
        if (route_->later) ex_->later = &route_->later;
    }

    void too_large() {
        ex_->reservation.reset();
        if (route_ && route_->limit.on_too_large) {
            ex_->run = &route_->limit.on_too_large;
            return dispatch(true);
        }
        refuse(400, "Request body is too large.", true);
    }

    void refuse_body() {
        ex_->reservation.reset();
        ex_->res.set_header("Retry-After", "1");
        refuse(503, "The service is holding too many request bodies; retry shortly.", true);
    }

    void refuse(int status, const char* detail, bool close) {
        core_.own_answer(*ex_, status, detail);
        dispatch(close);
    }

    void become_busy(bool close) {
        state_ = State::Busy;
        core_.table.set_waiting(id_, false);
        ++core_.busy;
        stream_.expires_never();
        if (close) ex_->keep_alive = false;
        parser_.reset();
        route_ = nullptr;
    }

    void dispatch(bool close) {
        const Lane& lane = core_.options.lanes[lane_];
        if (core_.lane_load[lane_] >= lane.max_workers + lane.max_waiting) {
            // Every worker of the lane is busy and its queue is full: say so
            // now instead of holding the connection in a queue.
            ex_->res = http::Response();
            ex_->res.set_header("Retry-After", "1");
            core_.own_answer(*ex_, 503, "The service is answering too many requests of this kind; retry shortly.");
            become_busy(true);
            write_on_io();
            return;
        }
        become_busy(close);
        ++core_.lane_load[lane_];
        in_lane_ = true;
        core_.pools[lane_]->post([core = &core_, self = shared_from_this(), ex = std::move(ex_)]() mutable {
            run_exchange(*core, std::move(self), std::move(ex));
        });
    }

    // The route's quick answer, written from here without waiting: the
    // socket takes a small answer at once, and a peer slow to read it is
    // waited for asynchronously like a slow head. False when the route
    // declined and its handler is to answer.
    bool answer_quickly() {
        http::Response& res = ex_->res;
        try {
            if (!route_->quick(ex_->req, res)) return false;
        } catch (...) {
            if (core_.exception_log) core_.exception_log(ex_->req);
            res = http::Response();
            core_.own_answer(*ex_, 500, "Internal error.");
            dispatch(false);
            return true;
        }
        if (res.stream) {
            ex_->run = nullptr;  // written by a worker like any streamed answer
            dispatch(false);
            return true;
        }
        become_busy(false);
        write_on_io();
        return true;
    }

    // Writes ex_'s plain answer from the I/O thread, asynchronously.
    void write_on_io() {
        http::Response& res = ex_->res;
        if (res.status < 0) res.status = 200;
        AnswerFraming framing;
        framing.keep_alive = ex_->keep_alive && core_.running;
        framing.http10 = ex_->req.version == "HTTP/1.0";
        framing.head_only = ex_->req.method == "HEAD";
        head_out_ = answer_head(res, framing);
        std::array<asio::const_buffer, 2> out{asio::buffer(head_out_), asio::const_buffer()};
        if (answer_has_body(res, framing)) out[1] = asio::buffer(res.body);
        stream_.expires_after(core_.options.write_timeout);
        asio::async_write(stream_, out,
                          [self = shared_from_this(), keep = framing.keep_alive](error_code ec, std::size_t) {
                              self->stream_.expires_never();
                              if (self->core_.answer_log) self->core_.answer_log(self->ex_->req, self->ex_->res);
                              self->ex_.reset();
                              self->head_out_.clear();
                              self->after_answer(keep && !ec, static_cast<bool>(ec));
                          });
    }

    // Closes our side, then drops what the peer still sends until it closes
    // too or the linger time ends.
    void linger() {
        state_ = State::Lingering;
        core_.table.set_waiting(id_, true);
        error_code ec;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
        if (ec) return close_now();
        buffer_.consume(buffer_.size());
        stream_.expires_after(core_.options.linger);
        drain();
    }

    void drain() {
        stream_.async_read_some(buffer_.prepare(kReadPiece), [self = shared_from_this()](error_code ec, std::size_t n) {
            if (self->state_ == State::Closed) return;
            if (ec) return self->close_now();
            self->buffer_.commit(n);
            self->buffer_.consume(n);
            self->drain();
        });
    }

    ServerCore& core_;
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    const ConnectionTable::Id id_;
    const std::string peer_;
    const int peer_port_;
    State state_ = State::Waiting;
    std::optional<bhttp::request_parser<ChargedBody>> parser_;
    std::shared_ptr<Exchange> parked_;  // a request whose answer comes later
    asio::steady_timer park_timer_{stream_.get_executor()};
    std::shared_ptr<Exchange> ex_;
    std::string head_out_;  // a quick answer's head while it is written
    const Route* route_ = nullptr;
    std::size_t lane_ = 0;
    bool in_lane_ = false;     // counted in the lane's load until handed back
    std::size_t scanned_ = 0;  // head bytes already checked for loose line ends
    bool head_started_ = false;
};

namespace {

void run_exchange(ServerCore& core, std::shared_ptr<Connection> conn, std::shared_ptr<Exchange> ex) {
    if (ex->run) {
        Parking parking;
        try {
            if (ex->later) {
                parking.park_ = [&core, &conn, &ex](std::chrono::milliseconds wait, LaterAnswer::Fill on_timeout) {
                    auto later = Connection::later_answer(core, conn);
                    // Posted before the handler can hand `later` to anyone,
                    // so the park is in place before any give() arrives.
                    asio::post(core.io, [conn, ex, wait, later, on_timeout = std::move(on_timeout)]() mutable {
                        conn->park(std::move(ex), wait, std::move(later), std::move(on_timeout));
                    });
                    return later;
                };
                (*ex->later)(ex->req, ex->res, parking);
                if (parking.parked()) return;
            } else {
                (*ex->run)(ex->req, ex->res);
            }
        } catch (...) {
            if (core.exception_log) core.exception_log(ex->req);
            if (parking.parked()) return;  // answered when its wait ends
            ex->res = http::Response();
            core.own_answer(*ex, 500, "Internal error.");
        }
    }
    if (ex->res.status < 0) ex->res.status = 200;
    AnswerFraming framing;
    framing.keep_alive = ex->keep_alive && core.running;
    framing.http10 = ex->req.version == "HTTP/1.0";
    framing.head_only = ex->req.method == "HEAD";
    framing.write_timeout = core.options.write_timeout;
    AnswerEnd end = AnswerEnd::Cut;
    try {
        end = write_answer(conn->fd(), ex->res, framing);
    } catch (...) {
        // A stream provider that throws ends its answer like one that gives up.
    }
    if (core.answer_log) core.answer_log(ex->req, ex->res);
    bool keep = end == AnswerEnd::Complete && framing.keep_alive;
    bool cut = end == AnswerEnd::Cut;
    asio::post(core.io, [conn = std::move(conn), keep, cut] { conn->after_answer(keep, cut); });
    // What the answer held (a proxied call stores its row when released)
    // goes after the connection is free for the caller's next request.
    ex.reset();
}

}  // namespace

void ServerCore::own_answer(Exchange& ex, int status, const char* detail) const {
    ex.run = nullptr;
    ex.res.status = status;
    if (own_answer_hook) own_answer_hook(ex.req, ex.res, status, detail);
}

const Route* ServerCore::match(http::Request& req) const {
    const std::string& method = req.method == "HEAD" ? std::string("GET") : req.method;
    for (const Route& r : routes) {
        if (r.method != method) continue;
        if (r.literal) {
            if (req.path == r.prefix) return &r;  // the expression could only say the same
            continue;
        }
        if (req.path.compare(0, r.prefix.size(), r.prefix) != 0) continue;
        try {
            if (std::regex_match(req.path, req.matches, r.pattern)) return &r;
        } catch (const std::regex_error&) {
            return nullptr;  // a path too complex to match answers 404
        }
    }
    return nullptr;
}

void ServerCore::accept() {
    acceptor.async_accept(io, [this](error_code ec, tcp::socket socket) { on_accept(ec, std::move(socket)); });
}

void ServerCore::on_accept(error_code ec, tcp::socket socket) {
    if (!running) return;
    if (ec) {
        if (ec == asio::error::operation_aborted) return;
        // Out of descriptors or a like passing failure: try again shortly
        // instead of spinning on it.
        accept_retry.expires_after(std::chrono::milliseconds(50));
        accept_retry.async_wait([this](error_code wec) {
            if (!wec && running) accept();
        });
        return;
    }
    error_code ignored;
    // Answers go out as a head and then a body (or chunks); with Nagle a
    // client's delayed acknowledgement would hold each body back.
    socket.set_option(tcp::no_delay(true), ignored);
    auto remote = socket.remote_endpoint(ignored);
    std::string peer = remote.address().to_string();
    auto admission = table.admit(peer);
    if (admission.evict) {
        if (auto it = open.find(*admission.evict); it != open.end()) it->second->close_now();
    }
    if (admission.admitted) {
        ConnectionTable::Id id = next_id++;
        auto conn = std::make_shared<Connection>(*this, std::move(socket), id, peer, remote.port());
        open.emplace(id, conn.get());
        table.add(id, peer);
        conn->start();
    } else {
        socket.close(ignored);  // every connection of this peer is being answered
    }
    accept();
}

void ServerCore::shut_down_on_io() {
    error_code ignored;
    acceptor.close(ignored);
    accept_retry.cancel();
    std::vector<std::shared_ptr<Connection>> all;
    for (auto& [id, conn] : open) all.push_back(conn->shared_from_this());
    for (auto& conn : all) {
        if (!conn->busy()) conn->close_now();
        else if (conn->parked()) conn->cut();
    }
    // An answer the stop hooks woke (an event stream's last chunk) gets a
    // moment to go out whole; whatever is still being answered then is cut.
    stop_grace.expires_after(options.linger);
    stop_grace.async_wait([this](error_code ec) {
        if (ec) return;
        std::vector<std::shared_ptr<Connection>> busy_now;
        for (auto& [id, conn] : open)
            if (conn->busy()) busy_now.push_back(conn->shared_from_this());
        for (auto& conn : busy_now) conn->cut();
    });
    release_if_done();
}

void ServerCore::shut_down_pools() {
    for (auto& pool : pools) pool->shutdown();
}

void ServerCore::release_if_done() {
    if (running || busy != 0) return;
    work.reset();
    stop_grace.cancel();
}

}  // namespace http_detail

using http_detail::ServerCore;

HttpServer::HttpServer(HttpOptions options) : core_(std::make_unique<ServerCore>(options)) {}

HttpServer::~HttpServer() { core_->shut_down_pools(); }

HttpServer& HttpServer::add(const char* method, const std::string& pattern, Handler handler, BodyLimit limit,
                            QuickAnswer quick, LaterHandler later) {
    auto [prefix, literal] = http_detail::plain_start(pattern);
    core_->routes.push_back(http_detail::Route{method, std::regex(pattern), std::move(handler), std::move(limit),
                                               std::move(quick), std::move(later), std::move(prefix), literal});
    return *this;
}

HttpServer& HttpServer::Get(const std::string& p, Handler h, BodyLimit l) {
    return add("GET", p, std::move(h), std::move(l));
}
HttpServer& HttpServer::GetQuick(const std::string& p, QuickAnswer q, Handler h) {
    return add("GET", p, std::move(h), {}, std::move(q));
}
HttpServer& HttpServer::Post(const std::string& p, Handler h, BodyLimit l) {
    return add("POST", p, std::move(h), std::move(l));
}
HttpServer& HttpServer::PostLater(const std::string& p, LaterHandler h, BodyLimit l) {
    return add("POST", p, {}, std::move(l), {}, std::move(h));
}
HttpServer& HttpServer::Put(const std::string& p, Handler h, BodyLimit l) {
    return add("PUT", p, std::move(h), std::move(l));
}
HttpServer& HttpServer::Patch(const std::string& p, Handler h, BodyLimit l) {
    return add("PATCH", p, std::move(h), std::move(l));
}
HttpServer& HttpServer::Delete(const std::string& p, Handler h, BodyLimit l) {
    return add("DELETE", p, std::move(h), std::move(l));
}
HttpServer& HttpServer::Options(const std::string& p, Handler h, BodyLimit l) {
    return add("OPTIONS", p, std::move(h), std::move(l));
}

void HttpServer::set_guard(Guard guard) { core_->guard = std::move(guard); }
void HttpServer::set_own_answer(OwnAnswer answer) { core_->own_answer_hook = std::move(answer); }
void HttpServer::set_exception_log(RequestLog log) { core_->exception_log = std::move(log); }
void HttpServer::set_answer_log(AnswerLog log) { core_->answer_log = std::move(log); }

Result<void> HttpServer::bind(const std::string& host, std::uint16_t port) {
    error_code ec;
    auto address = asio::ip::make_address(host, ec);
    if (ec) return fail(ErrorKind::InvalidInput, "bind host is not an address");
    tcp::endpoint endpoint(address, port);
    auto& acceptor = core_->acceptor;
    acceptor.open(endpoint.protocol(), ec);
    if (!ec) acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) acceptor.bind(endpoint, ec);
    // SOMAXCONN: a burst of new connections waits in the kernel's queue
    // instead of losing SYNs (which clients retry only after a second).
    if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        acceptor.close(ec);
        return fail(ErrorKind::Os, "could not listen on the bind address");
    }
    // Room for the connections within the open-file limit, leaving
    // descriptors for the store, the upstream calls and the logs.
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) {
        std::size_t soft = static_cast<std::size_t>(files.rlim_cur);
        std::size_t reserve = std::min<std::size_t>(1024, soft / 2);
        ConnectionCaps caps = core_->options.caps;
        caps.total = std::max<std::size_t>(1, std::min(caps.total, soft - reserve));
        caps.per_peer = std::min(caps.per_peer, caps.total);
        core_->table = ConnectionTable(caps);
    }
    core_->running = !core_->stop_requested;
    return ok();
}

Result<void> HttpServer::run() {
    if (!core_->acceptor.is_open()) return fail(ErrorKind::InvalidInput, "server is not bound");
    if (core_->stop_requested) return ok();
    core_->accept();
    while (true) {
        try {
            core_->io.run();
            break;
        } catch (...) {
            // A handler on the I/O thread failed (out of memory): the others
            // go on being served.
        }
    }
    core_->shut_down_pools();
    return ok();
}

void HttpServer::stop() {
    core_->stop_requested = true;
    core_->running = false;
    for (const auto& hook : stop_hooks_) hook();
    asio::post(core_->io, [core = core_.get()] { core->shut_down_on_io(); });
}

void HttpServer::on_stop(std::function<void()> hook) { stop_hooks_.push_back(std::move(hook)); }

bool HttpServer::is_running() const { return core_->running; }

std::uint16_t HttpServer::port() const {
    error_code ec;
    auto endpoint = core_->acceptor.local_endpoint(ec);
    return ec ? 0 : endpoint.port();
}

}  // namespace vexa::service
