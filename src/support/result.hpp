// Failures travel as values: every fallible call returns Result<T>, an error
// carries a kind and a fixed message, and callers return early on failure.
// g++ 12 has no std::expected in C++20 mode, so this is the small stand-in.
#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace vexa {

enum class ErrorKind { InvalidInput, TimedOut, Os, Other };

struct Error {
    ErrorKind kind = ErrorKind::Other;
    int os_code = 0;
    std::string message;
};

inline Error make_error(ErrorKind kind, std::string message) { return Error{kind, 0, std::move(message)}; }
// An operating-system failure: the call's name, then the errno text.
Error os_error(const char* call, int err);

struct Unexpected {
    Error error;
};
inline Unexpected fail(Error e) { return Unexpected{std::move(e)}; }
inline Unexpected fail(ErrorKind kind, std::string message) { return Unexpected{make_error(kind, std::move(message))}; }

template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    Result(Unexpected u) : v_(std::in_place_index<1>, std::move(u.error)) {}

    bool has_value() const { return v_.index() == 0; }
    explicit operator bool() const { return has_value(); }
    T& value() & {
        assert(has_value());
        return std::get<0>(v_);
    }
    const T& value() const& {
        assert(has_value());
        return std::get<0>(v_);
    }
    T&& value() && {
        assert(has_value());
        return std::get<0>(std::move(v_));
    }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    const Error& error() const {
        assert(!has_value());
        return std::get<1>(v_);
    }
    Error&& take_error() {
        assert(!has_value());
        return std::get<1>(std::move(v_));
    }

private:
    std::variant<T, Error> v_;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Unexpected u) : error_(std::move(u.error)), failed_(true) {}
    bool has_value() const { return !failed_; }
    explicit operator bool() const { return !failed_; }
    const Error& error() const {
        assert(failed_);
        return error_;
    }
    Error&& take_error() {
        assert(failed_);
        return std::move(error_);
    }

private:
    Error error_;
    bool failed_ = false;
};

inline Result<void> ok() { return {}; }

}  // namespace vexa

// Propagate a failure; keeps the happy path straight.
#define VEXA_TRY(expr)                                                             \
    do {                                                                           \
        auto vexa_try_result_ = (expr);                                            \
        if (!vexa_try_result_) return ::vexa::fail(vexa_try_result_.take_error()); \
    } while (0)

#define VEXA_CONCAT_INNER(a, b) a##b
#define VEXA_CONCAT(a, b) VEXA_CONCAT_INNER(a, b)
#define VEXA_ASSIGN_OR_RETURN_IMPL(tmp, lhs, expr)   \
    auto tmp = (expr);                               \
    if (!tmp) return ::vexa::fail(tmp.take_error()); \
    lhs = std::move(*tmp)
// VEXA_ASSIGN_OR_RETURN(auto fd, open_file(path));
#define VEXA_ASSIGN_OR_RETURN(lhs, expr) VEXA_ASSIGN_OR_RETURN_IMPL(VEXA_CONCAT(vexa_aor_, __LINE__), lhs, expr)
