/*
 * Turns parsed JSON into the preference records and back, checking types, integer ranges and
 * required fields along the way. A read starts in read_text or read_argument, which set up a Ctx;
 * the record's reader then opens the value with Fields and fetches each field with take. The Ctx
 * is shared by the whole descent: ScopedToken adds a step to its path before a nested read and
 * removes it afterwards, so an error raised at any depth can name its place. The first failure
 * ends the read, and no partly filled record is returned. Writing needs no such state: to_json
 * builds the object and a serialize function dumps it.
 */
#include "prefs/record_json.hpp"

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace vexa::prefs {

namespace {

// Where the value came from. It decides whether repeated keys are looked for and how a surplus
// array element is worded; types and ranges are checked alike for both.
enum class Source { File, Argument };

// One step from a value to a nested one. The text of an index is its decimal number; is_index
// keeps it apart from a key that also consists of digits, since the two are displayed differently.
struct PathToken {
    bool is_index = false;
    std::string text;
};

// State of one read. The path is a stack of the steps from the root to the value being read and is
// empty at the root. The duplicates are borrowed from the parse result, which must outlive the
// read.
struct Ctx {
    Source source = Source::Argument;
    const DuplicateKeys* duplicates = nullptr;
    std::vector<PathToken> path;
};

// Keeps one path step in place for as long as it lives, also when a read returns early with an
// error. Copying is ruled out because a second destructor would pop a step belonging to an outer
// value.
class ScopedToken {
public:
    ScopedToken(Ctx& ctx, PathToken token) : ctx_(ctx) { ctx_.path.push_back(std::move(token)); }
    ~ScopedToken() { ctx_.path.pop_back(); }
    ScopedToken(const ScopedToken&) = delete;
    ScopedToken& operator=(const ScopedToken&) = delete;

private:
    Ctx& ctx_;
};

// The path as a JSON Pointer, the form in which repeated keys are looked up: the second gauge slot
// is "/gauges/1" and the root is the empty string. Keys are escaped because they may contain the
// separator; an index is only digits and needs none.
std::string pointer_of(const Ctx& ctx) {
    std::string out;
    for (const auto& t : ctx.path) out += "/" + (t.is_index ? t.text : json_pointer_token(t.text));
    return out;
}

// The path as shown in messages: the family of the second gauge slot is "gauges[1].family". The
// dot is left out before the first key, and nothing is escaped, so this form is for reading and
// not for lookups.
std::string display_path(const Ctx& ctx) {
    std::string out;
    for (const auto& t : ctx.path) {
        if (t.is_index) out += "[" + t.text + "]";
        else out += (out.empty() ? "" : ".") + t.text;
    }
    return out;
}

// Builds the error while the path is still complete. The place is copied into the text, so the
// tokens may be popped as the readers return. At the root there is no place to name and the
// message stays as it is.
Unexpected read_error(const Ctx& ctx, std::string message) {
    if (!ctx.path.empty()) message += " at `" + display_path(ctx) + "`";
    return fail(ErrorKind::InvalidInput, std::move(message));
}

Unexpected invalid_type(const Ctx& ctx, const Json& v, std::string_view expected) {
    return read_error(ctx, "invalid type: " + describe_json_value(v) + ", expected " + std::string(expected));
}

// Takes the T out of Result<T>, so that the templates below can name what a reader yields without
// being told. Only the specialisation is defined, so a reader that does not return a Result fails
// to compile.
template <class R>
struct ResultValue;
template <class T>
struct ResultValue<Result<T>> {
    using type = T;
};
template <class F>
using ReadValue = typename ResultValue<std::invoke_result_t<F, const Json&, Ctx&>>::type;

Result<bool> read_bool(const Json& v, Ctx& ctx) {
    if (!v.is_boolean()) return invalid_type(ctx, v, "a boolean");
    return v.get<bool>();
}

// Whole numbers are accepted too, so an opacity written as 1 reads as 1.0. No range is checked
// here.
Result<double> read_f64(const Json& v, Ctx& ctx) {
    if (!v.is_number()) return invalid_type(ctx, v, "f64");
    return v.get<double>();
}

// The library reads a non-negative integer as unsigned and a negative one as
// signed; numbers with a fraction or an exponent are floats, and refused.
template <class Int>
Result<Int> read_integer(const Json& v, Ctx& ctx, std::string_view type_name) {
    // The unsigned test has to come first, because is_number_integer also holds for unsigned
    // values and a large one would then be fetched as signed.
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        // Compared at 64 bits before narrowing: 256 read as a u8 is refused here, where a plain
        // cast would turn it into 0.
        if (u <= static_cast<std::uint64_t>(std::numeric_limits<Int>::max())) return static_cast<Int>(u);
    } else if (v.is_number_integer()) {
        auto s = v.get<std::int64_t>();
        if (s >= static_cast<std::int64_t>(std::numeric_limits<Int>::min()) &&
            s <= static_cast<std::int64_t>(std::numeric_limits<Int>::max()))
            return static_cast<Int>(s);
    } else {
        return invalid_type(ctx, v, type_name);
    }
    // Reached only by integers that do not fit. For a u8, -1 gives "invalid value: integer `-1`,
    // expected u8", whereas 1.5 has already been refused as a wrong type.
    return read_error(ctx, "invalid value: integer `" + dump_compact(v) + "`, expected " + std::string(type_name));
}

Result<std::int32_t> read_i32(const Json& v, Ctx& ctx) { return read_integer<std::int32_t>(v, ctx, "i32"); }
Result<std::uint8_t> read_u8(const Json& v, Ctx& ctx) { return read_integer<std::uint8_t>(v, ctx, "u8"); }

Result<std::string> read_string(const Json& v, Ctx& ctx) {
    if (!v.is_string()) return invalid_type(ctx, v, "a string");
    return v.get<std::string>();
}

// Makes a list reader out of an element reader, which is captured by value so the result can be
// passed on freely. An empty array gives an empty list; one bad element fails the whole list, with
// its index in the path.
template <class F>
auto list_of(F element) {
    return [element](const Json& v, Ctx& ctx) -> Result<std::vector<ReadValue<F>>> {
        if (!v.is_array()) return invalid_type(ctx, v, "a sequence");
        std::vector<ReadValue<F>> out;
        out.reserve(v.size());
        for (std::size_t i = 0; i < v.size(); ++i) {
            ScopedToken token(ctx, PathToken{true, std::to_string(i)});
            auto r = element(v[i], ctx);
            if (!r) return fail(r.take_error());
            out.push_back(std::move(*r));
        }
        return out;
    };
}

// Makes a reader that takes null as none. Under take this yields two layers of optional: the outer
// one tells whether the field was present, the inner one whether it held a value.
template <class F>
auto optional_of(F inner) {
    return [inner](const Json& v, Ctx& ctx) -> Result<std::optional<ReadValue<F>>> {
        if (v.is_null()) return std::optional<ReadValue<F>>{};
        auto r = inner(v, ctx);
        if (!r) return fail(r.take_error());
        return std::optional<ReadValue<F>>(std::move(*r));
    };
}

// Fixed description of a record with N fields. The order of the keys is also the order of the
// array form, and the readers address fields by these indices, so reordering keys means changing
// the readers too.
template <std::size_t N>
struct RecordInfo {
    std::string_view expectation;  // "struct X"
    std::string_view length_text;  // "struct X with N elements"; empty when a short array never fails
    std::array<std::string_view, N> keys;
    bool has_array_form = true;
};

// A record's fields, found by key in the object form or by position in the
// array form.
template <std::size_t N>
class Fields {
public:
    // Accepts or refuses the outer shape only; field types and missing fields are left to take and
    // missing. The result points to both the value and the info, so neither may be a temporary.
    static Result<Fields> open(const Json& v, const Ctx& ctx, const RecordInfo<N>& info) {
        if (v.is_object()) {
            // Checked before any field is read, so a repeated key is reported ahead of a wrong
            // type. Only the record's own keys are looked up, at this object's place: a second "x"
            // inside position is found as "/position" with "x".
            if (ctx.source == Source::File && ctx.duplicates != nullptr) {
                const std::string here = pointer_of(ctx);
                for (auto key : info.keys)
                    if (ctx.duplicates->count({here, std::string(key)}) != 0)
                        return read_error(ctx, "duplicate field `" + std::string(key) + "`");
            }
            return Fields(v, info);
        }
        if (v.is_array() && info.has_array_form) {
            // Only a surplus is refused here. A shorter array passes, and its absent tail is
            // treated like absent keys.
            if (v.size() > N) {
                // A file is read as a stream: the surplus element is where the
                // record should have ended.
                if (ctx.source == Source::File) return read_error(ctx, "trailing characters");
                return read_error(ctx,
                                  "invalid length " + std::to_string(v.size()) + ", expected fewer elements in array");
            }
            return Fields(v, info);
        }
        return invalid_type(ctx, v, info.expectation);
    }

    // Null means the field is absent; a field holding JSON null still gives a pointer, so the
    // reader can treat the two differently.
    const Json* at(std::size_t i) const {
        if (value_->is_object()) {
            auto it = value_->find(std::string(info_->keys[i]));
            return it == value_->end() ? nullptr : &*it;
        }
        return i < value_->size() ? &(*value_)[i] : nullptr;
    }

    // Names the field the way it was found, so a bad x in a position reads "position.x" in the
    // object form and "[4][0]" when both records are arrays.
    PathToken token(std::size_t i) const {
        if (value_->is_object()) return PathToken{false, std::string(info_->keys[i])};
        return PathToken{true, std::to_string(i)};
    }

    // To be called with the path at the record itself, not at the field. A position of [5] gives
    // "invalid length 1, expected struct CockpitPosition with 2 elements at `position`". Records
    // whose length_text is empty must not come here from the array form.
    Unexpected missing(std::size_t i, const Ctx& ctx) const {
        if (value_->is_object()) return read_error(ctx, "missing field `" + std::string(info_->keys[i]) + "`");
        return read_error(
            ctx, "invalid length " + std::to_string(value_->size()) + ", expected " + std::string(info_->length_text));
    }

    const Json& value() const { return *value_; }

private:
    Fields(const Json& v, const RecordInfo<N>& info) : value_(&v), info_(&info) {}
    const Json* value_;
    const RecordInfo<N>* info_;
};

// The field's value when present (nothing when absent), read with `read`.
template <std::size_t N, class F>
Result<std::optional<ReadValue<F>>> take(const Fields<N>& fields, std::size_t i, Ctx& ctx, F read) {
    const Json* v = fields.at(i);
    if (v == nullptr) return std::optional<ReadValue<F>>{};
    ScopedToken token(ctx, fields.token(i));
    auto r = read(*v, ctx);
    if (!r) return fail(r.take_error());
    return std::optional<ReadValue<F>>(std::move(*r));
}

// These live at namespace scope because Fields keeps a pointer to them.
const RecordInfo<2> kPositionInfo{"struct CockpitPosition", "struct CockpitPosition with 2 elements", {"x", "y"}};
const RecordInfo<5> kCockpitPrefsInfo{
    "struct CockpitPrefs", "", {"expanded", "opacity", "pinned", "currentMode", "position"}};
const RecordInfo<3> kPayloadInfo{
    "struct CockpitPrefsPayload", "struct CockpitPrefsPayload with 3 elements", {"expanded", "opacity", "pinned"}};
const RecordInfo<3> kScopeInfo{"struct CockpitProjectScope", "", {"mode", "projectName", "appMode"}};
const RecordInfo<2> kHaloSizeInfo{"struct HaloSize", "struct HaloSize with 2 elements", {"width", "height"}};
const RecordInfo<2> kGaugeSlotInfo{
    "struct HaloGaugeSlot", "struct HaloGaugeSlot with 2 elements", {"family", "option"}};
const RecordInfo<5> kHaloPrefsInfo{
    "struct HaloPrefs", "", {"gaugeCount", "gauges", "gaugeBinding", "position", "size"}};
const RecordInfo<2> kGhostSizeInfo{"struct GhostSize", "struct GhostSize with 2 elements", {"width", "height"}};
// The final false refuses the array form: keys outside the three known ones are kept, and an array
// has no names for them.
const RecordInfo<3> kGhostPrefsInfo{"struct GhostPrefs", "", {"position", "size", "visibleLines"}, false};

// Reads two required fields into a record with two members.
template <class Record, class F>
Result<Record> read_pair(const Json& v, Ctx& ctx, const RecordInfo<2>& info, F read) {
    VEXA_ASSIGN_OR_RETURN(auto fields, Fields<2>::open(v, ctx, info));
    VEXA_ASSIGN_OR_RETURN(auto first, take(fields, 0, ctx, read));
    VEXA_ASSIGN_OR_RETURN(auto second, take(fields, 1, ctx, read));
    // Both fields are read before either is reported missing, so {"y": "a"} complains of the type
    // of y and not of the missing x.
    if (!first) return fields.missing(0, ctx);
    if (!second) return fields.missing(1, ctx);
    return Record{std::move(*first), std::move(*second)};
}

Result<CockpitPosition> read_position(const Json& v, Ctx& ctx) {
    return read_pair<CockpitPosition>(v, ctx, kPositionInfo, read_i32);
}
Result<HaloSize> read_halo_size(const Json& v, Ctx& ctx) {
    return read_pair<HaloSize>(v, ctx, kHaloSizeInfo, read_f64);
}
Result<GhostSize> read_ghost_size(const Json& v, Ctx& ctx) {
    return read_pair<GhostSize>(v, ctx, kGhostSizeInfo, read_f64);
}
Result<HaloGaugeSlot> read_gauge_slot(const Json& v, Ctx& ctx) {
    return read_pair<HaloGaugeSlot>(v, ctx, kGaugeSlotInfo, read_string);
}

// Absent fields keep the defaults of CockpitPrefs: {"opacity": 0.5} gives a pinned, unexpanded
// record in mode "live". Null is accepted for position alone; for the other fields it is a wrong
// type. Opacity and mode are taken as found.
Result<CockpitPrefs> read_cockpit_prefs_in(const Json& v, Ctx& ctx) {
    VEXA_ASSIGN_OR_RETURN(auto fields, Fields<5>::open(v, ctx, kCockpitPrefsInfo));
    VEXA_ASSIGN_OR_RETURN(auto expanded, take(fields, 0, ctx, read_bool));
    VEXA_ASSIGN_OR_RETURN(auto opacity, take(fields, 1, ctx, read_f64));
    VEXA_ASSIGN_OR_RETURN(auto pinned, take(fields, 2, ctx, read_bool));
    VEXA_ASSIGN_OR_RETURN(auto mode, take(fields, 3, ctx, read_string));
    VEXA_ASSIGN_OR_RETURN(auto position, take(fields, 4, ctx, optional_of(read_position)));
    CockpitPrefs out;
    if (expanded) out.expanded = *expanded;
    if (opacity) out.opacity = *opacity;
    if (pinned) out.pinned = *pinned;
    if (mode) out.current_mode = std::move(*mode);
    if (position) out.position = *position;
    return out;
}

// Unlike the stored record, nothing here falls back to a default. Types are checked first, then
// the first missing field in declared order is reported.
Result<CockpitPrefsPayload> read_payload_in(const Json& v, Ctx& ctx) {
    VEXA_ASSIGN_OR_RETURN(auto fields, Fields<3>::open(v, ctx, kPayloadInfo));
    VEXA_ASSIGN_OR_RETURN(auto expanded, take(fields, 0, ctx, read_bool));
    VEXA_ASSIGN_OR_RETURN(auto opacity, take(fields, 1, ctx, read_f64));
    VEXA_ASSIGN_OR_RETURN(auto pinned, take(fields, 2, ctx, read_bool));
    if (!expanded) return fields.missing(0, ctx);
    if (!opacity) return fields.missing(1, ctx);
    if (!pinned) return fields.missing(2, ctx);
    return CockpitPrefsPayload{*expanded, *opacity, *pinned};
}

Result<CockpitProjectScope> read_scope_in(const Json& v, Ctx& ctx) {
    VEXA_ASSIGN_OR_RETURN(auto fields, Fields<3>::open(v, ctx, kScopeInfo));
    CockpitProjectScope out;
    // Must follow the order of the keys in kScopeInfo, because the loop uses one index for both.
    std::optional<std::string>* members[] = {&out.mode, &out.project_name, &out.app_mode};
    for (std::size_t i = 0; i < 3; ++i) {
        VEXA_ASSIGN_OR_RETURN(auto member, take(fields, i, ctx, optional_of(read_string)));
        // Moves the inner optional, so an explicit null and an absent key both leave the member
        // none.
        if (member) *members[i] = std::move(*member);
    }
    return out;
}

// Starts from the default, which matters for gauges: an absent key keeps the one default slot,
// while an empty array replaces it with no slots. A gaugeCount outside 0 to 255 is an error and is
// not cut to fit.
Result<HaloPrefs> read_halo_prefs_in(const Json& v, Ctx& ctx) {
    VEXA_ASSIGN_OR_RETURN(auto fields, Fields<5>::open(v, ctx, kHaloPrefsInfo));
    VEXA_ASSIGN_OR_RETURN(auto count, take(fields, 0, ctx, read_u8));
    VEXA_ASSIGN_OR_RETURN(auto gauges, take(fields, 1, ctx, list_of(read_gauge_slot)));
    VEXA_ASSIGN_OR_RETURN(auto binding, take(fields, 2, ctx, optional_of(read_string)));
    VEXA_ASSIGN_OR_RETURN(auto position, take(fields, 3, ctx, optional_of(read_position)));
    VEXA_ASSIGN_OR_RETURN(auto size, take(fields, 4, ctx, optional_of(read_halo_size)));
    HaloPrefs out = halo_prefs_default();
    if (count) out.gauge_count = *count;
    if (gauges) out.gauges = std::move(*gauges);
    if (binding) out.gauge_binding = std::move(*binding);
    if (position) out.position = *position;
    if (size) out.size = *size;
    return out;
}

Result<GhostPrefs> read_ghost_prefs_in(const Json& v, Ctx& ctx) {
    VEXA_ASSIGN_OR_RETURN(auto fields, Fields<3>::open(v, ctx, kGhostPrefsInfo));
    VEXA_ASSIGN_OR_RETURN(auto position, take(fields, 0, ctx, optional_of(read_position)));
    VEXA_ASSIGN_OR_RETURN(auto size, take(fields, 1, ctx, optional_of(read_ghost_size)));
    // Null and an absent key give none, but an empty array gives a present, empty list; the writer
    // keeps that difference.
    VEXA_ASSIGN_OR_RETURN(auto lines, take(fields, 2, ctx, optional_of(list_of(read_string))));
    GhostPrefs out;
    if (position) out.position = *position;
    if (size) out.size = *size;
    if (lines) out.visible_lines = std::move(*lines);
    // Everything unknown is carried along so that a load followed by a save does not drop it. A
    // key added to kGhostPrefsInfo has to be skipped here as well, or it would also land in extra
    // and be written over the typed field.
    for (const auto& [key, value] : fields.value().items()) {
        if (key == "position" || key == "size" || key == "visibleLines") continue;
        out.extra.emplace(key, value);
    }
    return out;
}

// An already parsed value comes without a list of repeated keys, hence the null pointer.
template <class F>
auto read_argument(const Json& v, F read) {
    Ctx ctx{Source::Argument, nullptr, {}};
    return read(v, ctx);
}

// The return type is spelled out because a parse failure returns early with a different type than
// the reader's result.
template <class F>
auto read_text(std::string_view text, F read) -> std::invoke_result_t<F, const Json&, Ctx&> {
    VEXA_ASSIGN_OR_RETURN(ParsedJson parsed, parse_json_text(text));
    // The context and the Fields point into parsed, which lives until the read is done. The
    // records hold copies, so nothing refers to it afterwards.
    Ctx ctx{Source::File, &parsed.duplicates, {}};
    return read(parsed.value, ctx);
}

// For members whose type has its own to_json; none becomes null.
template <class T>
OrderedJson optional_json(const std::optional<T>& value) {
    return value ? to_json(*value) : OrderedJson(nullptr);
}

std::string write(const OrderedJson& j, Layout layout) {
    return layout == Layout::Compact ? dump_compact(j) : dump_indented(j);
}

}  // namespace

