/*
 * Reads sample input into the preference records, writes it back out and compares the exact text.
 * A row in kCases names a record and an input; the main test sends it through read_text, which
 * parses raw file text, and read_argument, which starts from a parsed Json value. Both end in
 * written, which serializes a good read and passes an error on, so one string settles each row.
 * The other tests cover syntax errors, the nesting limit and event payloads.
 */
#include "prefs/record_json.hpp"

#include <gtest/gtest.h>

namespace vexa::prefs {
namespace {

// Picks the parser and serializer pair; a new value needs a branch in both read_text and
// read_argument.
enum class Rec { Cockpit, Payload, Scope, Halo, Ghost };
// Limits a row to one route when the two word a mistake differently or only one can see it. A
// six-element CockpitPrefs array gives "trailing characters" as file text but "invalid length 6"
// as an argument.
enum class Via { Both, FileText, Argument };

// Builds the text from the three fields by hand, so a payload can be compared as a string like the
// other records. Opacity prints as floating point: [false,1,true] gives 1.0.
std::string payload_text(const CockpitPrefsPayload& p) {
    OrderedJson o = OrderedJson::object();
    o["expanded"] = p.expanded;
    o["opacity"] = p.opacity;
    o["pinned"] = p.pinned;
    return dump_compact(o);
}

template <class T, class W>
Result<std::string> written(Result<T> r, W write) {
    // The error has to pass into a Result of another type, and returning here keeps *r from being
    // read when there is no record.
    if (!r) return fail(r.take_error());
    return write(*r);
}

Result<std::string> read_text(Rec rec, const std::string& text) {
    switch (rec) {
        case Rec::Cockpit:
            return written(parse_cockpit_prefs_text(text), [](auto& v) { return serialize_cockpit_prefs(v); });
        case Rec::Scope:
            return written(parse_cockpit_project_scope_text(text),
                           [](auto& v) { return serialize_cockpit_project_scope(v); });
        case Rec::Halo: return written(parse_halo_prefs_text(text), [](auto& v) { return serialize_halo_prefs(v); });
        case Rec::Ghost: return written(parse_ghost_prefs_text(text), [](auto& v) { return serialize_ghost_prefs(v); });
        case Rec::Payload: break;  // only ever a command argument
    }
    return fail(ErrorKind::Other, "no file form");
}

// Takes the command argument route, where the reader gets a Json value and not text. Syntax is
// settled by then, so rows that use this route need input that is valid JSON.
Result<std::string> read_argument(Rec rec, const std::string& text) {
    // The parsed object holds one value per key, so a reader given it can't report a duplicate
    // field; the repeated key rows are therefore marked FileText.
    Json value = Json::parse(text);
    switch (rec) {
        case Rec::Cockpit:
            return written(read_cockpit_prefs(value), [](auto& v) { return serialize_cockpit_prefs(v); });
        case Rec::Payload: return written(read_cockpit_prefs_payload(value), payload_text);
        case Rec::Scope:
            return written(read_cockpit_project_scope(value),
                           [](auto& v) { return serialize_cockpit_project_scope(v); });
        case Rec::Halo: return written(read_halo_prefs(value), [](auto& v) { return serialize_halo_prefs(v); });
        case Rec::Ghost: return written(read_ghost_prefs(value), [](auto& v) { return serialize_ghost_prefs(v); });
    }
    return fail(ErrorKind::Other, "unreachable");
}

// One table row, filled by position, so field order matters. Exactly one of written and error
// holds text in a row, and the main test branches on whether written is empty.
struct Case {
    Rec rec;
    std::string input;
    std::string written;  // compact form read back; empty when the read must fail
    std::string error;    // the error text, when it must fail
    Via via = Via::Both;
};

// The result of reading {} or []: each absent field takes its default. Keys keep the record's own
// order, as currentMode after pinned shows. These strings must stay above kCases, which copies
// them while it is initialized; within one source file that runs from top to bottom.
const std::string kCockpitDefault =
    R"({"expanded":false,"opacity":0.94,"pinned":true,"currentMode":"live","position":null})";
// There is no gaugeBinding key because an unset binding is left out when written, while an unset
// position or size is written as null. Reading a gaugeBinding of null gives this same text.
const std::string kHaloDefault =
    R"({"gaugeCount":1,"gauges":[{"family":"global","option":"budgetPressure"}],"position":null,"size":null})";
// The three known keys are written first even when unset; keys the record doesn't know follow
// them, as the row with alpha and zeta shows.
const std::string kGhostEmpty = R"({"position":null,"size":null,"visibleLines":null})";

// A whole number is accepted for a floating point field (opacity 1 becomes 1.0), but a floating
// point number is refused for an integer field even when whole (10.0, and 1e3, reported as
// 1000.0). Range ends are tested on both sides: 2147483647 passes and 2147483648 fails, 255 passes
// and 256 fails. CockpitPrefs fills a short array with defaults, while CockpitPosition and
// CockpitPrefsPayload demand their full length. The end of an error names the path, as in
// gauges[0]; a missing field is reported at the object that lacks it.
const Case kCases[] = {
    // CockpitPrefs: defaults, array form, optional position, numbers
    {Rec::Cockpit, "{}", kCockpitDefault, ""},
    {Rec::Cockpit, "[]", kCockpitDefault, ""},
    {Rec::Cockpit, "[true]", R"({"expanded":true,"opacity":0.94,"pinned":true,"currentMode":"live","position":null})",
     ""},
    {Rec::Cockpit, R"({"opacity":1,"unknown":[1,2],"position":null})",
     R"({"expanded":false,"opacity":1.0,"pinned":true,"currentMode":"live","position":null})", ""},
    {Rec::Cockpit, R"({"currentMode":null})", "", "invalid type: null, expected a string at `currentMode`"},
    {Rec::Cockpit, R"({"expanded":0})", "", "invalid type: integer `0`, expected a boolean at `expanded`"},
    {Rec::Cockpit, "null", "", "invalid type: null, expected struct CockpitPrefs"},
    {Rec::Cockpit, R"("live")", "", "invalid type: string, expected struct CockpitPrefs"},
    {Rec::Cockpit, R"([true,0.5,false,"sandbox",[3,4]])",
     R"({"expanded":true,"opacity":0.5,"pinned":false,"currentMode":"sandbox","position":{"x":3,"y":4}})", ""},
    {Rec::Cockpit, R"([true,0.5,false,"sandbox",[3,4],9])", "", "trailing characters", Via::FileText},
    {Rec::Cockpit, R"([true,0.5,false,"sandbox",[3,4],9])", "", "invalid length 6, expected fewer elements in array",
     Via::Argument},
    // CockpitPosition bounds and forms
    {Rec::Cockpit, R"({"position":{"x":2147483647,"y":-2147483648}})",
     R"({"expanded":false,"opacity":0.94,"pinned":true,"currentMode":"live","position":{"x":2147483647,"y":-2147483648}})",
     ""},
    {Rec::Cockpit, R"({"position":{"x":2147483648,"y":0}})", "",
     "invalid value: integer `2147483648`, expected i32 at `position.x`"},
    {Rec::Cockpit, R"({"position":{"x":-2147483649,"y":0}})", "",
     "invalid value: integer `-2147483649`, expected i32 at `position.x`"},
    {Rec::Cockpit, R"({"position":{"x":10.0,"y":0}})", "",
     "invalid type: floating point `10.0`, expected i32 at `position.x`"},
    {Rec::Cockpit, R"({"position":{"x":10.5,"y":0}})", "",
     "invalid type: floating point `10.5`, expected i32 at `position.x`"},
    {Rec::Cockpit, R"({"position":{"x":1e3,"y":0}})", "",
     "invalid type: floating point `1000.0`, expected i32 at `position.x`"},
    {Rec::Cockpit, R"({"position":{"y":"a"}})", "", "invalid type: string, expected i32 at `position.y`"},
    {Rec::Cockpit, R"({"position":{}})", "", "missing field `x` at `position`"},
    {Rec::Cockpit, R"({"position":{"x":1}})", "", "missing field `y` at `position`"},
    {Rec::Cockpit, R"({"position":[1]})", "",
     "invalid length 1, expected struct CockpitPosition with 2 elements at `position`"},
    {Rec::Cockpit, R"({"position":[1,2,3]})", "", "trailing characters at `position`", Via::FileText},
    {Rec::Cockpit, R"({"position":"1,2"})", "", "invalid type: string, expected struct CockpitPosition at `position`"},
    // CockpitPrefsPayload: all required, in declared order
    {Rec::Payload, R"({"expanded":true,"opacity":0.5,"pinned":false,"currentMode":"x","position":null})",
     R"({"expanded":true,"opacity":0.5,"pinned":false})", ""},
    {Rec::Payload, "[false,1,true]", R"({"expanded":false,"opacity":1.0,"pinned":true})", ""},
    {Rec::Payload, R"({"opacity":0.5})", "", "missing field `expanded`"},
    {Rec::Payload, R"({"expanded":true,"opacity":0.5})", "", "missing field `pinned`"},
    {Rec::Payload, R"({"expanded":1,"opacity":0.5,"pinned":true})", "",
     "invalid type: integer `1`, expected a boolean at `expanded`"},
    {Rec::Payload, "[true,0.5]", "", "invalid length 2, expected struct CockpitPrefsPayload with 3 elements"},
    {Rec::Payload, "[]", "", "invalid length 0, expected struct CockpitPrefsPayload with 3 elements"},
    // CockpitProjectScope
    {Rec::Scope, R"(["a","b"])", R"({"mode":"a","projectName":"b","appMode":null})", ""},
    {Rec::Scope, R"({"mode":null,"projectName":null,"appMode":null,"other":1})",
     R"({"mode":null,"projectName":null,"appMode":null})", ""},
    {Rec::Scope, "null", "", "invalid type: null, expected struct CockpitProjectScope"},
    {Rec::Scope, R"({"mode":5})", "", "invalid type: integer `5`, expected a string at `mode`"},
    // HaloPrefs
    {Rec::Halo, "{}", kHaloDefault, ""},
    {Rec::Halo, R"({"gaugeCount":255})",
     R"({"gaugeCount":255,"gauges":[{"family":"global","option":"budgetPressure"}],"position":null,"size":null})", ""},
    {Rec::Halo, R"({"gaugeCount":256})", "", "invalid value: integer `256`, expected u8 at `gaugeCount`"},
    {Rec::Halo, R"({"gaugeCount":-1})", "", "invalid value: integer `-1`, expected u8 at `gaugeCount`"},
    {Rec::Halo, R"({"gaugeCount":null})", "", "invalid type: null, expected u8 at `gaugeCount`"},
    {Rec::Halo, R"({"gaugeCount":3,"gauges":[{"family":"a","option":"b"}]})",
     R"({"gaugeCount":3,"gauges":[{"family":"a","option":"b"}],"position":null,"size":null})", ""},
    {Rec::Halo, R"({"gauges":[]})", R"({"gaugeCount":1,"gauges":[],"position":null,"size":null})", ""},
    {Rec::Halo, R"({"gauges":null})", "", "invalid type: null, expected a sequence at `gauges`"},
    {Rec::Halo, R"({"gauges":[{"family":"f"}]})", "", "missing field `option` at `gauges[0]`"},
    {Rec::Halo, R"({"gauges":[7]})", "", "invalid type: integer `7`, expected struct HaloGaugeSlot at `gauges[0]`"},
    {Rec::Halo, R"({"gaugeBinding":null})", kHaloDefault, ""},
    {Rec::Halo, R"({"gaugeBinding":"spend","size":{"width":300,"height":100.5}})",
     R"({"gaugeCount":1,"gauges":[{"family":"global","option":"budgetPressure"}],"gaugeBinding":"spend","position":null,"size":{"width":300.0,"height":100.5}})",
     ""},
    {Rec::Halo, R"([2,[{"family":"f","option":"o"}],"b",[1,2],[3,4]])",
     R"({"gaugeCount":2,"gauges":[{"family":"f","option":"o"}],"gaugeBinding":"b","position":{"x":1,"y":2},"size":{"width":3.0,"height":4.0}})",
     ""},
    {Rec::Halo, R"([2,[],null,null,null,null])", "", "trailing characters", Via::FileText},
    {Rec::Halo, R"({"size":[1]})", "", "invalid length 1, expected struct HaloSize with 2 elements at `size`"},
    // GhostPrefs: no array form, other keys kept in byte order
    {Rec::Ghost, "{}", kGhostEmpty, ""},
    {Rec::Ghost, "[]", "", "invalid type: sequence, expected struct GhostPrefs"},
    {Rec::Ghost, R"({"zeta":{"b":1,"a":[1,{"d":2,"c":3}]},"alpha":"x","big":18446744073709551615,"f":1.5e300})",
     R"({"position":null,"size":null,"visibleLines":null,"alpha":"x","big":18446744073709551615,"f":1.5e+300,"zeta":{"a":[1,{"c":3,"d":2}],"b":1}})",
     ""},
    {Rec::Ghost, R"({"position":[5,6],"size":{"width":1,"height":2},"visibleLines":["a","b"]})",
     R"({"position":{"x":5,"y":6},"size":{"width":1.0,"height":2.0},"visibleLines":["a","b"]})", ""},
    {Rec::Ghost, R"({"visibleLines":["a",null]})", "", "invalid type: null, expected a string at `visibleLines[1]`"},
    {Rec::Ghost, R"({"size":[1]})", "", "invalid length 1, expected struct GhostSize with 2 elements at `size`"},
    {Rec::Ghost, R"({"size":true})", "", "invalid type: boolean `true`, expected struct GhostSize at `size`"},
    // File text only: white space, trailing values, repeated keys
    {Rec::Cockpit, "{}\n\r\n\t ", kCockpitDefault, "", Via::FileText},
    {Rec::Cockpit, R"({"position":{"x":1,"x":2,"y":3}})", "", "duplicate field `x` at `position`", Via::FileText},
    {Rec::Ghost, R"({"position":null,"position":null})", "", "duplicate field `position`", Via::FileText},
    {Rec::Ghost, R"({"u":1,"u":2})", R"({"position":null,"size":null,"visibleLines":null,"u":2})", "", Via::FileText},
    {Rec::Halo, R"([1,[{"family":"a","family":"b","option":"c"}]])", "", "duplicate field `family` at `[1][0]`",
     Via::FileText},
};

TEST(RecordJson, ReadsAndWritesEveryRecordByItsRules) {
    for (const auto& c : kCases) {
        for (Via via : {Via::FileText, Via::Argument}) {
            if (c.via != Via::Both && c.via != via) continue;
            // read_text has no branch for Payload and would return its own error in place of a
            // parser's.
            if (via == Via::FileText && c.rec == Rec::Payload) continue;
            auto got = via == Via::FileText ? read_text(c.rec, c.input) : read_argument(c.rec, c.input);
            const char* where = via == Via::FileText ? "file text" : "argument";
            if (c.written.empty()) {
                // The streamed *got is evaluated only if the assertion fails, which is just when
                // got holds a value. ASSERT also leaves the test at once, so the error() calls
                // below don't run on a good read.
                ASSERT_FALSE(got) << where << ": " << c.input << " read as " << *got;
                EXPECT_EQ(got.error().message, c.error) << where << ": " << c.input;
                // The errors that read_text and read_argument make themselves have the kind Other,
                // so a wrong dispatch can't pass for refused input.
                EXPECT_EQ(got.error().kind, ErrorKind::InvalidInput);
            } else {
                ASSERT_TRUE(got) << where << ": " << c.input << ": " << got.error().message;
                EXPECT_EQ(*got, c.written) << where << ": " << c.input;
            }
        }
    }
}

TEST(RecordJson, FileTextSyntaxErrorsNameLineAndColumnWithoutQuotingTheText) {
    // Each pair is an input and the start of the message it must give. Columns count from 1: in {}
    // {} the second object opens at column 4.
    const std::pair<std::string, std::string> cases[] = {
        {"", "parse error at line 1, column 1"},
        {"{} {}", "parse error at line 1, column 4"},
        {"{\n  \"expanded\": secret-word\n}", "parse error at line 2, column"},
        {R"({"expanded":"unterminated)", "parse error at line 1"},
    };
    for (const auto& [text, prefix] : cases) {
        auto got = parse_cockpit_prefs_text(text);
        ASSERT_FALSE(got) << text;
        // rfind with position 0 can match only at the very start, so a result of 0 means the
        // message begins with the prefix.
        EXPECT_EQ(got.error().message.rfind(prefix, 0), 0u) << got.error().message;
        EXPECT_EQ(got.error().message.find("secret"), std::string::npos) << got.error().message;
        EXPECT_EQ(got.error().message.find("unterminated"), std::string::npos) << got.error().message;
    }
}

TEST(RecordJson, NestingBeyondTheLimitIsRefusedNotRecursedInto) {
    // The key x is not a GhostPrefs field, but that record keeps unknown keys, so the nested
    // arrays have to be parsed and can't be skipped over.
    std::string deep = R"({"x":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
    auto got = parse_ghost_prefs_text(deep);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().message, "recursion limit exceeded");
    // The outer object uses one level, so kMaxJsonDepth - 1 arrays inside it reach the limit
    // exactly and must still be accepted.
    std::string fits = R"({"x":)" + std::string(kMaxJsonDepth - 1, '[') + std::string(kMaxJsonDepth - 1, ']') + "}";
    EXPECT_TRUE(parse_ghost_prefs_text(fits));
}

TEST(RecordJson, PayloadsAreCompactOneKeyObjects) {
    // A plain Json value is printed with its keys sorted at each level, so a comes before b and c
    // before d although they were given the other way round.
    Json prefs = Json::parse(R"({"b":1,"a":{"d":2,"c":3}})");
    EXPECT_EQ(serialize_display_prefs_changed_payload(prefs), R"({"prefs":{"a":{"c":3,"d":2},"b":1}})");
    // A typed scope keeps its declared key order and writes unset members as null, so projectName
    // stands between two nulls.
    CockpitProjectScope scope;
    scope.project_name = "vexa";
    EXPECT_EQ(serialize_project_scope_changed_payload(scope),
              R"({"scope":{"mode":null,"projectName":"vexa","appMode":null}})");
}

}  // namespace
}  // namespace vexa::prefs
