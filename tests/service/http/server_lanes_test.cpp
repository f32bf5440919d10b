// Lanes: a lane whose workers are all held and whose queue is full answers
// 503 at once, and a lane whose body room is taken (by bytes that arrived,
// not by sizes announced) refuses further bodies, while another lane's
// requests are answered as if nothing were happening.
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "http/request.hpp"
#include "http/response.hpp"
#include "http/server.hpp"
#include "service/raw_socket.hpp"

namespace vexa::service {
namespace {

using vexa::test::connect_loopback;
using vexa::test::read_answer_status;
using vexa::test::send_all;

// Handlers on /hold wait here until the test ends.
struct Gate {
    std::mutex mu;
    std::condition_variable cv;
    int held = 0;
    bool open = false;

    void hold() {
        std::unique_lock lock(mu);
        ++held;
        cv.notify_all();
        cv.wait(lock, [this] { return open; });
    }
    bool wait_held(int n) {
        std::unique_lock lock(mu);
        return cv.wait_for(lock, std::chrono::seconds(10), [&] { return held >= n; });
    }
    void release() {
        std::lock_guard lock(mu);
        open = true;
        cv.notify_all();
    }
};

class ServerLanes : public ::testing::Test {
protected:
    void SetUp() override {
        HttpOptions options;
        // Lane 0: the crowd, one worker, one waiting place, room for a few
        // small bodies. Lane 1: callers the guard trusts.
        options.lanes = {Lane{1, 64 * 1024, 1}, Lane{8, 64 * 1024, 8}};
        server_ = std::make_unique<HttpServer>(options);
        server_->set_guard([](const http::Request& req, http::Response&) {
            return GuardDecision{GuardVerdict::Continue, req.has_header("X-Trusted") ? 1u : 0u};
        });
        server_->Get("/hold", [this](const http::Request&, http::Response& res) {
            gate_.hold();
            res.set_content("held", "text/plain");
        });
        server_->Get("/quick", [](const http::Request&, http::Response& res) { res.set_content("ok", "text/plain"); });
        server_->PostLater("/later", [this](const http::Request& req, http::Response&, Parking& parking) {
            auto wait = std::chrono::milliseconds(req.has_header("X-Soon") ? 50 : 60'000);
            auto later = parking.park(wait, [](http::Response& res) { res.set_content("timed out", "text/plain"); });
            std::lock_guard lock(gate_.mu);
            parked_.push_back(later);
            gate_.cv.notify_all();
        });
        server_->Post("/wake", [this](const http::Request&, http::Response& res) {
            std::lock_guard lock(gate_.mu);
            for (auto& later : parked_)
                if (later->decide()) later->give([](http::Response& r) { r.set_content("woken", "text/plain"); });
            res.set_content("ok", "text/plain");
        });
        server_->Post("/upload",
                      [](const http::Request&, http::Response& res) { res.set_content("ok", "text/plain"); });
        ASSERT_TRUE(server_->bind("127.0.0.1", 0));
        port_ = server_->port();
        thread_ = std::thread([this] { (void)server_->run(); });
    }
    void TearDown() override {
        gate_.release();
        server_->stop();
        thread_.join();
    }

    vexa::UniqueFd open(const std::string& head) const {
        vexa::UniqueFd fd = connect_loopback(port_);
        EXPECT_TRUE(fd);
        EXPECT_TRUE(send_all(fd.get(), head));
        return fd;
    }
    int ask(const std::string& target, bool trusted) const {
        vexa::UniqueFd fd = open("GET " + target + " HTTP/1.1\r\nHost: x\r\n" + (trusted ? "X-Trusted: 1\r\n" : "") +
                                 "Connection: close\r\n\r\n");
        return read_answer_status(fd.get(), std::chrono::seconds(10));
    }

    Gate gate_;
    std::vector<std::shared_ptr<LaterAnswer>> parked_;  // under gate_.mu
    std::unique_ptr<HttpServer> server_;
    std::thread thread_;
    std::uint16_t port_ = 0;
};

TEST_F(ServerLanes, AFullLaneAnswersBusyAtOnceAndAnotherLaneIsServed) {
    const std::string hold = "GET /hold HTTP/1.1\r\nHost: x\r\n\r\n";
    vexa::UniqueFd running = open(hold);
    ASSERT_TRUE(gate_.wait_held(1));
    vexa::UniqueFd waiting = open(hold);
    // The lane's worker is held and its one waiting place taken: a third
    // request of the lane is told so, a request of the other lane is served.
    int full = 0;
    for (int i = 0; i < 100 && full != 503; ++i) full = ask("/quick", false);
    EXPECT_EQ(full, 503);
    EXPECT_EQ(ask("/quick", true), 200);
    vexa::UniqueFd trusted_hold = open("GET /hold HTTP/1.1\r\nHost: x\r\nX-Trusted: 1\r\n\r\n");
    EXPECT_TRUE(gate_.wait_held(2)) << "the trusted lane has workers of its own";
}

TEST_F(ServerLanes, BodiesAreChargedAsTheyArriveAndALanesRoomIsItsOwn) {
    auto upload_head = [](bool trusted, std::size_t length, bool expect) {
        return "POST /upload HTTP/1.1\r\nHost: x\r\n" + std::string(trusted ? "X-Trusted: 1\r\n" : "") +
               "Content-Length: " + std::to_string(length) + "\r\n" + (expect ? "Expect: 100-continue\r\n" : "") +
               "\r\n";
    };
    // Announcing far more than the lane's room holds only the first charge
    // until bytes arrive: four such uploads fit, and then the room is full.
    std::vector<vexa::UniqueFd> announced;
    for (int i = 0; i < 4; ++i) {
        announced.push_back(open(upload_head(false, 1000000, true)));
        ASSERT_EQ(read_answer_status(announced.back().get(), std::chrono::seconds(10)), 100) << i;
    }
    vexa::UniqueFd over = open(upload_head(false, 1000000, true));
    EXPECT_EQ(read_answer_status(over.get(), std::chrono::seconds(10)), 503);
    auto upload = [&](bool trusted) {
        vexa::UniqueFd fd = open(upload_head(trusted, 20 * 1024, false) + std::string(20 * 1024, 'y'));
        return read_answer_status(fd.get(), std::chrono::seconds(10));
    };
    // The crowd's room is full; the trusted lane's is not.
    EXPECT_EQ(upload(false), 503);
    EXPECT_EQ(upload(true), 200);
}

TEST_F(ServerLanes, ParkedAnswersHoldNoWorkerAndAreAnsweredOnce) {
    // Far more parked requests than the lane has workers and waiting
    // places, each parked before the next comes.
    std::vector<vexa::UniqueFd> parked;
    for (std::size_t i = 0; i < 8; ++i) {
        parked.push_back(open("POST /later HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n"));
        std::unique_lock lock(gate_.mu);
        ASSERT_TRUE(gate_.cv.wait_for(lock, std::chrono::seconds(10), [&] { return parked_.size() == i + 1; }));
    }
    EXPECT_EQ(ask("/quick", false), 200) << "the lane's worker is free";
    vexa::UniqueFd soon = open("POST /later HTTP/1.1\r\nHost: x\r\nX-Soon: 1\r\nContent-Length: 0\r\n\r\n");
    EXPECT_EQ(read_answer_status(soon.get(), std::chrono::seconds(10)), 200) << "its wait ended";
    // The wake answers the eight still parked (the timed-out one is decided
    // already and keeps its answer), each once, on its kept-alive connection.
    vexa::UniqueFd wake = open("POST /wake HTTP/1.1\r\nHost: x\r\nX-Trusted: 1\r\nContent-Length: 0\r\n\r\n");
    EXPECT_EQ(read_answer_status(wake.get(), std::chrono::seconds(10)), 200);
    for (auto& fd : parked) EXPECT_EQ(read_answer_status(fd.get(), std::chrono::seconds(10)), 200);
    for (auto& fd : parked) {
        ASSERT_TRUE(send_all(fd.get(), "GET /quick HTTP/1.1\r\nHost: x\r\n\r\n"));
        EXPECT_EQ(read_answer_status(fd.get(), std::chrono::seconds(10)), 200);
    }
}

}  // namespace
}  // namespace vexa::service