HaloPrefs halo_prefs_default() { return HaloPrefs{}; }

Result<CockpitPrefs> read_cockpit_prefs(const Json& value) { return read_argument(value, read_cockpit_prefs_in); }
Result<CockpitPrefsPayload> read_cockpit_prefs_payload(const Json& value) {
    return read_argument(value, read_payload_in);
}
Result<CockpitProjectScope> read_cockpit_project_scope(const Json& value) {
    return read_argument(value, read_scope_in);
}
Result<HaloPrefs> read_halo_prefs(const Json& value) { return read_argument(value, read_halo_prefs_in); }
Result<GhostPrefs> read_ghost_prefs(const Json& value) { return read_argument(value, read_ghost_prefs_in); }

Result<CockpitPrefs> parse_cockpit_prefs_text(std::string_view text) { return read_text(text, read_cockpit_prefs_in); }
Result<HaloPrefs> parse_halo_prefs_text(std::string_view text) { return read_text(text, read_halo_prefs_in); }
Result<GhostPrefs> parse_ghost_prefs_text(std::string_view text) { return read_text(text, read_ghost_prefs_in); }
Result<CockpitProjectScope> parse_cockpit_project_scope_text(std::string_view text) {
    return read_text(text, read_scope_in);
}

OrderedJson to_json(const CockpitPosition& value) {
    OrderedJson o = OrderedJson::object();
    o["x"] = value.x;
    o["y"] = value.y;
    return o;
}

