// Fakes of the command table's ports that record every call as one line
// ("resize_cockpit(null,420.0,null)"), answer fixed values, and can be told
// to fail one command with a given text.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "command_ports/desktop_commands.hpp"
#include "command_ports/provider_state_store.hpp"
#include "command_ports/runtime_doctor.hpp"
#include "command_ports/shared_state_commands.hpp"
#include "command_ports/surface_commands.hpp"

namespace vexa::test {

using nlohmann::json;

// The show overloads write each argument as compact JSON. A whole double keeps its fraction (420
// becomes 420.0), and an absent optional becomes null.
inline std::string show(const std::optional<double>& v) { return v ? json(*v).dump() : "null"; }
// Present text is quoted by dump(), so the string "null" logs with quotes and stays distinct from
// an absent value, which logs bare.
inline std::string show(const std::optional<std::string>& v) { return v ? json(*v).dump() : "null"; }
inline std::string show(double v) { return json(v).dump(); }
// A string literal passed to show would land here, because pointer to bool is a standard
// conversion and beats building a std::string. Pass a std::string when text is meant.
inline std::string show(bool v) { return v ? "true" : "false"; }
inline std::string show(const std::string& v) { return json(v).dump(); }

// The log is shared by reference between the fakes, so calls to different ports appear in one
// sequence. It has no locking.
class CallLog {
public:
    // Grows by one line per call and is not emptied here; a test that reuses the log clears it
    // itself.
    std::vector<std::string> calls;
    // Keyed by the bare command name without arguments, so an entry fails each later call of that
    // command until it is erased.
    std::map<std::string, std::string> failures;  // command -> error text

