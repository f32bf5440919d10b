// The read-only runtime diagnosis the pages show: which API base the shell
// injected, who holds the backend port, and whether the browser extension
// (which always posts to port 8000) reaches this desktop's backend. It never
// stops, starts or signals anything, and never fails: every inspection
// problem becomes evidence inside the answer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app_state/backend_state.hpp"
#include "backend/sidecar_resolution.hpp"
#include "support/result.hpp"
#include "windows_runtime/listeners.hpp"

namespace vexa::backend {

inline constexpr std::uint16_t kExtensionPort = 8000;

struct PortOwnerProcess {
    std::optional<std::string> pid;
    std::optional<std::string> process_name;
};

struct PortOwnerEvidence {
    std::optional<std::string> host;
    std::optional<std::uint16_t> port;
    std::string status;
    std::string headline;
    std::optional<std::string> next_action;
    std::optional<PortOwnerProcess> owner;
};

struct BackendPortEvidence {
    std::uint16_t expected_port = kExtensionPort;
    std::optional<std::uint16_t> actual_port;
    std::optional<bool> shared_with_extension;
    std::string status;
    std::string headline;
    std::optional<std::string> next_action;
    std::optional<PortOwnerEvidence> extension_port_owner;
};

struct RuntimeDoctorContext {
    std::optional<std::string> api_base;
    PortOwnerEvidence preflight;
    BackendPortEvidence backend_port;
};

struct DoctorConfig {
    std::function<Result<std::string>()> read_api_base;
    std::function<Result<SidecarSearchRoots>()> search_roots = default_search_roots;
    std::filesystem::path repository_root;
    app_state::BackendState* state = &app_state::backend_state();
};
// The process's defaults: the shared API base, the shell's folder, the checkout this build came from.
DoctorConfig default_doctor_config();

PortOwnerEvidence classify_port_owner(const std::optional<windows_runtime::ListenerProcess>& listener,
                                      const std::filesystem::path& repository_root);
PortOwnerEvidence unavailable_port_owner_evidence(std::optional<std::string> host, std::optional<std::uint16_t> port,
                                                  std::string headline);

RuntimeDoctorContext build_runtime_doctor_context(const DoctorConfig& config);
nlohmann::ordered_json serialize_runtime_doctor_context(const RuntimeDoctorContext& context);

// The page command's answer, as compact JSON text.
std::string load_runtime_doctor_context(const DoctorConfig& config = default_doctor_config());

}  // namespace vexa::backend
