#include "proxy/proxy_input.hpp"

#include <curl/curl.h>

#include <cmath>
#include <vector>

#include <nlohmann/json.hpp>

#include "pricing/price_table.hpp"
#include "support/ascii.hpp"

namespace vexa::service {

namespace {

using Json = nlohmann::json;

bool is_unreserved(unsigned char c) {
    const char ch = static_cast<char>(c);
    return is_ascii_alnum(ch) || ch == '-' || ch == '.' || ch == '_' || ch == '~';
}

bool is_sub_delim(unsigned char c) {
    switch (c) {
        case '!':
        case '$':
        case '&':
        case '\'':
        case '(':
        case ')':
        case '*':
        case '+':
        case ',':
        case ';':
        case '=': return true;
        default: return false;
    }
}

// What a path segment may hold once decoded: nothing that could end the
// segment, the path or the authority, and no escape to decode a second time.
bool is_segment_char(unsigned char c) { return is_unreserved(c) || is_sub_delim(c) || c == ':' || c == '@'; }

int hex_value(char c) { return ascii_hex_value(c); }

std::string lower(std::string_view s) { return ascii_lowercase(s); }

struct CurlUrl {
    CURLU* h = curl_url();
    CurlUrl() = default;
    CurlUrl(const CurlUrl&) = delete;
    CurlUrl& operator=(const CurlUrl&) = delete;
    ~CurlUrl() { curl_url_cleanup(h); }

