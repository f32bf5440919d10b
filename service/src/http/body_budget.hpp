// A bound on the request-body bytes the service holds at once, over every
// connection of a lane: a body is admitted only when its size (or, for a
// chunked body, its route's limit) fits in what is left, so many large
// uploads at once cannot grow the process without bound. The reservation is given
// back when the request has been answered.
#pragma once

#include <atomic>
#include <cstddef>
#include <optional>
#include <utility>

namespace vexa::service {

class BodyBudget {
public:
    explicit BodyBudget(std::size_t total_bytes) : left_(total_bytes) {}
    BodyBudget(const BodyBudget&) = delete;
    BodyBudget& operator=(const BodyBudget&) = delete;

    class Reservation {
    public:
        Reservation(Reservation&& other) noexcept
            : budget_(std::exchange(other.budget_, nullptr)), bytes_(other.bytes_) {}
        Reservation& operator=(Reservation&&) = delete;
        Reservation(const Reservation&) = delete;
        ~Reservation() {
            if (budget_) budget_->left_.fetch_add(bytes_);
        }

    private:
        friend class BodyBudget;
        Reservation(BodyBudget* b, std::size_t n) : budget_(b), bytes_(n) {}
        BodyBudget* budget_;
        std::size_t bytes_;
    };

    // Nothing when the bytes do not fit in what is left now.
    std::optional<Reservation> reserve(std::size_t bytes) {
        std::size_t left = left_.load();
        while (true) {
            if (bytes > left) return std::nullopt;
            if (left_.compare_exchange_weak(left, left - bytes)) return Reservation(this, bytes);
        }
    }
    std::size_t left() const { return left_.load(); }

private:
    std::atomic<std::size_t> left_;
};

}  // namespace vexa::service
