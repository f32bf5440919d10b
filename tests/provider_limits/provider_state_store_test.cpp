/*
 * Runs loads and saves of the per-mode state file against a fresh temporary folder, with a fake
 * HTTP backend on loopback where a change of limits has to be validated. A save is followed from
 * its mode word through the stored file and the comparison of limits revisions to the backend's
 * answer, and from there to the pending file and the rename over the real one. The checks look at
 * three things together: the result or error message, the exact bytes left in the folder, and the
 * requests the backend saw. Later tests put several threads on one file and make the rename itself
 * fail inside a forked child.
 */
#include "provider_limits/provider_state_store.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>
#include <thread>

#include "provider_limits/canonical_json.hpp"
#include "provider_limits/fake_backend.hpp"
#include "provider_limits/policy_revision.hpp"
#include "provider_limits/provider_state_file.hpp"
#include "support/temp_dir.hpp"

namespace vexa::provider_limits {
namespace {

using testing::FakeBackend;
using vexa::test::read_bytes;
using vexa::test::TempDir;
using vexa::test::write_bytes;

constexpr const char* kOk = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}";
constexpr const char* kToken = "token-7f3a";

Json parse(const char* text) { return Json::parse(text); }

// Expected file content for a value. The result of written_form is dereferenced unchecked, so pass
// only values it can render.
std::string written(const Json& value) { return *written_form(value); }

// The running check says yes to every port, so nothing but the backend's answer decides the save;
// a test about that check replaces the callback. The host can be changed to try another spelling
// of loopback.
ValidationTarget target_for(std::uint16_t port, std::string host = "127.0.0.1") {
    ValidationTarget target;
    target.api_base = "http://" + host + ":" + std::to_string(port);
    target.local_token = kToken;
    target.backend_still_running = [](std::uint16_t) { return true; };
    return target;
}

// Any save that reaches for the backend with this target fails.
ValidationTarget no_backend() { return ValidationTarget{}; }

// A missing file is a normal state, not an error: it loads as null and still has a revision, which
// a first save can then give as its base.
TEST(ProviderStateLoad, AnswersNullAndTheRevisionOfNullWithoutAFile) {
    TempDir dir;
    auto state = load_provider_state(dir.path(), "live");
    ASSERT_TRUE(state) << state.error().message;
    EXPECT_TRUE(state->is_null());
    auto loaded = load_provider_state_with_revision(dir.path(), "live");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(to_json(*loaded), (Json{{"policy_revision", limits_revision(Json())}, {"state", nullptr}}));
}

// Each file holds its own mode name under "m", so the loaded value tells which file was opened.
TEST(ProviderStateLoad, FoldsAnyModeTextOntoAFile) {
    TempDir dir;
    write_bytes(dir.file("provider_state_live.json"), R"({"m":"live"})");
    write_bytes(dir.file("provider_state_sandbox.json"), R"({"m":"sandbox"})");
    write_bytes(dir.file("provider_state_showcase.json"), R"({"m":"showcase"})");
    // Case and surrounding white space are dropped, including the no-break space (bytes C2 A0): "
    // Sandbox" with that suffix becomes "sandbox". Text that still names no mode, such as "demo"
    // or nothing at all, falls back to live.
    const std::pair<const char*, const char*> cases[] = {
        {"live", "live"}, {"LIVE", "live"}, {" Sandbox\xc2\xa0", "sandbox"}, {"\tSHOWCASE\n", "showcase"},
        {"demo", "live"}, {"", "live"},
    };
    for (const auto& [mode, file_mode] : cases) {
        auto state = load_provider_state(dir.path(), mode);
        ASSERT_TRUE(state) << mode;
        EXPECT_EQ((*state)["m"], file_mode) << mode;
    }
}

// Stricter than loading: "LIVE" loads the live file but is refused here, so a save with an unknown
// word can't fall through to live and overwrite it.
TEST(ProviderStateSave, TakesOnlyTheExactModeWords) {
    TempDir dir;
    for (const char* mode : {"LIVE", " live", "Sandbox", "demo", ""}) {
        auto saved = save_provider_state(dir.path(), mode, parse(R"({"theme":"dark"})"), std::nullopt, no_backend());
        ASSERT_FALSE(saved) << mode;
        EXPECT_EQ(saved.error().message, kInvalidSaveMode);
    }
    // The refusal comes before any file is created, pending ones included.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(ProviderStateSave, ReconcilesAndWritesOrLeavesTheFileByteIdentical) {
    // Stored bytes in a form the shell never writes, so a rewrite shows.
    const std::string stored_bytes = "{ \"theme\" : \"dark\",\n  \"limits\" : {\"limit\": 2} }";
    const Json stored = Json::parse(stored_bytes);
    // A revision covers the limits but not the theme: below, a state with the same limits and
    // another theme is answered with this same value.
    const std::string r_stored = limits_revision(stored);
    // Also the revision of an object without limits, as the last case shows by answering it for a
    // state that holds only a theme.
    const std::string r_null = limits_revision(Json());
    // What a page still holds if it loaded before the stored limit went from 1 to 2.
    const Json loaded_earlier = parse(R"({"theme":"light","limits":{"limit":1},"panel":"wide"})");
    const std::string r_earlier = limits_revision(loaded_earlier);

    // The answer is the revision a successful save returns to its caller. The file_after text is
    // parsed and rendered again before the comparison, so its spacing doesn't matter. The
    // validations field counts requests, which separates a save that skipped the backend from one
    // the backend accepted.
    struct Case {
        const char* name;
        bool has_file;
        Json incoming;
        std::optional<std::string> base;
        const char* error;       // nullptr: success
        std::string answer;      // on success
        const char* file_after;  // nullptr: as before (or still absent)
        std::size_t validations;
    };
    // In the re-send case the page sends limit 1 with the revision of limit 1, which shows it
    // didn't touch the limits. The stored limit 2 therefore stays, theme and panel come from the
    // page, and the answer is the page's own revision, not that of the file. In the stale case
    // limit 3 matches neither the base nor the stored limits, so there is nothing to merge and the
    // save conflicts.
    const Case cases[] = {
        {"limits unchanged: taken without the backend or a base", true,
         parse(R"({"theme":"light","limits":{"limit":2}})"), std::nullopt, nullptr, r_stored,
         R"({"limits":{"limit":2},"theme":"light"})", 0},
        {"limits changed from the stored revision: validated and taken", true,
         parse(R"({"theme":"dark","limits":{"limit":3}})"), r_stored, nullptr,
         limits_revision(parse(R"({"limits":{"limit":3}})")), R"({"limits":{"limit":3},"theme":"dark"})", 1},
        {"limits changed without a base: conflict", true, parse(R"({"limits":{"limit":3}})"), std::nullopt,
         kLimitsConflict.data(), "", nullptr, 0},
        {"limits changed from a stale revision: conflict", true, parse(R"({"limits":{"limit":3}})"), r_earlier,
         kLimitsConflict.data(), "", nullptr, 0},
        {"page re-sends its loaded limits: stored limits merged in, base answered", true, loaded_earlier, r_earlier,
         nullptr, r_earlier, R"({"limits":{"limit":2},"panel":"wide","theme":"light"})", 0},
        {"first save from the revision of null: validated and written", false, parse(R"({"limits":{"limit":5}})"),
         r_null, nullptr, limits_revision(parse(R"({"limits":{"limit":5}})")), R"({"limits":{"limit":5}})", 1},
        {"first save without a base: conflict, no file", false, parse(R"({"limits":{"limit":5}})"), std::nullopt,
         kLimitsConflict.data(), "", nullptr, 0},
        {"first save without limits: taken", false, parse(R"({"theme":"dark"})"), std::nullopt, nullptr, r_null,
         R"({"theme":"dark"})", 0},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string path = dir.file("provider_state_live.json");
        if (c.has_file) write_bytes(path, stored_bytes);
        // A new backend for each case, so its request count starts at zero.
        FakeBackend backend(std::string{kOk});
        auto saved = save_provider_state(dir.path(), "live", c.incoming, c.base, target_for(backend.port()));
        if (c.error == nullptr) {
            ASSERT_TRUE(saved) << c.name << ": " << saved.error().message;
            EXPECT_EQ(*saved, c.answer) << c.name;
        } else {
            ASSERT_FALSE(saved) << c.name;
            EXPECT_EQ(saved.error().message, c.error) << c.name;
        }
        const auto after = read_bytes(path);
        if (c.file_after != nullptr) {
            EXPECT_EQ(after, written(parse(c.file_after))) << c.name;
        } else if (c.has_file) {
            EXPECT_EQ(after, stored_bytes) << c.name;
        } else {
            // No value means the file can't be read at all, which is stricter than finding it
            // empty.
            EXPECT_FALSE(after) << c.name;
        }
        EXPECT_EQ(backend.requests().size(), c.validations) << c.name;
        // Holds after conflicts as well as after successful saves.
        EXPECT_FALSE(std::filesystem::exists(dir.file("provider_state_live.limits-pending"))) << c.name;
    }
}

TEST(ProviderStateSave, SecondWindowKeepsItsSettingsOverLimitsChangedElsewhere) {
    TempDir dir;
    const std::string path = dir.file("provider_state_live.json");
    write_bytes(path, written(parse(R"({"limits":{"limit":1},"theme":"dark"})")));
    FakeBackend backend(std::string{kOk});
    const ValidationTarget target = target_for(backend.port());
    const auto loaded = load_provider_state_with_revision(dir.path(), "live");
    ASSERT_TRUE(loaded);
    // Both windows work from this one revision, the one for limit 1.
    const std::string r = loaded->policy_revision;

    // Window A changes the limits.
    auto a = save_provider_state(dir.path(), "live", parse(R"({"limits":{"limit":9},"theme":"dark"})"), r, target);
    ASSERT_TRUE(a) << a.error().message;
    EXPECT_NE(*a, r);

    // Window B changes only its theme: A's limits stay, B is answered R.
    auto b = save_provider_state(dir.path(), "live", parse(R"({"limits":{"limit":1},"theme":"light"})"), r, target);
    ASSERT_TRUE(b) << b.error().message;
    // B still shows limit 1, so it must keep the revision of limit 1. Were it given A's new
    // revision, its next save would send limit 1 on a current base, pass as a deliberate change
    // and undo A's 9.
    EXPECT_EQ(*b, r);
    EXPECT_EQ(read_bytes(path), written(parse(R"({"limits":{"limit":9},"theme":"light"})")));
    // The one request is A's; merging stored limits into B's save asks the backend nothing.
    EXPECT_EQ(backend.requests().size(), 1u);

    // Window B changing the limits from R is refused.
    const auto before = read_bytes(path);
    // Limit 4 is neither what B loaded (1) nor what is stored (9), and B's base is no longer the
    // stored revision, so this is a real conflict.
    auto b2 = save_provider_state(dir.path(), "live", parse(R"({"limits":{"limit":4},"theme":"light"})"), r, target);
    ASSERT_FALSE(b2);
    EXPECT_EQ(b2.error().message, kLimitsConflict);
    EXPECT_EQ(read_bytes(path), before);
}

TEST(ProviderStateSave, SendsTheValidationRequestToLoopback) {
    TempDir dir;
    FakeBackend backend(std::string{kOk});
    // The "mode" inside the state disagrees with the mode argument on purpose: the header must
    // follow the argument, the body must carry the limits without this key, and the file must
    // still keep it.
    const Json state = parse(R"({"mode":"live","limits":{"limit":5}})");
    auto saved = save_provider_state(dir.path(), "sandbox", state, limits_revision(Json()),
                                     target_for(backend.port(), "localhost"));
    ASSERT_TRUE(saved) << saved.error().message;
    // With no stored file, "before" is an empty object and not null.
    const std::string body = R"({"before":{},"next":{"limits":{"limit":5}}})";
    // Guards the literal Content-Length in the expected request: if the body is edited, this fails
    // first and points at the number to change.
    ASSERT_EQ(body.size(), 43u);
    const std::string expected =
        "POST /limits/validate-provider-state HTTP/1.1\r\n"
        "Host: 127.0.0.1:" +
        std::to_string(backend.port()) +
        "\r\n"
        "X-Vexa-Mode: sandbox\r\n"
        "X-Vexa-Local-Token: token-7f3a\r\n"
        "Content-Type: application/json\r\n"
        "Content-Length: 43\r\n"
        "Connection: close\r\n"
        "\r\n" +
        body;
    ASSERT_EQ(backend.requests().size(), 1u);
    // Compares the whole request byte for byte, so header order counts too. The target was given
    // as "localhost", yet the Host header carries the numeric address.
    EXPECT_EQ(backend.requests()[0], expected);
    EXPECT_EQ(read_bytes(dir.file("provider_state_sandbox.json")), written(state));
}

TEST(ProviderStateSave, StoresOnlyWhatTheBackendAccepts) {
    // Acceptance rests on the start of the status line: HTTP/1.0 or HTTP/1.1 in capitals, then 200
    // with a space after it. "HTTP/1.1 200 " passes without a reason or line end, while the same
    // text without the last space fails. Headers and body play no part in these cases.
    const std::pair<const char*, bool> answers[] = {
        {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", true},
        {"HTTP/1.0 200 Fine by me\r\n\r\n", true},
        {"HTTP/1.1 200 ", true},
        {"HTTP/1.1 201 Created\r\n\r\n", false},
        {"HTTP/2 200 \r\n\r\n", false},
        {"HTTP/1.1 200", false},
        {"", false},
        {"HTTP/1.1 422 Unprocessable Entity\r\nContent-Length: 2\r\n\r\n{}", false},
        {"http/1.1 200 OK\r\n\r\n", false},
    };
    for (const auto& [answer, accepted] : answers) {
        TempDir dir;
        FakeBackend backend{std::string(answer)};
        // Limits on top of no file, based on the revision of null, so each answer is reached
        // through validation and not cut short by a conflict.
        auto saved = save_provider_state(dir.path(), "live", parse(R"({"limits":{"limit":5}})"),
                                         limits_revision(Json()), target_for(backend.port()));
        EXPECT_EQ(bool(saved), accepted) << answer;
        // Reads the error only if there is one; an unexpected success has already been reported by
        // the check above.
        if (!accepted && !saved) {
            EXPECT_EQ(saved.error().message, kValidationRefused) << answer;
        }
        // File and result must agree: a refused save leaves no file, an accepted one does.
        EXPECT_EQ(std::filesystem::exists(dir.file("provider_state_live.json")), accepted) << answer;
    }
}

TEST(ProviderStateSave, SocketFailuresWriteNothing) {
    const Json state = parse(R"({"limits":{"limit":5}})");
    const std::string base = limits_revision(Json());
    {
        TempDir dir;
        // Nothing listens on this port, so the connection itself fails and the system's text comes
        // through behind the name of the call.
        auto saved = save_provider_state(dir.path(), "live", state, base, target_for(testing::unused_loopback_port()));
        ASSERT_FALSE(saved);
        EXPECT_EQ(saved.error().message, "connect: Connection refused");
        EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    }
    {
        // Accepts and reads the request, never answers: the read time-out ends it.
        TempDir dir;
        FakeBackend silent(std::nullopt);
        auto saved = save_provider_state(dir.path(), "live", state, base, target_for(silent.port()));
        ASSERT_FALSE(saved);
        EXPECT_EQ(saved.error().kind, ErrorKind::TimedOut) << saved.error().message;
        // The request did arrive, so the time-out belongs to the wait for an answer and not to
        // connecting.
        EXPECT_EQ(silent.requests().size(), 1u);
        EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    }
}

TEST(ProviderStateSave, SendsNoTokenOnceTheBackendIsGone) {
    TempDir dir;
    // Would answer 200 to anything, so the refusal below can only come from the running check.
    FakeBackend impostor(std::string{kOk});
    ValidationTarget target = target_for(impostor.port());
    std::optional<std::uint16_t> asked;
    // Notes the port it is asked about, to show that the check concerns the very port the request
    // would go to.
    target.backend_still_running = [&](std::uint16_t port) {
        asked = port;
        return false;
    };
    auto saved =
        save_provider_state(dir.path(), "live", parse(R"({"limits":{"limit":5}})"), limits_revision(Json()), target);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().message, kValidationRefused);
    EXPECT_EQ(asked, impostor.port());
    // A bare connection is tolerated here; what must not appear in anything received is the token.
    for (const std::string& request : impostor.requests()) EXPECT_EQ(request.find(kToken), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(ProviderStateSave, NeedsALoopbackApiBaseForAChangeOfLimits) {
    struct Case {
        std::optional<std::string> api_base;
        std::string api_base_error;
        const char* error;
    };
    const Case cases[] = {
        {std::nullopt, "Desktop API base is unavailable.", "Desktop API base is unavailable."},
        {std::nullopt, "api base mutex poisoned", "api base mutex poisoned"},
        {"127.0.0.1:8000", "", kValidationUrlUnavailable.data()},
        {"HTTP://127.0.0.1:8000", "", kValidationUrlUnavailable.data()},
        {"http://10.1.2.3:8000", "", kValidationNeedsLocalBackend.data()},
        {"http://LOCALHOST:8000", "", kValidationNeedsLocalBackend.data()},
        {"http://127.0.0.2:8000", "", kValidationNeedsLocalBackend.data()},
    };
    for (const Case& c : cases) {
        TempDir dir;
        ValidationTarget target = no_backend();
        target.api_base = c.api_base;
        target.api_base_error = c.api_base_error;
        // A change of limits is needed to get as far as the target; a save of other settings would
        // succeed without looking at it.
        auto saved = save_provider_state(dir.path(), "live", parse(R"({"limits":{"limit":5}})"),
                                         limits_revision(Json()), target);
        ASSERT_FALSE(saved);
        EXPECT_EQ(saved.error().message, c.error);
        EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    }
}

TEST(ProviderStateStore, CorruptFileBlocksOnlyItsMode) {
    TempDir dir;
    const std::string corrupt = dir.file("provider_state_sandbox.json");
    // Three ways to be unreadable: an object that is never closed, a complete value with text
    // after it, and a string whose bytes are not UTF-8.
    for (const std::string& bytes :
         {std::string("{\"limits\": {\"limit\": 5}"), std::string("{} trailing"), std::string("\"\xff\xfe\"")}) {
        write_bytes(corrupt, bytes);
        auto load = load_provider_state(dir.path(), "sandbox");
        ASSERT_FALSE(load);
        EXPECT_FALSE(load.error().message.empty());
        EXPECT_FALSE(load_provider_state_with_revision(dir.path(), "Sandbox"));
        // An empty object changes no limits and needs no backend, so the failure can only come
        // from reading the stored file.
        auto save = save_provider_state(dir.path(), "sandbox", parse("{}"), std::nullopt, no_backend());
        ASSERT_FALSE(save);
        EXPECT_EQ(save.error().message, load.error().message);
        // The save must not replace a file it couldn't read, or whatever could still be rescued
        // from it would be lost.
        EXPECT_EQ(read_bytes(corrupt), bytes);

        // The same folder and the same process, but another mode: the broken sandbox file must not
        // get in its way.
        auto live = save_provider_state(dir.path(), "live", parse(R"({"theme":"dark"})"), std::nullopt, no_backend());
        EXPECT_TRUE(live) << live.error().message;
        EXPECT_TRUE(load_provider_state(dir.path(), "live"));
    }
}

TEST(ProviderStateStore, WritesIndentedSortedTextWithoutAFinalLineBreak) {
    TempDir dir;
    // Keys out of order, empty containers, a non-ASCII letter and a number written as 1.0: each
    // could change on the way through the writer.
    auto state = Json::parse("{\"z\":[1,{}],\"a\":{\"y\":\"caf\xc3\xa9\",\"b\":[]},\"m\":1.0}");
    ASSERT_TRUE(save_provider_state(dir.path(), "showcase", state, std::nullopt, no_backend()));
    // Keys are sorted at both levels, empty containers stay on one line, the accented letter stays
    // as raw UTF-8 and 1.0 doesn't shrink to 1.
    EXPECT_EQ(read_bytes(dir.file("provider_state_showcase.json")),
              "{\n  \"a\": {\n    \"b\": [],\n    \"y\": \"caf\xc3\xa9\"\n  },\n  \"m\": 1.0,\n  \"z\": [\n    1,\n"
              "    {}\n  ]\n}");
    auto back = load_provider_state(dir.path(), "showcase");
    ASSERT_TRUE(back);
    EXPECT_EQ(canonical_text(*back), canonical_text(state));
}

// Each writer loads, adds one to a shared count and saves with the revision it loaded. Two writers
// that start from the same revision can't both succeed: the later one gets a conflict and tries
// again from a fresh load.
TEST(ProviderStateSave, ConcurrentSavesLoseNoUpdate) {
    TempDir dir;
    FakeBackend backend(std::string{kOk});
    const ValidationTarget target = target_for(backend.port());
    constexpr int kThreads = 4;
    constexpr int kIncrements = 8;
    // One slot per thread, so no lock is needed; the main thread reads them only after joining.
    std::vector<std::string> failures(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const std::string me = "writer" + std::to_string(t);
            int done = 0;
            // The cap on attempts ends a writer that keeps losing with "gave up" instead of
            // hanging the test.
            for (int attempt = 0; done < kIncrements && attempt < 2000; ++attempt) {
                auto loaded = load_provider_state_with_revision(dir.path(), "live");
                if (!loaded) {
                    failures[t] = "load: " + loaded.error().message;
                    return;
                }
                Json state = loaded->state.is_null() ? Json::object() : loaded->state;
                Json& limits = state["limits"];
                if (!limits.is_object()) limits = Json::object();
                limits["count"] = limits.value("count", 0) + 1;
                // Makes each writer's limits distinct. With the count alone, two writers going
                // from 4 to 5 would send equal limits; the second would pass as unchanged and
                // count as done, although the file rose by only one.
                limits["by"][me] = done + 1;
                auto saved = save_provider_state(dir.path(), "live", state, loaded->policy_revision, target);
                if (saved) {
                    ++done;
                } else if (saved.error().message != kLimitsConflict) {
                    failures[t] = "save: " + saved.error().message;
                    return;
                }
            }
            if (done < kIncrements) failures[t] = "gave up";
        });
    }
    for (auto& thread : threads) thread.join();
    for (const std::string& failure : failures) EXPECT_EQ(failure, "");
    auto final_state = load_provider_state(dir.path(), "live");
    ASSERT_TRUE(final_state);
    // 4 writers times 8 increments make 32; a lower count would mean that one save overwrote
    // another.
    EXPECT_EQ((*final_state)["limits"]["count"], kThreads * kIncrements);
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ((*final_state)["limits"]["by"]["writer" + std::to_string(t)], kIncrements);
}

// Makes `target` a mount point in a private mount namespace of this (forked,
// single-threaded) process, so renaming over it fails with EBUSY while it
// still reads as before. False where namespaces are not available.
bool pin_as_mount_point(const std::string& target) {
    // A private mount namespace alone needs privileges. Without them, a user namespace created
    // along with it grants the right to mount inside.
    if (::unshare(CLONE_NEWNS) != 0) {
        // Read before unshare, because inside the new user namespace the ids have no mapping yet
        // and would come back as the overflow id.
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
        // For an unprivileged process the kernel accepts a gid_map only after setgroups has been
        // denied, so this write comes first.
        write_bytes("/proc/self/setgroups", "deny");
        // Maps a single id: user 0 inside stands for the caller's own uid outside.
        write_bytes("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
        write_bytes("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
    }
    // Cuts propagation for the whole tree first; on a shared mount the bind below could otherwise
    // show up outside this process.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    // Binding the file onto itself leaves its content readable under the same path while making
    // that path a mount point.
    return ::mount(target.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) == 0;
}

TEST(ProviderStateSave, RenameFailureKeepsTheFileAndLeavesThePendingOne) {
    TempDir dir;
    const std::string path = dir.file("provider_state_live.json");
    const std::string pending = dir.file("provider_state_live.limits-pending");
    const std::string old_bytes = written(parse(R"({"theme":"dark"})"));
    write_bytes(path, old_bytes);
    const Json next = parse(R"({"theme":"light"})");

    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    // The mount lives in the child's namespace and vanishes with it, so the parent can check and
    // reuse the same path afterwards.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(report[0]);
        // Status 77 tells the parent to skip. The child leaves through _exit, so it runs no
        // destructors and doesn't delete the folder the parent still needs.
        if (!pin_as_mount_point(path)) ::_exit(77);
        auto saved = save_provider_state(dir.path(), "live", next, std::nullopt, no_backend());
        const std::string message = saved ? "saved" : saved.error().message;
        (void)!::write(report[1], message.data(), message.size());
        ::_exit(0);
    }
    ::close(report[1]);
    std::string message;
    char buf[256];
    // Ends once the child exits, because the parent has closed its own copy of the write end; with
    // that copy open, read would block forever.
    for (ssize_t n; (n = ::read(report[0], buf, sizeof buf)) > 0;) message.append(buf, static_cast<std::size_t>(n));
    ::close(report[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no private mount namespace here";

    EXPECT_EQ(message, "rename: Device or resource busy");
    EXPECT_EQ(read_bytes(path), old_bytes);
    // The pending file holds the complete new text, so it was fully written before the rename was
    // tried.
    EXPECT_EQ(read_bytes(pending), written(next));

    // A leftover pending file must not block the next save, which ends with the new content in
    // place and the leftover gone.
    auto saved = save_provider_state(dir.path(), "live", parse(R"({"theme":"blue"})"), std::nullopt, no_backend());
    ASSERT_TRUE(saved) << saved.error().message;
    EXPECT_EQ(read_bytes(path), written(parse(R"({"theme":"blue"})")));
    EXPECT_FALSE(std::filesystem::exists(pending));
}

}  // namespace
}  // namespace vexa::provider_limits
