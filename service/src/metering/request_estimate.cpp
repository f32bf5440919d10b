/*
 * Turns a body's length, its stated output ceiling and the catalog's model into token and cost
 * figures; an unsized result keeps 0 tokens and no cost, so sized has to be looked at first.
 */
#include "metering/request_estimate.hpp"

#include <algorithm>

#include "pricing/price_table.hpp"
#include "proxy/proxy_input.hpp"

namespace vexa::service {

RequestEstimate estimate_request(std::size_t body_bytes, const BodyFacts& facts, OutputKind output,
                                 const CatalogModelRef* model) {
    RequestEstimate e;
    // The 1 keeps even an empty body above zero; 10 bytes count as 3.
    std::size_t in_tokens = body_bytes / 4 + 1;
    if (facts.ceiling_out_of_range || in_tokens > static_cast<std::size_t>(kMaxTokenCount)) {
        e.sized = false;
        return e;
    }
    std::int64_t out_tokens = 0;
    // A stated ceiling beats the catalog, even where output is None.
    if (facts.output_ceiling) {
        out_tokens = *facts.output_ceiling;
    } else if (output == OutputKind::Generates) {
        if (model && model->max_output) out_tokens = *model->max_output;
        else
            out_tokens =
                std::min(kFallbackOutputTokens, model && model->context ? *model->context : kFallbackOutputTokens);
    }
    auto in = static_cast<std::int64_t>(in_tokens);
    e.tokens = in + out_tokens;
    if (model && model->price) e.cost_micros = cost_micros(*model->price, in, out_tokens, 0);
    return e;
}

}  // namespace vexa::service
