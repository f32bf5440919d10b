#include "frontier/named_fields.hpp"

#include <cmath>
#include <string>

#include "support/utf8.hpp"

namespace vexa::service {

std::string clean_text(std::string_view text, std::size_t most) {
    std::string out;
    out.reserve(std::min(text.size(), most));
    bool pending_blank = false;
    for (unsigned char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
            pending_blank = !out.empty();
            continue;
        }
        if (c < 0x20 || c == 0x7f) continue;
        if (pending_blank) out.push_back(' ');
        pending_blank = false;
        out.push_back(static_cast<char>(c));
        if (out.size() >= most) break;
    }
    if (out.size() > most) out.resize(most);
    // Never end inside a multi-byte sequence.
    out.resize(utf8_whole_length(out));
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

Json keep_named_fields(const Json& value, const FieldList& fields) {
    Json out = Json::object();
    if (!value.is_object()) return out;
    for (const NamedField& field : fields) {
        auto it = value.find(std::string(field.key));
        if (it == value.end()) continue;
        const Json& v = *it;
        switch (field.kind) {
            case FieldKind::Number:
                if (v.is_number() && std::isfinite(v.get<double>())) out[std::string(field.key)] = v;
                break;
            case FieldKind::Text:
                if (v.is_string()) {
                    std::string text = clean_text(v.get<std::string>());
                    if (!text.empty()) out[std::string(field.key)] = std::move(text);
                }
                break;
            case FieldKind::Bool:
                if (v.is_boolean()) out[std::string(field.key)] = v;
                break;
            case FieldKind::Object:
                if (field.fields && v.is_object()) {
                    Json nested = keep_named_fields(v, *field.fields);
                    if (!nested.empty()) out[std::string(field.key)] = std::move(nested);
                }
                break;
        }
    }
    return out;
}

}  // namespace vexa::service
