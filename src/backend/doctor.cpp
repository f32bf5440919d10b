/*
 * Gathers evidence on which process holds the backend port and whether the browser extension's
 * port reaches this desktop, then turns it into JSON. build_runtime_doctor_context reads and
 * parses the API base, inspects listeners only for a loopback host, and first tests for this
 * process's own backend; otherwise classify_port_owner judges the listener by its path and command
 * line. Problems on the way, such as a missing base or a failed inspection, become statuses in the
 * result and not errors. load_runtime_doctor_context chains the build and the serialisers, which
 * write null for an absent value.
 */
#include "backend/doctor.hpp"

#include <unistd.h>
#include <algorithm>

#include "app_state/api_base_state.hpp"
#include "backend/health.hpp"
#include "windows_runtime/launch_description.hpp"
#include "windows_runtime/terminate.hpp"

#ifndef VEXA_REPOSITORY_SHELL_SOURCES
#define VEXA_REPOSITORY_SHELL_SOURCES "."
#endif

namespace vexa::backend {

namespace {

using windows_runtime::ListenerProcess;
using Json = nlohmann::ordered_json;

// Where another platform's packaged application carries the backend.
constexpr const char* kPackagedElsewhere = "Vexa Monitor.app/Contents/MacOS/vexa-backend";
constexpr const char* kPackagedElsewhereSystem = "/Applications/Vexa Monitor.app/Contents/MacOS/vexa-backend";

const char* kNoApiBase = "Desktop API base is unavailable, so backend-owner evidence is unavailable.";
const char* kUnparsable = "Desktop API base could not be parsed for backend-owner evidence.";
const char* kNotLoopback = "Backend owner evidence is limited to local loopback runtimes.";
const char* kInspectionUnavailable = "Listener inspection unavailable; presence or absence is unknown.";

// Lets paths written with backslashes match the forward-slash patterns used in
// classify_port_owner.
std::string slashes(std::string text) {
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

bool is_blank(const std::string& s) { return s.find_first_not_of(" \t\r\n\f\v") == std::string::npos; }

// A blank process name becomes an absent one, so the report shows null instead of an empty-looking
// string.
PortOwnerProcess owner_of(const ListenerProcess& listener) {
    return {listener.pid,
            is_blank(listener.process_name) ? std::nullopt : std::optional<std::string>(listener.process_name)};
}

// Leaves host and port unset, since a classification doesn't know which port was inspected;
// build_runtime_doctor_context fills them in afterwards.
PortOwnerEvidence evidence(const char* status, const char* headline, std::optional<std::string> next,
                           std::optional<PortOwnerProcess> owner) {
    return {std::nullopt, std::nullopt, status, headline, std::move(next), std::move(owner)};
}

std::optional<std::uint32_t> parse_pid(const std::string& text) {
    std::string_view s = text;
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
        // The check runs after each digit, so v stays far below the 64-bit limit: "4294967295"
        // passes, "4294967296" gives nothing.
        if (v > 0xFFFFFFFFull) return std::nullopt;
    }
    return static_cast<std::uint32_t>(v);
}

// Looks up instance.owner_pid in the health answer. A missing level, a wrong type or a negative
// number gives nothing, which is_own_backend treats as not ours.
std::optional<std::uint64_t> reported_owner_pid(const std::optional<nlohmann::json>& health) {
    if (!health || !health->is_object()) return std::nullopt;
    auto instance = health->find("instance");
    if (instance == health->end() || !instance->is_object()) return std::nullopt;
    auto owner = instance->find("owner_pid");
    if (owner == instance->end() || !owner->is_number_integer()) return std::nullopt;
    // is_number_integer is true for signed and unsigned values alike, so the unsigned case is read
    // first; reading it as int64 could turn a large value negative.
    if (owner->is_number_unsigned()) return owner->get<std::uint64_t>();
    auto v = owner->get<std::int64_t>();
    if (v < 0) return std::nullopt;
    return static_cast<std::uint64_t>(v);
}

// True only when independent proofs agree: the pid belongs to the recorded process's job, its
// image is one of the sidecar candidates, and the health answer names this very process as owner.
// A proof that can't be obtained counts as failed, so doubt leads to the ordinary classification.
bool is_own_backend(const DoctorConfig& config, const ListenerProcess& listener,
                    const std::vector<std::filesystem::path>& candidates, std::optional<std::uint64_t> reported_owner) {
    auto pid = parse_pid(listener.pid);
    if (!pid) return false;
    bool in_job = false;
    {
        // Held only for the job check, which needs the record; the path lookups below run without
        // blocking a launch or stop.
        std::lock_guard lock(config.state->mutex);
        if (config.state->process)
            in_job = windows_runtime::process_is_in_backend_job(*config.state->process, static_cast<pid_t>(*pid));
    }
    if (!in_job) return false;
    auto image = windows_runtime::process_image_path_by_pid(static_cast<pid_t>(*pid));
    if (!image) return false;
    // An absent reported owner compares unequal to any pid, so it fails here too.
    if (reported_owner != static_cast<std::uint64_t>(::getpid())) return false;
    for (const auto& candidate : candidates) {
        // Both paths go through canonical_path before they are compared; if either can't be
        // resolved, the candidate is passed over.
        auto a = windows_runtime::canonical_path(*image);
        auto b = windows_runtime::canonical_path(candidate.string());
        if (a && b && std::filesystem::path(*a) == std::filesystem::path(*b)) return true;
    }
    return false;
}

Json optional_text(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }

// Keys come out in the order they are assigned, because Json is ordered_json here.
Json serialize_port_owner_process(const PortOwnerProcess& owner) {
    Json j = Json::object();
    j["pid"] = optional_text(owner.pid);
    j["processName"] = optional_text(owner.process_name);
    return j;
}

Json serialize_owner_field(const std::optional<PortOwnerProcess>& owner) {
    return owner ? serialize_port_owner_process(*owner) : Json(nullptr);
}

Json serialize_port_owner_evidence(const PortOwnerEvidence& e) {
    Json j = Json::object();
    j["host"] = optional_text(e.host);
    j["port"] = e.port ? Json(*e.port) : Json(nullptr);
    j["status"] = e.status;
    j["headline"] = e.headline;
    j["nextAction"] = optional_text(e.next_action);
    j["owner"] = serialize_owner_field(e.owner);
    return j;
}

Json serialize_extension_port_owner_field(const std::optional<PortOwnerEvidence>& e) {
    return e ? serialize_port_owner_evidence(*e) : Json(nullptr);
}

Json serialize_backend_port_evidence(const BackendPortEvidence& e) {
    Json j = Json::object();
    j["expectedPort"] = e.expected_port;
    j["actualPort"] = e.actual_port ? Json(*e.actual_port) : Json(nullptr);
    j["sharedWithExtension"] = e.shared_with_extension ? Json(*e.shared_with_extension) : Json(nullptr);
    j["status"] = e.status;
    j["headline"] = e.headline;
    j["nextAction"] = optional_text(e.next_action);
    j["extensionPortOwner"] = serialize_extension_port_owner_field(e.extension_port_owner);
    return j;
}

Json serialize_repo_evidence() {
    Json j = Json::object();
    j["path"] = nullptr;
    j["branch"] = nullptr;
    j["commit"] = nullptr;
    return j;
}

}  // namespace

DoctorConfig default_doctor_config() {
    DoctorConfig config;
    // Runs at report time, so a config built before the API base is set still sees the later
    // value.
    config.read_api_base = [] { return app_state::read_api_base(); };
    // The checkout's shell-sources folder followed by "..", joined without normalising.
    config.repository_root = std::filesystem::path(VEXA_REPOSITORY_SHELL_SOURCES) / "..";
    return config;
}

PortOwnerEvidence unavailable_port_owner_evidence(std::optional<std::string> host, std::optional<std::uint16_t> port,
                                                  std::string headline) {
    return {std::move(host), port, "unavailable", std::move(headline), std::nullopt, std::nullopt};
}

// Judges by text alone: the status depends on what the image path, name and arguments contain. An
// absent listener gives no_listener, so a caller whose inspection failed must not rely on that
// answer.
PortOwnerEvidence classify_port_owner(const std::optional<ListenerProcess>& listener,
                                      const std::filesystem::path& repository_root) {
    if (!listener)
        return evidence("no_listener", "No process is listening on the current Vexa backend port.",
                        "Start or reconnect the intended Vexa backend, then rerun the doctor snapshot.", std::nullopt);
    // Joins image path, process name and arguments with spaces into one search text. For instance
    // "/w/vexa/venv/python", "python" and the arguments "python", "backend/app.py" give
    // "/w/vexa/venv/python python python backend/app.py".
    std::string h = listener->image_path + " " + listener->process_name + " ";
    for (std::size_t i = 0; i < listener->arguments.size(); ++i) h += (i ? " " : "") + listener->arguments[i];
    h = slashes(h);
    const std::string r = slashes(repository_root.string());
    // The added "/" keeps a sibling folder out: with root "/w/vexa", "/w/vexa2/app" doesn't match.
    const bool in_repo = h == r || h.find(r + "/") != std::string::npos;
    const bool packaged_elsewhere =
        h.find(kPackagedElsewhere) != std::string::npos || h.find(kPackagedElsewhereSystem) != std::string::npos;
    // The script path may be relative, because the root can match elsewhere in the text, as it
    // does through the interpreter's path in the example above.
    const bool dev_backend = in_repo && h.find("backend/app.py") != std::string::npos;
    // A packaged path inside the repository isn't reported as stale; it falls through to the
    // checks below.
    if (packaged_elsewhere && !in_repo)
        return evidence("stale_packaged_backend_warning",
                        "Backend owner is an installed packaged Vexa runtime, not this repo checkout.",
                        "Quit the packaged Vexa app/backend, then restart from the current repo.", owner_of(*listener));
    if (dev_backend)
        return evidence("current_repo_dev_backend",
                        "Current backend port appears to be owned by this repo's dev backend.",
                        "Proceed with manual validation against this repo backend.", owner_of(*listener));
    return evidence("unknown_listener",
                    "Current backend port is owned by a listener that is not clearly this repo backend.",
                    "Verify the backend owner before trusting the runtime proof snapshot.", owner_of(*listener));
}

RuntimeDoctorContext build_runtime_doctor_context(const DoctorConfig& config) {
    RuntimeDoctorContext out;
    // The error text of a failed read is dropped; an empty api_base stands for it.
    if (auto base = config.read_api_base()) out.api_base = *base;
    std::optional<app_state::ApiBaseAddress> address;
    if (out.api_base) address = app_state::parse_api_base(*out.api_base);
    const bool loopback = address && (address->host == "127.0.0.1" || address->host == "localhost");

    if (!out.api_base) {
        out.preflight = unavailable_port_owner_evidence(std::nullopt, std::nullopt, kNoApiBase);
    } else if (!address) {
        out.preflight = unavailable_port_owner_evidence(std::nullopt, std::nullopt, kUnparsable);
    } else if (!loopback) {
        out.preflight = unavailable_port_owner_evidence(address->host, address->port, kNotLoopback);
    } else {
        auto inspection = windows_runtime::inspect_port_listeners(address->host, address->port);
        std::vector<std::filesystem::path> candidates;
        // If the roots can't be found, candidates stays empty and is_own_backend answers false.
        if (auto roots = config.search_roots()) candidates = existing_sidecar_candidates(*roots);
        auto reported = reported_owner_pid(probe_backend_health(address->port));
        // Points into inspection, which outlives it. It is null both when nothing listens and when
        // inspection failed, so the branches below test inspection.ok() before classifying.
        const ListenerProcess* first =
            inspection.ok() && !inspection.listeners.empty() ? &inspection.listeners.front() : nullptr;
        // Tested before the classification, which could call an own bundled backend something
        // else, such as unknown_listener.
        if (first != nullptr && is_own_backend(config, *first, candidates, reported)) {
            out.preflight =
                evidence("packaged_app_own_backend",
                         "Backend is this app's own bundled backend, launched and owned by this desktop process.",
                         std::nullopt, owner_of(*first));
        } else if (!inspection.ok()) {
            out.preflight = unavailable_port_owner_evidence(std::nullopt, std::nullopt, kInspectionUnavailable);
        } else {
            out.preflight = classify_port_owner(first ? std::optional<ListenerProcess>(*first) : std::nullopt,
                                                config.repository_root);
        }
        // Set after the branches because evidence() and the unavailable case leave both empty.
        out.preflight.host = address->host;
        out.preflight.port = address->port;
    }

    auto& bp = out.backend_port;
    const std::string ext = std::to_string(kExtensionPort);
    // Past this branch loopback is true, so address holds a value and may be dereferenced.
    if (!loopback) {
        bp.status = "unknown";
        bp.headline = "This desktop's backend port is unknown, so whether the browser extension reaches it is unknown.";
    } else if (address->port == kExtensionPort) {
        bp.actual_port = kExtensionPort;
        bp.shared_with_extension = true;
        bp.status = "shared";
        bp.headline = "Desktop backend is on :" + ext + ", where the browser extension posts Zodovira telemetry.";
    } else {
        auto inspection = windows_runtime::inspect_port_listeners("127.0.0.1", kExtensionPort);
        std::optional<ListenerProcess> first;
        if (inspection.ok() && !inspection.listeners.empty()) first = inspection.listeners.front();
        PortOwnerEvidence e = classify_port_owner(first, config.repository_root);
        e.host = "127.0.0.1";
        e.port = kExtensionPort;
        std::string suffix = e.owner && e.owner->pid ? " (pid " + *e.owner->pid + ")" : "";
        if (e.status == "no_listener") {
            bp.next_action = "Nothing holds :" + ext + " now. Relaunch Vexa so its backend takes :" + ext + ".";
        } else if (e.status == "stale_packaged_backend_warning") {
            bp.next_action = "An installed Vexa backend holds :" + ext + suffix +
                             " and this build may not reclaim it. Quit that Vexa app/backend (or run the installed "
                             "build, which reclaims its own orphan), then relaunch.";
        } else {
            bp.next_action = "Another process holds :" + ext + suffix +
                             ". Stop it (`npm run backend:preflight` names it), then relaunch Vexa.";
        }
        // A failed inspection leaves first empty, which was classified as no_listener above. This
        // step must come after the choice of next_action to replace both results; otherwise an
        // unreadable port would be reported as free.
        if (!inspection.ok()) {
            e = unavailable_port_owner_evidence("127.0.0.1", kExtensionPort, kInspectionUnavailable);
            bp.next_action =
                "Listener inspection is unavailable; ownership of :8000 is unknown. Retry inspection before taking "
                "action.";
        }
        bp.actual_port = address->port;
        bp.shared_with_extension = false;
        bp.status = "split";
        bp.headline = "SPLIT BACKEND: this desktop's backend is on :" + std::to_string(address->port) +
                      ", but the browser extension posts Zodovira telemetry to :" + ext +
                      " only \xE2\x80\x94 Zodovira ingest will NOT reach this desktop.";
        bp.extension_port_owner = std::move(e);
    }
    return out;
}

nlohmann::ordered_json serialize_runtime_doctor_context(const RuntimeDoctorContext& context) {
    Json j = Json::object();
    j["apiBase"] = optional_text(context.api_base);
    // Depends only on the base being present, so an unparsable one still counts as injected.
    j["apiBaseSource"] = context.api_base ? "desktop_injected_api_base" : "unavailable";
    j["repo"] = serialize_repo_evidence();
    j["preflight"] = serialize_port_owner_evidence(context.preflight);
    j["backendPort"] = serialize_backend_port_evidence(context.backend_port);
    return j;
}

std::string load_runtime_doctor_context(const DoctorConfig& config) {
    return serialize_runtime_doctor_context(build_runtime_doctor_context(config)).dump();
}

}  // namespace vexa::backend
