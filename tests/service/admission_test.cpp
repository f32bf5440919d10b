// Admission control against a real store: a call is counted exactly once,
// by its hold while it runs and by its stored row after, also at the very
// moment its row is committed; and calls admitted side by side never
// squeeze past a rate between them.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "clock/clock.hpp"
#include "crypto/secret_box.hpp"
#include "metering/admission.hpp"
#include "pricing/price_table.hpp"
#include "security/pin_guard.hpp"
#include "settings/settings_service.hpp"
#include "storage/database.hpp"
#include "storage/kv.hpp"
#include "support/temp_dir.hpp"

namespace vexa::service {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

Json on(double limit) { return {{"enabled", true}, {"limit", limit}, {"warning", 0}}; }

// A store, its settings and admission control over them.
struct Admitting {
    Admitting() {
        if (auto opened = Database::open(dir + "/vexa.db")) db = std::move(*opened);
        if (auto box = SecretBox::open_or_create(dir + "/key")) secrets.emplace(std::move(*box));
        if (!db || !secrets) return;
        pins.emplace(*db, clock, PinPolicy{});
        settings.emplace(*db, *pins, *secrets);
        control.emplace(clock, *db, *settings, PriceTable::embedded());
    }
    ~Admitting() {
        control.reset();
        settings.reset();
        pins.reset();
        db.reset();
    }
    bool ready() const { return control.has_value(); }

    Result<void> set_policy(const Json& policy) {
        return db->write([&](Tx& tx) {
            return mode_document_put(tx, AppMode::Live, "settings", "enforced_limits_v1", policy.dump());
        });
    }

    // First: the folder goes after everything kept in it.
    const test::TempDir folder{"vexa-admission"};
    const std::string& dir = folder.path();
    std::unique_ptr<Database> db;
    std::optional<SecretBox> secrets;
    SystemClock clock;
    std::optional<PinGuard> pins;
    std::optional<SettingsService> settings;
    std::optional<AdmissionControl> control;
};

AdmissionTarget target_for(const std::string& provider) {
    return AdmissionTarget{provider, "gpt-4o", "gpt-4o", "", ModelEvidence::Named};
}

RequestRow row_for(const std::string& provider) {
    RequestRow row;
    row.ts_ms = SystemClock().wall_ms();
    row.provider = provider;
    row.model = row.model_key = "gpt-4o";
    row.endpoint = "chat";
    row.input_tokens = 10;
    row.output_tokens = 5;
    row.status = 200;
    return row;
}

// Two requests a minute per provider: one call in flight or stored leaves
// room for exactly one more, whichever of the two counts it. A second
// caller asks again and again while the first call's row is committed; had
// the hold and the row been counted together for a moment, it would have
// been refused.
TEST(AdmissionControl, ACallIsCountedOnceAtTheMomentItsRowIsStored) {
    Admitting a;
    ASSERT_TRUE(a.ready());
    constexpr int kCalls = 60;
    Json providers = Json::object();
    for (int i = 0; i < kCalls; ++i) providers["p" + std::to_string(i)] = {{"rpm", on(2)}};
    ASSERT_TRUE(a.set_policy({{"providers", providers}}));

    std::vector<int> refused_beside(kCalls, 0), asked_beside(kCalls, 0), refused_first(kCalls, 0);
    for (int i = 0; i < kCalls; ++i) {
        const std::string provider = "p" + std::to_string(i);
        auto first = a.control->admit(target_for(provider), RequestEstimate{std::nullopt, 15, true});
        if (first.block != BlockKind::None) {
            ++refused_first[i];
            continue;
        }
        std::atomic<bool> stored{false};
        std::thread beside([&] {
            // Each ask is dropped at once, so only the first call counts.
            do {
                auto d = a.control->admit(target_for(provider), RequestEstimate{std::nullopt, 15, true});
                ++asked_beside[i];
                if (d.block != BlockKind::None) ++refused_beside[i];
            } while (!stored.load());
        });
        EXPECT_TRUE(a.control->record(std::move(first.admission), row_for(provider)));
        stored.store(true);
        beside.join();
    }
    for (int i = 0; i < kCalls; ++i) {
        EXPECT_EQ(refused_first[i], 0) << "call " << i;
        EXPECT_EQ(refused_beside[i], 0) << "call " << i << ": refused " << refused_beside[i] << " of "
                                        << asked_beside[i];
    }
}

// Many callers at once under one rate: exactly the rate's count gets in,
// whether the earlier ones are still held or already stored.
TEST(AdmissionControl, ConcurrentCallsGetInUpToTheRateExactly) {
    Admitting a;
    ASSERT_TRUE(a.ready());
    ASSERT_TRUE(a.set_policy({{"global", {{"rpm", on(25)}}}}));
    constexpr int kCallers = 40;
    std::atomic<int> admitted{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < kCallers; ++t) {
        callers.emplace_back([&, t] {
            const std::string provider = "q" + std::to_string(t % 4);
            auto d = a.control->admit(target_for(provider), RequestEstimate{std::nullopt, 15, true});
            if (d.block != BlockKind::None) return;
            ++admitted;
            (void)a.control->record(std::move(d.admission), row_for(provider));
        });
    }
    for (auto& c : callers) c.join();
    EXPECT_EQ(admitted.load(), 25);
    auto after = a.control->admit(target_for("q0"), RequestEstimate{std::nullopt, 15, true});
    EXPECT_EQ(after.block, BlockKind::Limit);
}

}  // namespace
}  // namespace vexa::service
