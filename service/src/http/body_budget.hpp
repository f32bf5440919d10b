// A bound on the request-body bytes the service holds at once, over every
// connection of a lane. A body is charged as its bytes arrive, not at the
// size its head announces: a caller that announces a large body and then
// trickles it holds only what it sent, so many such uploads at once cannot
// take the room of bodies that are really coming, and many large uploads at
// once cannot grow the process without bound. A reservation is given back
// when its request has been answered.
#pragma once

#include <algorithm>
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

        std::size_t bytes() const { return bytes_; }
        // Takes `more` bytes from the budget into this reservation; false
        // (and nothing taken) when they do not fit in what is left now.
        bool grow(std::size_t more) {
            if (!budget_ || !budget_->take(more)) return false;
            bytes_ += more;
            return true;
        }

    private:
        friend class BodyBudget;
        Reservation(BodyBudget* b, std::size_t n) : budget_(b), bytes_(n) {}
        BodyBudget* budget_;
        std::size_t bytes_;
    };

    // Nothing when the bytes do not fit in what is left now.
    std::optional<Reservation> reserve(std::size_t bytes) {
        if (!take(bytes)) return std::nullopt;
        return Reservation(this, bytes);
    }
    std::size_t left() const { return left_.load(); }

private:
    bool take(std::size_t bytes) {
        std::size_t left = left_.load();
        while (true) {
            if (bytes > left) return false;
            if (left_.compare_exchange_weak(left, left - bytes)) return true;
        }
    }

    std::atomic<std::size_t> left_;
};

// Covers a body that has grown to `total` bytes, up to `limit`: the
// reservation grows in steps that double (as the text holding the body
// does), or by what is needed when the budget has less left.
inline bool cover_body(BodyBudget::Reservation& reservation, std::size_t total, std::size_t limit) {
    if (total <= reservation.bytes()) return true;
    std::size_t step = std::min(std::max(total, 2 * reservation.bytes()), std::max(limit, total));
    return reservation.grow(step - reservation.bytes()) || reservation.grow(total - reservation.bytes());
}

}  // namespace vexa::service
