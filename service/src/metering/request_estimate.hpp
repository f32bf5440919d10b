// What a proxied request is reserved at before it is forwarded, so that
// concurrent requests cannot all squeeze under a budget: about four bytes of
// body per input token, and the output the request allows. A request that
// names no output ceiling may write as much as its model can, so it is
// reserved at the catalog's maxOutput for the model; when the catalog does
// not know it, at kFallbackOutputTokens (or the model's context window when
// that is smaller). A request whose figures cannot be read as numbers in
// range is not sized at all: where a budget or token rate applies it cannot
// be kept, and the request is blocked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace vexa::service {

struct CatalogModelRef;
struct BodyFacts;

inline constexpr std::int64_t kFallbackOutputTokens = 32'768;

struct RequestEstimate {
    std::optional<std::int64_t> cost_micros;  // none when the model has no known price
    std::int64_t tokens = 0;
    bool sized = true;  // false: the request's size is out of range
};

enum class OutputKind { Generates, None };  // embeddings write no output tokens

RequestEstimate estimate_request(std::size_t body_bytes, const BodyFacts& facts, OutputKind output,
                                 const CatalogModelRef* model);

}  // namespace vexa::service
