#include "core/config.hpp"

#include <charconv>
#include <cstdlib>

#include "support/paths.hpp"

namespace vexa::service {

namespace {

template <class T>
std::optional<T> parse_decimal(const std::string& text) {
    if (text.empty()) return std::nullopt;
    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::string> process_env(const char* name) {
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    return std::string(v);
}

Result<ServiceConfig> load_service_config(const std::vector<std::string>& args, const EnvLookup& env) {
    ServiceConfig cfg;
    std::optional<std::string> host, port, db;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::optional<std::string>* slot = nullptr;
        if (a == "--bind-host") slot = &host;
        else if (a == "--bind-port") slot = &port;
        else if (a == "--db-path") slot = &db;
        else return fail(ErrorKind::InvalidInput, "unknown argument");
        if (i + 1 >= args.size()) return fail(ErrorKind::InvalidInput, "argument needs a value");
        if (slot->has_value()) return fail(ErrorKind::InvalidInput, "argument given twice");
        *slot = args[++i];
    }
    if (!host || !port || !db)
        return fail(ErrorKind::InvalidInput, "--bind-host, --bind-port and --db-path are required");
    // The service is reached by local windows only; it never listens beyond loopback.
    if (*host != "127.0.0.1") return fail(ErrorKind::InvalidInput, "bind host must be 127.0.0.1");
    auto port_number = parse_decimal<std::uint16_t>(*port);
    if (!port_number || *port_number == 0) return fail(ErrorKind::InvalidInput, "bind port must be 1-65535");
    if (db->empty()) return fail(ErrorKind::InvalidInput, "db path must not be empty");
    cfg.bind_host = *host;
    cfg.bind_port = *port_number;
    cfg.db_path = *db;
    cfg.data_dir = parent_folder(*db);

    cfg.local_token = env("VEXA_LOCAL_TOKEN").value_or("");
    // Without a token every request would be refused anyway; refusing to start says so plainly.
    if (cfg.local_token.empty()) return fail(ErrorKind::InvalidInput, "VEXA_LOCAL_TOKEN is required");

    if (auto owner = env("VEXA_OWNER_PID"); owner && !owner->empty()) {
        auto pid = parse_decimal<std::uint32_t>(*owner);
        if (!pid || *pid == 0 || *pid > 0x7fffffffu)
            return fail(ErrorKind::InvalidInput, "VEXA_OWNER_PID is not a process id");
        cfg.owner_pid = *pid;
    }
    cfg.runtime_dir = env("VEXA_RUNTIME_DIR").value_or("");
    cfg.desktop_mode = env("VEXA_DESKTOP_MODE").value_or("") == "1";
    cfg.isolated_test_identity = env("VEXA_ISOLATED_TEST_IDENTITY").value_or("") == "1";
    cfg.agent_inbox = env("VEXA_AGENT_INBOX").value_or("");
    cfg.agent_db = env("VEXA_AGENT_DB").value_or("");
    cfg.notification_keychain_service = env("VEXA_NOTIFICATION_KEYCHAIN_SERVICE").value_or("");
    cfg.test_clock_file = env("VEXA_TEST_CLOCK_FILE").value_or("");
    return cfg;
}

}  // namespace vexa::service