    std::optional<std::string> part(CURLUPart which, unsigned int flags = 0) const {
        char* out = nullptr;
        if (curl_url_get(h, which, &out, flags) != CURLUE_OK || !out) return std::nullopt;
        std::string s(out);
        curl_free(out);
        return s;
    }
};

constexpr const char* kBadTarget = "Vexa refuses this proxied path: it must be a plain path below the provider's base.";
constexpr const char* kBadQuery = "Vexa refuses this proxied query string.";

}  // namespace

std::string without_trailing_slash(std::string_view url) {
    while (!url.empty() && url.back() == '/') url.remove_suffix(1);
    return std::string(url);
}

Result<UpstreamBase> parse_upstream_base(std::string_view url) {
    CurlUrl u;
    if (!u.h) return fail(ErrorKind::Other, "URL parser could not be created");
    std::string text(url);
    if (curl_url_set(u.h, CURLUPART_URL, text.c_str(), 0) != CURLUE_OK)
        return fail(ErrorKind::InvalidInput, "not a URL");
    if (u.part(CURLUPART_USER) || u.part(CURLUPART_PASSWORD) || u.part(CURLUPART_OPTIONS) || u.part(CURLUPART_QUERY) ||
        u.part(CURLUPART_FRAGMENT))
        return fail(ErrorKind::InvalidInput, "an upstream URL names no user, query or fragment");
    UpstreamBase b;
    b.scheme = lower(u.part(CURLUPART_SCHEME).value_or(""));
    if (b.scheme != "http" && b.scheme != "https")
        return fail(ErrorKind::InvalidInput, "an upstream URL is http or https");
    b.host = lower(u.part(CURLUPART_HOST).value_or(""));
    b.port = u.part(CURLUPART_PORT, CURLU_DEFAULT_PORT).value_or("");
    b.path = u.part(CURLUPART_PATH).value_or("/");
    if (b.host.empty() || b.port.empty()) return fail(ErrorKind::InvalidInput, "an upstream URL names a host");
    while (!b.path.empty() && b.path.back() == '/') b.path.pop_back();
    return b;
}

Result<ProxyTarget> proxy_target(std::string_view raw_target, std::string_view base_path) {
    std::string_view raw_path = raw_target, raw_query;
    if (auto q = raw_target.find('?'); q != std::string_view::npos) {
        raw_path = raw_target.substr(0, q);
        raw_query = raw_target.substr(q + 1);
    }
    if (raw_path.empty() || raw_path.front() != '/') return fail(ErrorKind::InvalidInput, kBadTarget);

    // Decode once, segment by segment: a "/" that arrives encoded would be
    // data to us and a separator to whoever decodes after us.
    std::string path;
    path.reserve(raw_path.size());
    std::string segment;
    auto end_segment = [&]() -> bool {
        if (segment == "." || segment == "..") return false;
        path += segment;
        segment.clear();
        return true;
    };
    for (std::size_t i = 1; i <= raw_path.size(); ++i) {
        if (i == raw_path.size() || raw_path[i] == '/') {
            path.push_back('/');
            if (!end_segment()) return fail(ErrorKind::InvalidInput, kBadTarget);
            continue;
        }
        auto c = static_cast<unsigned char>(raw_path[i]);
        if (c == '%') {
            if (i + 2 >= raw_path.size()) return fail(ErrorKind::InvalidInput, kBadTarget);
            int hi = hex_value(raw_path[i + 1]), lo = hex_value(raw_path[i + 2]);
            if (hi < 0 || lo < 0) return fail(ErrorKind::InvalidInput, kBadTarget);
            c = static_cast<unsigned char>(hi * 16 + lo);
            i += 2;
        }
        if (!is_segment_char(c)) return fail(ErrorKind::InvalidInput, kBadTarget);
        segment.push_back(static_cast<char>(c));
    }
    if (path.size() <= base_path.size() || path.compare(0, base_path.size(), base_path) != 0 ||
        path[base_path.size()] != '/')
        return fail(ErrorKind::InvalidInput, kBadTarget);

    for (std::size_t i = 0; i < raw_query.size(); ++i) {
        auto c = static_cast<unsigned char>(raw_query[i]);
        if (c == '%') {
            if (i + 2 >= raw_query.size() || hex_value(raw_query[i + 1]) < 0 || hex_value(raw_query[i + 2]) < 0)
                return fail(ErrorKind::InvalidInput, kBadQuery);
            i += 2;
            continue;
        }
        // Brackets name list parameters (include[]=...) in some providers' queries.
        if (!is_segment_char(c) && c != '/' && c != '?' && c != '[' && c != ']')
            return fail(ErrorKind::InvalidInput, kBadQuery);
    }
    return ProxyTarget{path.substr(base_path.size()), std::string(raw_query)};
}

std::string upstream_url(std::string_view configured_base, const ProxyTarget& target) {
    std::string url(configured_base);
    url += target.path;
    if (!target.query.empty()) url += "?" + target.query;
    return url;
}

bool url_stays_under(const UpstreamBase& base, std::string_view url) {
    CurlUrl u;
    if (!u.h) return false;
    std::string text(url);
    if (curl_url_set(u.h, CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return false;
    if (u.part(CURLUPART_USER) || u.part(CURLUPART_PASSWORD) || u.part(CURLUPART_OPTIONS) || u.part(CURLUPART_FRAGMENT))
        return false;
    if (lower(u.part(CURLUPART_SCHEME).value_or("")) != base.scheme) return false;
    if (lower(u.part(CURLUPART_HOST).value_or("")) != base.host) return false;
    if (u.part(CURLUPART_PORT, CURLU_DEFAULT_PORT).value_or("") != base.port) return false;
    std::string path = u.part(CURLUPART_PATH).value_or("");
    return path.size() > base.path.size() && path.compare(0, base.path.size(), base.path) == 0 &&
           path[base.path.size()] == '/';
}

Result<UpstreamTarget> resolve_upstream(std::string_view configured_base, std::string_view raw_target,
                                        std::string_view base_path) {
    auto base = parse_upstream_base(configured_base);
    ConfiguredUpstream upstream{std::string(configured_base), base ? std::optional(std::move(*base)) : std::nullopt};
    return resolve_upstream(upstream, raw_target, base_path);
}

ConfiguredUpstreams read_upstreams(const std::map<std::string, std::string>& upstreams) {
    ConfiguredUpstreams out;
    for (const auto& [provider, url] : upstreams) {
        auto base = parse_upstream_base(url);
        out.emplace(provider, ConfiguredUpstream{url, base ? std::optional(std::move(*base)) : std::nullopt});
    }
    return out;
}

Result<UpstreamTarget> resolve_upstream(const ConfiguredUpstream& upstream, std::string_view raw_target,
                                        std::string_view base_path) {
    if (!upstream.base)
        return fail(ErrorKind::Other, "Vexa's upstream address for this provider is not a plain http or https URL.");
    VEXA_ASSIGN_OR_RETURN(ProxyTarget target, proxy_target(raw_target, base_path));
    std::string url = upstream_url(upstream.url, target);
    if (!url_stays_under(*upstream.base, url)) return fail(ErrorKind::InvalidInput, kBadTarget);
    return UpstreamTarget{std::move(url), std::move(target.path)};
}

bool header_is_clean(std::string_view name, std::string_view value) {
    if (name.empty()) return false;
    for (char ch : name) {
        auto c = static_cast<unsigned char>(ch);
        bool token = is_unreserved(c) ||
                     (is_sub_delim(c) && c != '(' && c != ')' && c != ',' && c != ';' && c != '=') || c == '^' ||
                     c == '`' || c == '|' || c == '#' || c == '%';
        if (!token) return false;
    }
    for (char ch : value) {
        auto c = static_cast<unsigned char>(ch);
        if ((c < 0x20 && c != '\t') || c == 0x7f) return false;
    }
    return true;
}

std::optional<std::size_t> content_length_value(std::string_view text) {
    if (text.empty() || text.size() > 18) return std::nullopt;
    std::size_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<std::size_t>(c - '0');
    }
    return n;
}

std::string model_in_path(std::string_view path) {
    std::size_t at = 0;
    while (at < path.size()) {
        std::size_t next = path.find('/', at + 1);
        std::string_view seg =
            path.substr(at + 1, next == std::string_view::npos ? std::string_view::npos : next - at - 1);
        if (seg == "models" && next != std::string_view::npos) {
            std::size_t end = path.find_first_of(":/", next + 1);
            return std::string(
                path.substr(next + 1, end == std::string_view::npos ? std::string_view::npos : end - next - 1));
        }
        if (next == std::string_view::npos) break;
        at = next;
    }
    return {};
}

bool endpoint_takes_model(std::string_view method, std::string_view path) {
    if (method != "POST") return false;
    // Compared without case: a server that reads paths so must not find a
    // way past the rule.
    std::string p = lower(path);
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    static constexpr std::string_view runs_model[] = {
        // Google's methods on a model resource.
        ":generatecontent", ":streamgeneratecontent", ":embedcontent", ":batchembedcontents", ":counttokens",
        ":predict",
        // The OpenAI and Anthropic endpoints whose body names the model.
        "/completions", "/responses", "/messages", "/messages/count_tokens", "/embeddings", "/moderations",
        "/images/generations", "/images/edits", "/audio/speech", "/audio/transcriptions", "/audio/translations"};
    for (std::string_view suffix : runs_model)
        if (p.ends_with(suffix)) return true;
    return false;
}

BodyRead body_kind(std::string_view method, std::string_view content_type) {
    if (method != "POST") return BodyRead::Opaque;
    return lower(content_type).rfind("multipart/", 0) == 0 ? BodyRead::Opaque : BodyRead::JsonText;
}

namespace {

// Reads the fields the proxy acts on while the parser checks the whole
// body; no document is built, so a body of any size costs one pass.
class FactsReader : public Json::json_sax_t {
public:
    BodyFacts facts;
    bool bad_stream = false;

    bool null() override {
        value(Value::Null);
        return true;
    }
    bool boolean(bool v) override {
        flag_ = v;
        value(Value::Bool);
        return true;
    }
    bool number_integer(std::int64_t v) override {
        number_ = static_cast<double>(v);
        integer_ = v;
        value(Value::Integer);
        return true;
    }
    bool number_unsigned(std::uint64_t v) override {
        number_ = static_cast<double>(v);
        integer_ = v <= static_cast<std::uint64_t>(INT64_MAX) ? static_cast<std::int64_t>(v) : -1;
        value(Value::Integer);
        return true;
    }
    bool number_float(double v, const std::string&) override {
        number_ = v;
        value(Value::Float);
        return true;
    }
    bool string(std::string& v) override {
        if (slot_ == Slot::Model) text_ = std::move(v);
        value(Value::Text);
        return true;
    }
    bool binary(Json::binary_t&) override {
        value(Value::Other);
        return true;
    }
    bool start_object(std::size_t) override {
        bool config = slot_ == Slot::GenerationConfig;
        if (parents_.empty()) saw_top_object_ = true;
        value(Value::Other);
        parents_.push_back(Frame{true, config});
        return true;
    }
    bool key(std::string& k) override {
        slot_ = slot_for(k);
        return true;
    }
    bool end_object() override {
        parents_.pop_back();
        slot_ = Slot::None;
        return true;
    }
    bool start_array(std::size_t) override {
        value(Value::Other);
        parents_.push_back(Frame{false, false});
        return true;
    }
    bool end_array() override {
        parents_.pop_back();
        slot_ = Slot::None;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

    bool top_is_object() const { return saw_top_object_; }

private:
    enum class Slot { None, Model, Stream, Ceiling, GenerationConfig };
    enum class Value { Null, Bool, Integer, Float, Text, Other };
    struct Frame {
        bool object;
        bool generation_config;
    };

    Slot slot_for(const std::string& k) const {
        if (parents_.size() == 1) {
            if (k == "model") return Slot::Model;
            if (k == "stream") return Slot::Stream;
            if (k == "max_tokens" || k == "max_completion_tokens" || k == "max_output_tokens") return Slot::Ceiling;
            if (k == "generationConfig" || k == "generation_config") return Slot::GenerationConfig;
        } else if (parents_.size() == 2 && parents_.back().generation_config) {
            // Google reads its JSON fields in either spelling.
            if (k == "maxOutputTokens" || k == "max_output_tokens") return Slot::Ceiling;
        }
        return Slot::None;
    }

    void value(Value v) {
        Slot slot = slot_;
        slot_ = Slot::None;
        if (parents_.empty() || !parents_.back().object) return;
        switch (slot) {
            case Slot::None:
            case Slot::GenerationConfig: break;
            case Slot::Model: take_model(v); break;
            case Slot::Stream:
                if (v == Value::Bool) facts.streamed = facts.streamed || flag_;
                else if (v != Value::Null) bad_stream = true;
                break;
            case Slot::Ceiling: take_ceiling(v); break;
        }
    }

    void take_model(Value v) {
        if (v == Value::Null) return;
        bool clean = v == Value::Text && !text_.empty() && text_.size() <= kMaxModelBytes;
        for (char c : text_)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) clean = false;
        // The same field twice with different values reads differently to
        // different parsers: which one the provider acts on is unknown.
        if (!clean || (seen_model_ && text_ != facts.model)) facts.model_unreadable = true;
        else facts.model = text_;
        seen_model_ = true;
        text_.clear();
    }

    void take_ceiling(Value v) {
        if (v == Value::Null) return;
        std::optional<std::int64_t> n;
        if (v == Value::Integer && integer_ >= 0 && integer_ <= kMaxTokenCount) n = integer_;
        else if (v == Value::Float && std::isfinite(number_) && number_ >= 0 &&
                 number_ <= static_cast<double>(kMaxTokenCount) && std::floor(number_) == number_)
            n = static_cast<std::int64_t>(number_);
        if (!n) {
            facts.ceiling_out_of_range = true;
            return;
        }
        if (!facts.output_ceiling || *n > *facts.output_ceiling) facts.output_ceiling = n;
    }

    static constexpr std::size_t kMaxModelBytes = 256;
    std::vector<Frame> parents_;
    Slot slot_ = Slot::None;
    bool flag_ = false;
    std::int64_t integer_ = 0;
    double number_ = 0;
    std::string text_;
    bool seen_model_ = false;
    bool saw_top_object_ = false;
};

}  // namespace

Result<BodyFacts> read_body_facts(std::string_view body, BodyRead kind) {
    BodyFacts none;
    if (kind == BodyRead::Opaque || body.empty()) return none;
    FactsReader reader;
    bool parsed = Json::sax_parse(body.begin(), body.end(), &reader, Json::input_format_t::json, true);
    if (!parsed || !reader.top_is_object()) {
        none.model_unreadable = true;
        return none;
    }
    if (reader.bad_stream) return fail(ErrorKind::InvalidInput, "The \"stream\" field must be true or false.");
    return reader.facts;
}

namespace {

bool is_json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The end of the string whose opening quote is at `at` (one past its closing quote).
std::size_t string_end(std::string_view body, std::size_t at) {
    for (std::size_t i = at + 1; i < body.size(); ++i) {
        if (body[i] == '\\') ++i;
        else if (body[i] == '"') return i + 1;
    }
    return body.size();
}

}  // namespace

std::optional<ByteSpan> top_level_model_span(std::string_view body) {
    std::size_t i = 0;
    while (i < body.size() && is_json_space(body[i])) ++i;
    if (i >= body.size() || body[i] != '{') return std::nullopt;
    ++i;
    // Walks the well-formed body: at depth 1, every string after "{" or ","
    // is a key, and the value after its ":" is what the key names.
    int depth = 1;
    bool expect_key = true, key_is_model = false, after_colon = false;
    std::optional<ByteSpan> found;
    int models = 0;
    while (i < body.size() && depth > 0) {
        char c = body[i];
        if (c == '"') {
            std::size_t end = string_end(body, i);
            if (depth == 1 && expect_key) {
                std::string_view raw = body.substr(i, end - i);
                bool is_model = raw == "\"model\"";
                if (!is_model && raw.find('\\') != std::string_view::npos) {
                    // An escaped spelling of the key still names the field.
                    Json key = Json::parse(raw, nullptr, false);
                    is_model = key.is_string() && key.get<std::string>() == "model";
                }
                key_is_model = is_model;
                if (is_model) ++models;
                expect_key = false;
            } else if (depth == 1 && after_colon && key_is_model) {
                found = ByteSpan{i, end};
            }
            after_colon = false;
            i = end;
            continue;
        }
        if (c == ':' && depth == 1) after_colon = true;
        else if (!is_json_space(c)) {
            after_colon = false;
            if (c == '{' || c == '[') ++depth;
            else if (c == '}' || c == ']') --depth;
            else if (c == ',' && depth == 1) expect_key = true;
        }
        ++i;
    }
    if (models != 1 || !found) return std::nullopt;
    return found;
}

std::string with_model(std::string_view body, ByteSpan span, const std::string& model) {
    std::string out;
    std::string text = Json(model).dump();
    out.reserve(body.size() - (span.end - span.begin) + text.size());
    out.append(body.substr(0, span.begin));
    out.append(text);
    out.append(body.substr(span.end));
    return out;
}

}  // namespace vexa::service
