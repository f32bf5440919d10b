// What the capture proxy reads from an answer and how it prices it: usage
// with cache reads and writes, error events inside a stream, usage beside
// bytes that are not UTF-8, cache writes priced above the input rate, and
// how long a rate refusal asks the caller to wait.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "metering/rate_room.hpp"
#include "pricing/price_table.hpp"
#include "proxy/usage_reader.hpp"

namespace vexa::service {
namespace {

using Json = nlohmann::json;

// Anthropic reports cached tokens apart from input_tokens, so the reader must add them up: 10
// plain + 100 read + 1000 written gives an input of 1110.
TEST(ProxyAccounting, AnthropicUsageCountsCacheReadsAndWritesAsInput) {
    struct Case {
        const char* name;
        Json usage;
        std::int64_t input, cached, writes;
        std::optional<std::int64_t> writes_1h;
    };
    // When both the total and the split are present, the split only explains the total: 400 + 600
    // is the same 1000 and is not added again, so the input is 1010. With the split alone, 30 + 20
    // supplies the 50 writes, and the input is 10 + 50 = 60.
    const Case cases[] = {
        {"writes without a split",
         {{"input_tokens", 10},
          {"cache_read_input_tokens", 100},
          {"cache_creation_input_tokens", 1000},
          {"output_tokens", 5}},
         1110,
         100,
         1000,
         std::nullopt},
        {"writes split by lifetime",
         {{"input_tokens", 10},
          {"cache_read_input_tokens", 0},
          {"cache_creation_input_tokens", 1000},
          {"cache_creation", {{"ephemeral_5m_input_tokens", 400}, {"ephemeral_1h_input_tokens", 600}}},
          {"output_tokens", 5}},
         1010,
         0,
         1000,
         600},
        {"only the split, whose sum is the writes",
         {{"input_tokens", 10},
          {"cache_read_input_tokens", 0},
          {"cache_creation", {{"ephemeral_5m_input_tokens", 30}, {"ephemeral_1h_input_tokens", 20}}}},
         60,
         0,
         50,
         20},
    };
    for (const auto& c : cases) {
        TokenUsage u = usage_in(Json{{"usage", c.usage}});
        EXPECT_EQ(u.input, c.input) << c.name;
        EXPECT_EQ(u.cached, c.cached) << c.name;
        EXPECT_EQ(u.cache_writes.value_or(0), c.writes) << c.name;
        // Compared as an optional: an answer without a split must leave this empty, which is not
        // the same as zero one-hour writes.
        EXPECT_EQ(u.cache_writes_1h, c.writes_1h) << c.name;
    }
}

TEST(ProxyAccounting, StreamErrorEventsAreNoticed) {
    struct Case {
        const char* name;
        std::string stream;
        bool error;
        std::optional<std::int64_t> input;
    };
    // An error does not erase usage already read: the first stream reports an error and still
    // counts its 12 input tokens. Either the event name or an error object in the data is enough
    // to raise the flag, but a null "error" member is not.
    const Case cases[] = {
        {"anthropic error event after the start",
         "event: message_start\ndata: "
         "{\"type\":\"message_start\",\"message\":{\"model\":\"claude-sonnet-4-5\",\"usage\":{\"input_tokens\":12,"
         "\"output_tokens\":1}}}\n\n"
         "event: error\ndata: "
         "{\"type\":\"error\",\"error\":{\"type\":\"overloaded_error\",\"message\":\"Overloaded\"}}\n\n",
         true, 12},
        {"an error object in place of a chat chunk",
         "data: {\"error\":{\"message\":\"boom\",\"type\":\"server_error\"}}\n\n", true, std::nullopt},
        {"an event named error with no data", "event: error\n\n", true, std::nullopt},
        {"a whole stream",
         "data: {\"choices\":[],\"usage\":{\"prompt_tokens\":3,\"completion_tokens\":4}}\n\ndata: [DONE]\n\n", false,
         3},
        {"a null error member is no error", "data: {\"type\":\"response.completed\",\"response\":{\"error\":null}}\n\n",
         false, std::nullopt},
    };
    for (const auto& c : cases) {
        // The argument says that the bytes are an event stream and not one JSON answer.
        UsageReader reader(true);
        // Fed in small pieces, as a stream arrives.
        for (std::size_t at = 0; at < c.stream.size(); at += 7) reader.feed(std::string_view(c.stream).substr(at, 7));
        reader.finish();
        EXPECT_EQ(reader.error_event(), c.error) << c.name;
        EXPECT_EQ(reader.usage().input, c.input) << c.name;
    }
}

// An upstream may send a byte that is not UTF-8 inside an answer's text (a
// tokenizer splitting a character): the JSON beside it still carries the
// call's usage, which must count.
TEST(ProxyAccounting, UsageBesideBytesThatAreNotUtf8StillCounts) {
    struct Case {
        const char* name;
        bool event_stream;
        std::string body;
        std::optional<std::int64_t> input, output;
        std::optional<std::string> model;
    };
    const std::string usage = "\"usage\":{\"prompt_tokens\":1000,\"completion_tokens\":500}";
    // \xC3 opens a two-byte character and \xE2\x82 is two thirds of a three-byte one, so both are
    // cut short. A bad byte must not cost the whole JSON: in a model name it becomes U+FFFD, the
    // bytes EF BF BD, and the usage still counts. The last body has no enclosing object, so
    // nothing is read from it.
    const Case cases[] = {
        {"a plain answer with a stray byte", false,
         "{\"model\":\"gpt-4o\",\"choices\":[{\"message\":{\"content\":\"o\xFFk\"}}]," + usage + "}", 1000, 500,
         "gpt-4o"},
        {"a streamed chunk cut inside a character", true,
         "data: {\"model\":\"gpt-4o\",\"choices\":[{\"delta\":{\"content\":\"lo \xC3\"}}]}\n\n"
         "data: {\"choices\":[]," +
             usage + "}\n\ndata: [DONE]\n\n",
         1000, 500, "gpt-4o"},
        {"the usage chunk itself holding the byte", true,
         "data: {\"model\":\"gpt-4o\",\"choices\":[{\"delta\":{\"content\":\"\xE2\x82\"}}]," + usage + "}\n\n", 1000,
         500, "gpt-4o"},
        {"a model name with a stray byte keeps the usage", false, "{\"model\":\"gpt\xFF\"," + usage + "}", 1000, 500,
         "gpt\xEF\xBF\xBD"},
        {"bytes that are not JSON at all still count nothing", false, "\xFF\xFE" + usage, std::nullopt, std::nullopt,
         std::nullopt},
    };
    for (const auto& c : cases) {
        UsageReader reader(c.event_stream);
        // In small pieces, so a bad sequence may also fall across two of them.
        for (std::size_t at = 0; at < c.body.size(); at += 5) reader.feed(std::string_view(c.body).substr(at, 5));
        // A plain answer can be parsed as a whole only once its end is known, so finish() must
        // come before the results are read.
        reader.finish();
        EXPECT_EQ(reader.usage().input, c.input) << c.name;
        EXPECT_EQ(reader.usage().output, c.output) << c.name;
        EXPECT_EQ(reader.model(), c.model) << c.name;
        // Bad bytes are not a provider error, so they must not raise the error flag.
        EXPECT_FALSE(reader.error_event()) << c.name;
    }
}

TEST(ProxyAccounting, AnthropicCacheWritesArePricedAboveTheInputRate) {
    const CatalogModelRef* sonnet = PriceTable::embedded().lookup("anthropic", "claude-sonnet-4-5");
    // Both pointers are dereferenced below, so a missing model or price must end the test here.
    ASSERT_TRUE(sonnet && sonnet->price);
    const ModelPrice& p = *sonnet->price;  // $3 in, $0.3 cached, $15 out per million
    // A five-minute write costs 1.25 times the input rate and a one-hour write twice the rate: 3 ×
    // 1.25 = 3.75 and 3 × 2 = 6.
    EXPECT_DOUBLE_EQ(*p.cache_write_5m, 3.75);
    EXPECT_DOUBLE_EQ(*p.cache_write_1h, 6.0);
    struct Case {
        const char* name;
        std::int64_t input, output, cached;
        CacheWrites writes;
        std::int64_t micros;
    };
    // One dollar per million tokens is one micro-dollar per token, so rates multiply directly. In
    // the second row 1110 - 100 - 1000 leaves 10 plain tokens: 10 × 3 + 100 × 0.3 + 1000 × 3.75 +
    // 5 × 15. The third prices 400 writes at 3.75 and 600 at 6. In the last, 500 writes are cut to
    // the 100 input tokens, giving 100 × 3.75 = 375 with no plain input left.
    const Case cases[] = {
        {"no cache", 1000, 100, 0, {}, 1000 * 3 + 100 * 15},
        {"reads and five-minute writes", 1110, 5, 100, {1000, 0}, 30 + 30 + 3750 + 75},
        {"one-hour writes", 1010, 5, 0, {400, 600}, 30 + 1500 + 3600 + 75},
        {"writes beyond the input are capped", 100, 0, 0, {500, 0}, 375},
    };
    for (const auto& c : cases) EXPECT_EQ(cost_micros(p, c.input, c.output, c.cached, c.writes), c.micros) << c.name;

    // Other providers bill a cache write as any input token.
    const CatalogModelRef* gpt = PriceTable::embedded().lookup("openai", "gpt-4o");
    ASSERT_TRUE(gpt && gpt->price);
    // An empty write price is what selects the ordinary rate; a zero here would instead make the
    // writes free.
    EXPECT_FALSE(gpt->price->cache_write_5m);
    EXPECT_EQ(cost_micros(*gpt->price, 1000, 0, 0, {1000, 0}), cost_micros(*gpt->price, 1000, 0, 0));
}

TEST(ProxyAccounting, RateRefusalWaitsUntilEnoughEntriesLeaveTheWindow) {
    const std::int64_t now = 1'000'000;
    // Each entry is a time and a token count. In a window of 60 s these are 50, 20.5 and 1 s old,
    // so they leave in 10, 39.5 and 59 s.
    const std::vector<WindowEntry> window = {{now - 50'000, 100}, {now - 20'500, 300}, {now - 1'000, 50}};
    struct Case {
        const char* name;
        RateUnit unit;
        std::int64_t excess;
        std::optional<int> seconds;
    };
    // Entries are released oldest first until they cover the excess. For requests each entry
    // counts as one; for tokens its amount counts. An excess of 150 needs 100 + 300, so the wait
    // is 39.5 s, rounded up to 40 because 39 would be too early. The window holds 450 tokens, so
    // 451 can't be covered and there is no answer. With nothing over, the wait is still the
    // minimum of 1 s.
    const Case cases[] = {
        {"one request over: the oldest leaves in 10 s", RateUnit::Requests, 1, 10},
        {"two requests over: the second leaves in 39.5 s", RateUnit::Requests, 2, 40},
        {"three over: all of them", RateUnit::Requests, 3, 59},
        {"more over than the window holds", RateUnit::Requests, 4, std::nullopt},
        {"150 tokens over: the first two rows", RateUnit::Tokens, 150, 40},
        {"100 tokens over: the oldest is enough", RateUnit::Tokens, 100, 10},
        {"more tokens than the window holds", RateUnit::Tokens, 451, std::nullopt},
        {"nothing over", RateUnit::Tokens, 0, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(seconds_until_room(window, c.unit, c.excess, now, 60'000), c.seconds) << c.name;
    // An entry at the window's very edge still asks for a whole second.
    EXPECT_EQ(seconds_until_room({{now - 60'000, 1}}, RateUnit::Requests, 1, now, 60'000), 1);
}

}  // namespace
}  // namespace vexa::service
