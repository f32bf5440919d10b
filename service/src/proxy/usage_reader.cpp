#include "proxy/usage_reader.hpp"

#include <algorithm>

#include "support/utf8.hpp"

namespace vexa::service {

using Json = nlohmann::json;

namespace {

// Bounds on what is kept for reading; beyond them usage stays unknown and
// the bytes still pass through untouched.
constexpr std::size_t kMaxPlainBody = 16u << 20;
constexpr std::size_t kMaxEventBytes = 4u << 20;

std::optional<std::int64_t> count(const Json& obj, const char* key) {
    if (!obj.is_object() || !obj.contains(key)) return std::nullopt;
    const Json& v = obj[key];
    // A count beyond any real answer is not believed (and would overflow the sums below).
    if (v.is_number_unsigned()) {
        auto n = v.get<std::uint64_t>();
        if (n <= static_cast<std::uint64_t>(kMaxTokenCount)) return static_cast<std::int64_t>(n);
    } else if (v.is_number_integer()) {
        auto n = v.get<std::int64_t>();
        if (n >= 0 && n <= kMaxTokenCount) return n;
    }
    return std::nullopt;
}

std::optional<std::int64_t> sum(std::optional<std::int64_t> a, std::optional<std::int64_t> b) {
    if (!a) return b;
    if (!b) return a;
    return *a + *b;
}

std::optional<std::int64_t> larger(std::optional<std::int64_t> a, std::optional<std::int64_t> b) {
    if (!a) return b;
    if (!b) return a;
    return std::max(*a, *b);
}

TokenUsage usage_object(const Json& u) {
    TokenUsage t;
    if (!u.is_object()) return t;
    if (u.contains("promptTokenCount") || u.contains("candidatesTokenCount")) {
        // Google: thoughts are billed as output.
        t.input = count(u, "promptTokenCount");
        t.output = sum(count(u, "candidatesTokenCount"), count(u, "thoughtsTokenCount"));
        if (!t.output && t.input) t.output = 0;
        t.cached = count(u, "cachedContentTokenCount");
        return t;
    }
    if (u.contains("prompt_tokens")) {
        // OpenAI chat completions and embeddings (embeddings report no output).
        t.input = count(u, "prompt_tokens");
        t.output = count(u, "completion_tokens");
        if (!t.output && !u.contains("completion_tokens") && t.input) t.output = 0;
        if (u.contains("prompt_tokens_details")) t.cached = count(u["prompt_tokens_details"], "cached_tokens");
        return t;
    }
    if (u.contains("input_tokens") || u.contains("output_tokens")) {
        t.output = count(u, "output_tokens");
        if (u.contains("cache_read_input_tokens") || u.contains("cache_creation_input_tokens")) {
            // Anthropic counts cache reads and writes apart from input_tokens,
            // and may split the writes by how long the cache keeps them.
            t.cached = count(u, "cache_read_input_tokens");
            t.cache_writes = count(u, "cache_creation_input_tokens");
            if (u.contains("cache_creation") && u["cache_creation"].is_object()) {
                const Json& split = u["cache_creation"];
                t.cache_writes_1h = count(split, "ephemeral_1h_input_tokens");
                if (!t.cache_writes) t.cache_writes = sum(count(split, "ephemeral_5m_input_tokens"), t.cache_writes_1h);
            }
            t.input = sum(sum(count(u, "input_tokens"), t.cached), t.cache_writes);
        } else {
            t.input = count(u, "input_tokens");
            if (u.contains("input_tokens_details")) t.cached = count(u["input_tokens_details"], "cached_tokens");
        }
    }
    return t;
}

// An event's data that reports a failure rather than a piece of the answer:
// {"type": "error", ...} (Anthropic, OpenAI responses) or an "error" object
// in place of a chunk (OpenAI chat, Google).
// The JSON parser refuses a text with a byte that is not UTF-8, and an
// upstream may send one (a tokenizer splitting a character inside the
// answer's text): the usage beside it still counts, so such a text is read
// again with each bad sequence as U+FFFD. The bytes the client receives are
// never touched; only this reading of them is.
Json parse_lenient(std::string_view text) {
    Json v = Json::parse(text, nullptr, false);
    if (v.is_discarded() && !is_valid_utf8(text)) v = Json::parse(with_invalid_utf8_replaced(text), nullptr, false);
    return v;
}

bool is_error_event(const Json& v) {
    if (v.is_array()) return std::any_of(v.begin(), v.end(), [](const Json& e) { return is_error_event(e); });
    if (!v.is_object()) return false;
    if (v.contains("type") && v["type"] == "error") return true;
    return v.contains("error") && v["error"].is_object();
}

}  // namespace

void TokenUsage::merge(const TokenUsage& later) {
    input = larger(input, later.input);
    output = larger(output, later.output);
    cached = larger(cached, later.cached);
    cache_writes = larger(cache_writes, later.cache_writes);
    cache_writes_1h = larger(cache_writes_1h, later.cache_writes_1h);
}

TokenUsage usage_in(const Json& value) {
    TokenUsage t;
    if (value.is_array()) {
        for (const Json& v : value) t.merge(usage_in(v));
        return t;
    }
    if (!value.is_object()) return t;
    if (value.contains("usage")) t.merge(usage_object(value["usage"]));
    if (value.contains("usageMetadata")) t.merge(usage_object(value["usageMetadata"]));
    for (const char* holder : {"response", "message"})
        if (value.contains(holder) && value[holder].is_object() && value[holder].contains("usage"))
            t.merge(usage_object(value[holder]["usage"]));
    return t;
}

std::optional<std::string> model_in(const Json& value) {
    if (value.is_array()) {
        for (const Json& v : value)
            if (auto m = model_in(v)) return m;
        return std::nullopt;
    }
    if (!value.is_object()) return std::nullopt;
    for (const char* key : {"model", "modelVersion"})
        if (value.contains(key) && value[key].is_string() && !value[key].get<std::string>().empty())
            return value[key].get<std::string>();
    for (const char* holder : {"response", "message"})
        if (value.contains(holder) && value[holder].is_object())
            if (auto m = model_in(value[holder])) return m;
    return std::nullopt;
}

CacheWrites cache_writes_of(const TokenUsage& usage) {
    CacheWrites writes;
    writes.one_hour = usage.cache_writes_1h.value_or(0);
    writes.five_minute = std::max<std::int64_t>(0, usage.cache_writes.value_or(0) - writes.one_hour);
    return writes;
}

void UsageReader::take(const Json& value) {
    usage_.merge(usage_in(value));
    if (!model_)
        if (auto m = model_in(value)) model_ = std::move(m);
}

void UsageReader::feed(std::string_view bytes) {
    if (overflow_) return;
    if (!event_stream_) {
        if (pending_.size() + bytes.size() > kMaxPlainBody) {
            overflow_ = true;
            pending_.clear();
            return;
        }
        pending_.append(bytes);
        return;
    }
    pending_.append(bytes);
    std::size_t start = 0;
    while (true) {
        std::size_t nl = pending_.find('\n', start);
        if (nl == std::string::npos) break;
        std::string_view l(pending_.data() + start, nl - start);
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        line(l);
        start = nl + 1;
    }
    pending_.erase(0, start);
    if (pending_.size() > kMaxEventBytes) pending_.clear();
}

void UsageReader::line(std::string_view text) {
    if (text.empty()) return end_event();
    if (text.substr(0, 6) == "event:") {
        text.remove_prefix(6);
        if (!text.empty() && text.front() == ' ') text.remove_prefix(1);
        event_name_.assign(text.substr(0, 64));
        return;
    }
    if (text.substr(0, 5) != "data:") return;  // ids and comments carry no usage
    text.remove_prefix(5);
    if (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    if (data_.size() + text.size() > kMaxEventBytes) {
        data_.clear();
        return;
    }
    if (!data_.empty()) data_.push_back('\n');
    data_.append(text);
}

void UsageReader::end_event() {
    if (event_name_ == "error") error_event_ = true;
    event_name_.clear();
    if (data_.empty() || data_ == "[DONE]") {
        data_.clear();
        return;
    }
    Json v = parse_lenient(data_);
    data_.clear();
    if (v.is_discarded()) return;
    if (is_error_event(v)) error_event_ = true;
    take(v);
}

void UsageReader::finish() {
    if (overflow_) return;
    if (event_stream_) {
        if (!pending_.empty()) line(pending_);
        pending_.clear();
        end_event();
        return;
    }
    Json v = parse_lenient(pending_);
    pending_.clear();
    if (!v.is_discarded()) take(v);
}

}  // namespace vexa::service