// The order of the assignments is the order of the keys in the output.
OrderedJson to_json(const CockpitPrefs& value) {
    OrderedJson o = OrderedJson::object();
    o["expanded"] = value.expanded;
    o["opacity"] = value.opacity;
    o["pinned"] = value.pinned;
    o["currentMode"] = value.current_mode;
    o["position"] = optional_json(value.position);
    return o;
}

OrderedJson to_json(const CockpitProjectScope& value) {
    // optional_json does not serve here, as there is no to_json overload for plain text.
    auto text = [](const std::optional<std::string>& s) { return s ? OrderedJson(*s) : OrderedJson(nullptr); };
    OrderedJson o = OrderedJson::object();
    o["mode"] = text(value.mode);
    o["projectName"] = text(value.project_name);
    o["appMode"] = text(value.app_mode);
    return o;
}

OrderedJson to_json(const HaloSize& value) {
    OrderedJson o = OrderedJson::object();
    o["width"] = value.width;
    o["height"] = value.height;
    return o;
}

OrderedJson to_json(const HaloGaugeSlot& value) {
    OrderedJson o = OrderedJson::object();
    o["family"] = value.family;
    o["option"] = value.option;
    return o;
}

OrderedJson to_json(const HaloPrefs& value) {
    OrderedJson o = OrderedJson::object();
    // Widened so that the count is passed on as an ordinary integer and not as a character-sized
    // type.
    o["gaugeCount"] = static_cast<unsigned>(value.gauge_count);
    OrderedJson gauges = OrderedJson::array();
    for (const auto& g : value.gauges) gauges.push_back(to_json(g));
    o["gauges"] = std::move(gauges);
    // Leaving the key out loses nothing, since the reader takes an absent gaugeBinding as none.
    if (value.gauge_binding) o["gaugeBinding"] = *value.gauge_binding;
    o["position"] = optional_json(value.position);
    o["size"] = optional_json(value.size);
    return o;
}

