#include "assistant/stream_reader.hpp"

#include <nlohmann/json.hpp>

#include "support/ascii.hpp"
#include "support/utf8.hpp"

namespace vexa::service::assistant {

using Json = nlohmann::json;

namespace {

std::optional<std::int64_t> count_at(const Json& j, const char* key) {
    if (!j.is_object() || !j.contains(key) || !j[key].is_number_integer()) return std::nullopt;
    std::int64_t v = j[key].get<std::int64_t>();
    if (v < 0) return std::nullopt;
    return v;
}

std::string text_at(const Json& j, const char* key) {
    if (!j.is_object() || !j.contains(key) || !j[key].is_string()) return {};
    return j[key].get<std::string>();
}

// An error object as the providers shape it: {"error": {"message": ...}} or {"error": "..."}.
std::string error_of(const Json& j) {
    if (!j.is_object() || !j.contains("error")) return {};
    const Json& e = j["error"];
    if (e.is_string()) return e.get<std::string>();
    if (e.is_object()) {
        std::string m = text_at(e, "message");
        return m.empty() ? std::string("error") : m;
    }
    return {};
}

void absorb_openai(const Json& j, StreamedText& out) {
    if (j.contains("choices") && j["choices"].is_array()) {
        for (const Json& c : j["choices"]) {
            if (!c.is_object()) continue;
            if (c.contains("delta")) out.text += text_at(c["delta"], "content");
            if (c.contains("message")) out.text += text_at(c["message"], "content");
            if (c.contains("finish_reason") && c["finish_reason"].is_string()) out.finished = true;
        }
    }
}

void absorb_anthropic(const Json& j, StreamedText& out) {
    std::string type = text_at(j, "type");
    if (type == "message_start" && j.contains("message")) {
        absorb_anthropic(j["message"], out);
        return;
    }
    if (type == "content_block_delta" && j.contains("delta")) out.text += text_at(j["delta"], "text");
    if (type == "message_stop") out.finished = true;
    if (type == "message") {  // a whole answer, or the message of message_start
        if (j.contains("content") && j["content"].is_array())
            for (const Json& part : j["content"])
                if (text_at(part, "type") == "text") out.text += text_at(part, "text");
        if (!j.value("stop_reason", Json()).is_null()) out.finished = true;
    }
}

void absorb_gemini(const Json& j, StreamedText& out) {
    if (j.is_array()) {  // a streamed answer read without alt=sse arrives as one list
        for (const Json& piece : j) absorb_gemini(piece, out);
        return;
    }
    if (j.contains("candidates") && j["candidates"].is_array() && !j["candidates"].empty()) {
        const Json& c = j["candidates"][0];
        if (c.is_object() && c.contains("content") && c["content"].is_object() && c["content"].contains("parts") &&
            c["content"]["parts"].is_array())
            for (const Json& part : c["content"]["parts"]) out.text += text_at(part, "text");
        if (c.is_object() && c.contains("finishReason")) out.finished = true;
    }
}

void absorb_ollama(const Json& j, StreamedText& out) {
    out.text += text_at(j, "response");
    if (j.contains("message")) out.text += text_at(j["message"], "content");
    if (j.value("done", false) == true) out.finished = true;
    // Ollama's own counts, which no provider shape the proxy reads carries.
    if (auto v = count_at(j, "prompt_eval_count")) out.usage.input = v;
    if (auto v = count_at(j, "eval_count")) out.usage.output = v;
}

}  // namespace

void StreamReader::absorb_json(std::string_view text) {
    // A runtime may send a stray byte that is not UTF-8 (a local model's
    // tokenizer splitting a character): the JSON parser would refuse the
    // whole piece, so the bad bytes become U+FFFD and the text around stays.
    Json j = Json::parse(with_invalid_utf8_replaced(text), nullptr, false);
    if (j.is_discarded()) return;
    if (auto e = error_of(j); !e.empty()) result_.error = e;
    // The model and the usage are read as the proxy reads them, so an
    // assistant row counts what the same answer passing through it would.
    if (auto m = model_in(j)) result_.served_model = std::move(*m);
    result_.usage.merge(usage_in(j));
    switch (format_) {
        case WireFormat::OllamaNdjson: absorb_ollama(j, result_); break;
        case WireFormat::OpenAiChat: absorb_openai(j, result_); break;
        case WireFormat::AnthropicMessages: absorb_anthropic(j, result_); break;
        case WireFormat::GeminiContent: absorb_gemini(j, result_); break;
    }
}

void StreamReader::feed(std::string_view bytes) {
    if (!decided_) {
        std::string_view rest = trim_ascii_whitespace(bytes);
        if (!rest.empty()) {
            decided_ = true;
            // Newline-delimited JSON is read line by line; an event stream
            // that opens with a JSON value is a plain answer instead.
            whole_json_ = format_ != WireFormat::OllamaNdjson && (rest.front() == '{' || rest.front() == '[');
        }
    }
    if (whole_json_) {
        whole_.append(bytes);
        return;
    }
    pending_.append(bytes);
    std::size_t start = 0;
    for (std::size_t nl = pending_.find('\n'); nl != std::string::npos; nl = pending_.find('\n', start)) {
        line(std::string_view(pending_).substr(start, nl - start));
        start = nl + 1;
    }
    pending_.erase(0, start);
}

void StreamReader::finish() {
    if (whole_json_) {
        absorb_json(whole_);
        whole_.clear();
        if (result_.error.empty()) result_.finished = true;
        return;
    }
    if (!pending_.empty()) {
        std::string last;
        last.swap(pending_);
        line(last);
    }
    dispatch_event();
}

void StreamReader::line(std::string_view text) {
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    if (format_ == WireFormat::OllamaNdjson) {
        if (!trim_ascii_whitespace(text).empty()) absorb_json(text);
        return;
    }
    if (text.empty()) {
        dispatch_event();
        return;
    }
    if (text.starts_with("data:")) {
        std::string_view data = text.substr(5);
        if (data.starts_with(" ")) data.remove_prefix(1);
        if (!event_data_.empty()) event_data_ += '\n';
        event_data_.append(data);
    }
    // event:, id:, retry: and comments carry nothing the reader needs: the
    // data of each event names its own type.
}

void StreamReader::dispatch_event() {
    if (event_data_.empty()) return;
    std::string data;
    data.swap(event_data_);
    if (trim_ascii_whitespace(data) == "[DONE]") {
        result_.finished = true;
        return;
    }
    absorb_json(data);
}

}  // namespace vexa::service::assistant