    // The call is logged before the failure lookup, so a command told to fail still leaves its
    // line. With no arguments the line ends in empty brackets, as in "show_main_window()".
    Result<void> record(const std::string& name, const std::string& args = "") {
        calls.push_back(name + "(" + args + ")");
        if (auto it = failures.find(name); it != failures.end()) return fail(ErrorKind::Other, it->second);
        return ok();
    }
};

// One fake for the shell's three ports, so one log shows their calls in order.
class FakeShell : public commands::SharedStateCommands,
                  public commands::SurfaceCommands,
                  public commands::DesktopCommands {
public:
    // Only a reference is kept, so the log must be declared before the fake and outlive it.
    explicit FakeShell(CallLog& log) : log_(log) {}

    Result<void> set_app_mode(const std::string& mode) override { return log_.record("set_app_mode", show(mode)); }
    Result<void> set_background_monitoring(bool enabled) override {
        return log_.record("set_background_monitoring", show(enabled));
    }
    // dump() of a plain json object writes keys in sorted order, so {"b":1,"a":2} is logged as
    // {"a":2,"b":1} whatever order the caller used.
    Result<void> set_assistant_context_snapshot(const json& snapshot) override {
        return log_.record("set_assistant_context_snapshot", snapshot.dump());
    }
    Result<json> load_assistant_context_snapshot() override {
        // A planned failure leaves here with its error; the fixed snapshot below is returned only
        // when none is set.
        VEXA_TRY(log_.record("load_assistant_context_snapshot"));
        return json{{"thread", "t1"}};
    }
    Result<void> show_main_window() override { return log_.record("show_main_window"); }
    Result<void> open_detached_cockpit() override { return log_.record("open_detached_cockpit"); }
    Result<void> hide_detached_cockpit() override { return log_.record("hide_detached_cockpit"); }
    Result<void> toggle_detached_cockpit() override { return log_.record("toggle_detached_cockpit"); }
    Result<void> open_mini_cockpit() override { return log_.record("open_mini_cockpit"); }
    Result<void> hide_mini_cockpit() override { return log_.record("hide_mini_cockpit"); }
    Result<void> open_halo_cockpit() override { return log_.record("open_halo_cockpit"); }
    Result<void> hide_halo_cockpit() override { return log_.record("hide_halo_cockpit"); }
    Result<void> toggle_halo_cockpit() override { return log_.record("toggle_halo_cockpit"); }
    Result<void> open_ghost_window() override { return log_.record("open_ghost_window"); }
    Result<void> hide_ghost_window() override { return log_.record("hide_ghost_window"); }
    Result<void> open_detached_assistant() override { return log_.record("open_detached_assistant"); }
    Result<void> hide_detached_assistant() override { return log_.record("hide_detached_assistant"); }
    Result<void> resize_cockpit(std::optional<double> width, double height,
                                const std::optional<std::string>& placement) override {
        // Arguments are joined with bare commas in parameter order, so an expected line must have
        // no spaces between them.
        return log_.record("resize_cockpit", show(width) + "," + show(height) + "," + show(placement));
    }
    Result<void> resize_mini_cockpit(double width) override { return log_.record("resize_mini_cockpit", show(width)); }
    Result<void> resize_assistant(double height) override { return log_.record("resize_assistant", show(height)); }
    Result<void> apply_cockpit_pinned(bool pinned) override {
        return log_.record("apply_cockpit_pinned", show(pinned));
    }
    // The port returns plain json with no error channel. The result of record is dropped, so an
    // entry in failures has no effect on this command; the same goes for the two autostart calls
    // below.
    json send_native_notification(const std::string& title, const std::optional<std::string>& body) override {
        (void)log_.record("send_native_notification", show(title) + "," + show(body));
        return json{{"ok", true}, {"status", "posted_local"}};
    }
    // No state is held: this answers enabled false even after set_autostart_state(true).
    json get_autostart_state() override {
        (void)log_.record("get_autostart_state");
        return json{{"ok", true}, {"enabled", false}};
    }
    // Echoes the requested value, so a test can see that the flag arrived unchanged.
    json set_autostart_state(bool enabled) override {
        (void)log_.record("set_autostart_state", show(enabled));
        return json{{"ok", true}, {"enabled", enabled}};
    }
    Result<void> open_external_url(const std::string& url) override {
        return log_.record("open_external_url", show(url));
    }
    Result<std::string> read_system_clipboard_text() override {
        VEXA_TRY(log_.record("read_system_clipboard_text"));
        // The inner quotes make the reply's JSON escaping visible: text pasted in without escaping
        // would not parse.
        return std::string("clip \"text\"");
    }

private:
    CallLog& log_;
};

// Stores nothing: what is saved is only logged, and loads give the same answer before and after a
// save.
class FakeProviderState : public commands::ProviderStateStore {
public:
    explicit FakeProviderState(CallLog& log) : log_(log) {}
    Result<json> load_provider_state(std::string_view mode) override {
        // show has no string_view overload, so the mode is copied into a std::string first.
        VEXA_TRY(log_.record("load_provider_state", show(std::string(mode))));
        // A successful result that holds JSON null, which is different from an error.
        return json(nullptr);
    }
    Result<json> load_provider_state_with_revision(std::string_view mode) override {
        VEXA_TRY(log_.record("load_provider_state_with_revision", show(std::string(mode))));
        return json{{"policy_revision", "0123456789abcdef"}, {"state", nullptr}};
    }
    // The returned revision is a constant that depends on neither the state nor base. A missing
    // base is logged as null, so tests can tell an unconditional save from one that names a
    // revision.
    Result<std::string> save_provider_state(std::string_view mode, const json& state,
                                            const std::optional<std::string>& base) override {
        VEXA_TRY(log_.record("save_provider_state", show(std::string(mode)) + "," + state.dump() + "," + show(base)));
        return std::string("fedcba9876543210");
    }

private:
    CallLog& log_;
};

class FakeRuntimeDoctor : public commands::RuntimeDoctor {
public:
    explicit FakeRuntimeDoctor(CallLog& log) : log_(log) {}
    // ordered_json keeps insertion order, so the assignments below fix the order of the keys in
    // the reply. As with the other calls that return plain json, a planned failure is logged but
    // not reported.
    nlohmann::ordered_json load_runtime_doctor_context() override {
        (void)log_.record("load_runtime_doctor_context");
        nlohmann::ordered_json o;
        o["apiBase"] = "http://127.0.0.1:1";
        o["apiBaseSource"] = "desktop_injected_api_base";
        return o;
    }

private:
    CallLog& log_;
};

}  // namespace vexa::test