OrderedJson to_json(const GhostSize& value) {
    OrderedJson o = OrderedJson::object();
    o["width"] = value.width;
    o["height"] = value.height;
    return o;
}

// The typed fields come first and the extra keys follow in the map's order. Extra entries are
// assigned by key, so one named like a typed field would replace it; the reader never puts such a
// key there.
OrderedJson to_json(const GhostPrefs& value) {
    OrderedJson o = OrderedJson::object();
    o["position"] = optional_json(value.position);
    o["size"] = optional_json(value.size);
    o["visibleLines"] = value.visible_lines ? OrderedJson(*value.visible_lines) : OrderedJson(nullptr);
    // A free-form value converts with its objects already in key order.
    for (const auto& [key, extra] : value.extra) o[key] = OrderedJson(extra);
    return o;
}

std::string serialize_cockpit_prefs(const CockpitPrefs& value, Layout layout) { return write(to_json(value), layout); }
std::string serialize_halo_prefs(const HaloPrefs& value, Layout layout) { return write(to_json(value), layout); }
std::string serialize_ghost_prefs(const GhostPrefs& value, Layout layout) { return write(to_json(value), layout); }
std::string serialize_cockpit_project_scope(const CockpitProjectScope& value, Layout layout) {
    return write(to_json(value), layout);
}

std::string serialize_display_prefs_changed_payload(const Json& display_prefs) {
    Json payload = Json::object();
    payload["prefs"] = display_prefs;
    return dump_compact(payload);
}

// Built as an ordered object so that the scope inside keeps its key order. A scope with nothing
// set gives {"scope":{"mode":null,"projectName":null,"appMode":null}}.
std::string serialize_project_scope_changed_payload(const CockpitProjectScope& scope) {
    OrderedJson payload = OrderedJson::object();
    payload["scope"] = to_json(scope);
    return dump_compact(payload);
}

}  // namespace vexa::prefs
