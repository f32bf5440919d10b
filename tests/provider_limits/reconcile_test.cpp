/*
 * Checks the decision a save makes before it touches the disk or the backend: write at once,
 * validate first, or report a conflict. One table feeds a stored state, an incoming state and an
 * optional base revision to the function, then compares the kind of outcome and, for direct
 * writes, the merged state.
 */
#include "provider_limits/reconcile.hpp"

#include <gtest/gtest.h>

#include "provider_limits/canonical_json.hpp"
#include "provider_limits/policy_revision.hpp"

namespace vexa::provider_limits {
namespace {

Json parse(const char* text) { return Json::parse(text); }

TEST(Reconcile, DecidesByRevisions) {
    const Json stored = parse(R"({"limits":{"limit":2},"theme":"dark"})");
    const Json same_limits_other_theme = parse(R"({"limits":{"limit":2},"theme":"light"})");
    const Json changed = parse(R"({"limits":{"limit":3},"theme":"dark"})");
    const Json loaded_earlier = parse(R"({"limits":{"limit":1},"theme":"light"})");
    const std::string r_stored = limits_revision(stored);
    const std::string r_earlier = limits_revision(loaded_earlier);

    struct Case {
        const char* name;
        Json stored, incoming;
        std::optional<std::string> base;
        ReconcileKind kind;
        // Canonical text, so its keys must be listed in sorted order.
        const char* written;  // for WriteWithoutValidation
    };
    // Equal limits win before the base is looked at, so even "junk" passes. Changed limits need a
    // base equal to the stored revision: 2 to 3 from the revision of 2 is validated, from the
    // revision of 1 it conflicts. If the incoming limits match the base instead, the stored ones
    // are kept: limit 1 comes in, limit 2 is written. The array in the last case has no members to
    // merge them into, so it conflicts despite its matching base.
    const Case cases[] = {
        {"unchanged limits, no base", stored, same_limits_other_theme, std::nullopt,
         ReconcileKind::WriteWithoutValidation, R"({"limits":{"limit":2},"theme":"light"})"},
        {"unchanged limits, any base", stored, same_limits_other_theme, std::string("junk"),
         ReconcileKind::WriteWithoutValidation, R"({"limits":{"limit":2},"theme":"light"})"},
        {"changed limits, no base", stored, changed, std::nullopt, ReconcileKind::Conflict, nullptr},
        {"changed limits from the stored revision", stored, changed, r_stored, ReconcileKind::ValidateIncoming,
         nullptr},
        {"first save from the revision of null", Json(), changed, limits_revision(Json()),
         ReconcileKind::ValidateIncoming, nullptr},
        {"page re-sends what it loaded while another window changed the limits", stored, loaded_earlier, r_earlier,
         ReconcileKind::WriteWithoutValidation, R"({"limits":{"limit":2},"theme":"light"})"},
        {"page changed limits from a stale revision", stored, changed, r_earlier, ReconcileKind::Conflict, nullptr},
        {"base equals incoming revision but incoming is not an object", stored, parse("[1]"), limits_revision(Json()),
         ReconcileKind::Conflict, nullptr},
    };
    for (const Case& c : cases) {
        const ReconcileOutcome outcome = reconcile_provider_state(c.stored, c.incoming, c.base);
        EXPECT_EQ(outcome.kind, c.kind) << c.name;
        // Looks at the state only if the kind was right, so one wrong decision isn't reported
        // twice.
        if (c.written != nullptr && outcome.kind == c.kind) {
            EXPECT_EQ(canonical_text(outcome.state), c.written) << c.name;
        }
    }
}

}  // namespace
}  // namespace vexa::provider_limits
