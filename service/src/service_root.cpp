/*
 * Builds the long-lived parts of the service from its configuration, then starts their background
 * work as a separate step. build_service_root makes the data folder private, opens the database
 * and prepares the secret key, and stops at the first failure with an error that names the step.
 * The ServiceRoot constructor then reads the local sources once and hands them to the metering
 * runtime, before it makes the agent activity and notification parts. Failures the helpers meet in
 * that later phase are logged, and the service goes on with less.
 */
#include "service_root.hpp"

#include <unistd.h>
#include <climits>

#include "agent_activity/activity_runtime.hpp"
#include "core/log.hpp"
#include "metering/metering_runtime.hpp"
#include "notifications/destinations.hpp"
#include "notifications/notification_service.hpp"
#include "outbound/own_listener.hpp"
#include "pricing/price_table.hpp"
#include "proxy/local_sources.hpp"
#include "storage/private_files.hpp"
#include "support/paths.hpp"

namespace vexa::service {

namespace {

namespace aa = vexa::agent_activity;

// Only the message gets the prefix; kind and os_code pass through, so a caller can still tell
// causes apart.
Error startup_error(const std::string& what, const Error& e) {
    return Error{e.kind, e.os_code, what + ": " + e.message};
}

// local-sources.json, read once for every part that takes an address or a
// file from it.
LocalSources chosen_local_sources(const ServiceConfig& config, const std::string& home) {
    auto sources = load_local_sources(config.data_dir, home, {config.bind_host, config.bind_port});
    if (sources) return std::move(*sources);
    // A file we cannot read must not send traffic to the defaults: no
    // upstream is configured until it is fixed.
    log_line("local-sources.json refused: " + sources.error().message);
    // Only the upstreams and collector bases are emptied. The rest of the defaults stays in force,
    // including the usage file the constructor takes from this result.
    LocalSources chosen = default_local_sources(home);
    chosen.upstreams.clear();
    chosen.collectors.bases.clear();
    return chosen;
}

// Settling comes before the runtime exists, so the reservations found belong to an earlier run. If
// it fails, the runtime is still made.
std::shared_ptr<MeteringRuntime> make_metering_runtime(ServiceContext& ctx, LocalSources chosen) {
    // Calls a previous run left in flight count as what they were reserved at.
    auto settled = ctx.db.write([](Tx& tx) { return settle_abandoned_reservations(tx); });
    if (!settled) log_line("unsettled proxied calls could not be recorded: " + settled.error().message);
    else if (*settled > 0)
        log_line(std::to_string(*settled) +
                 " proxied calls in flight when the service last stopped are recorded unsettled");
    return std::make_shared<MeteringRuntime>(ctx, std::move(chosen), PriceTable::embedded());
}

// Looks beside the running executable, not in the working directory or PATH: for /opt/vexa/service
// the result is /opt/vexa/vexa-agent-hook. Empty when the link cannot be read, which leaves
// hook_available false.
std::string hook_program_path() {
    char buf[PATH_MAX];
    // readlink writes no terminator, so one byte is held back for it and buf[n] stays in bounds.
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    buf[n] = '\0';
    return parent_folder(buf) + "/vexa-agent-hook";
}

// usage_file: where the status line records the usage windows, the file
// the usage reader looks at.
std::shared_ptr<aa::AgentActivityRuntime> make_agent_activity_runtime(const ServiceConfig& config,
                                                                      const std::string& home,
                                                                      const std::string& usage_file) {
    // The runtime is returned even when its store cannot be opened. ingest is then null, which
    // start_background_work tests for.
    auto rt = std::make_shared<aa::AgentActivityRuntime>();
    rt->data_dir = config.data_dir;
    const std::string db = config.agent_db.empty() ? config.data_dir + "/agent_activity.db" : config.agent_db;
    const std::string inbox = config.agent_inbox.empty() ? config.data_dir + "/agent-inbox" : config.agent_inbox;
    rt->setup.hooks = {hook_program_path(), inbox, usage_file};
    // Without HOME the path stays unset; joining it anyway would point at /.claude in the root
    // folder.
    if (!home.empty()) rt->setup.user_settings_file = home + "/.claude/settings.json";
    rt->setup.sessions_dir = config.data_dir + "/agent-sessions";
    rt->setup.hook_available =
        !rt->setup.hooks.hook_program.empty() && ::access(rt->setup.hooks.hook_program.c_str(), X_OK) == 0;
    if (auto store = aa::AgentStore::open(db)) {
        // The ingest works on the store owned by rt, so the store must be moved in before the
        // ingest is built.
        rt->store = std::move(*store);
        rt->ingest = std::make_unique<aa::AgentIngest>(inbox, *rt->store);
    } else {
        log_line("agent activity store could not be opened: " + store.error().message);
    }
    return rt;
}

std::shared_ptr<notifications::NotificationService> make_notification_service(ServiceContext& ctx) {
    outbound::OwnListener own{ctx.config.bind_host, ctx.config.bind_port};
    auto svc = std::make_shared<notifications::NotificationService>(ctx.clock, ctx.db, ctx.secrets, ctx.settings, own);
    // own is captured by value because this function runs on later settings writes, long after the
    // local has gone.
    ctx.settings.check_on_write("warning_notifications", [own](const Json& value) {
        return notifications::own_listener_destination(value, own);
    });
    // The chat webhook addresses are bearer secrets: the settings record keeps their masks.
    ctx.settings.seal_on_write("warning_notifications",
                               [&box = ctx.secrets, &clock = ctx.clock](Tx& tx, AppMode mode, Json& value) {
                                   // box and clock are captured by reference and must outlive the
                                   // settings service that holds this function. The time is read
                                   // at each write.
                                   return notifications::seal_chat_webhooks(tx, box, mode, value, clock.wall_ms());
                               });
    return svc;
}

}  // namespace

// database must not be null, since it is dereferenced here. clock is a reference to one of the two
// clock members, so both are declared before it; the parts are made in the body because they need
// the finished ctx.
ServiceRoot::ServiceRoot(const ServiceConfig& config, std::unique_ptr<Database> database, SecretBox box)
    : test_clock(config.test_clock_file),
      clock(config.test_clock_file.empty() ? static_cast<const Clock&>(system_clock) : test_clock),
      db(std::move(database)),
      secrets(std::move(box)),
      pins(*db, clock, PinPolicy{}),
      settings(*db, pins, secrets),
      ctx{config, clock, *db, pins, secrets, settings, clock.monotonic(), clock.wall()} {
    const std::string home = process_env("HOME").value_or("");
    LocalSources sources = chosen_local_sources(config, home);
    // Copied out first: the next line moves sources away.
    const std::string usage_file = sources.claude_code_usage_file;
    parts.metering = make_metering_runtime(ctx, std::move(sources));
    parts.agent_activity = make_agent_activity_runtime(config, home, usage_file);
    parts.notifications = make_notification_service(ctx);
}

Result<std::unique_ptr<ServiceRoot>> build_service_root(const ServiceConfig& config) {
    if (auto p = make_folder_private(config.data_dir); !p)
        return fail(startup_error("data folder could not be made private", p.error()));
    auto db = Database::open(config.db_path);
    if (!db) return fail(startup_error("database could not be opened", db.error()));
    // Comes after the database, so a failed database open leaves no new key file behind.
    auto secrets = SecretBox::open_or_create(config.data_dir + "/vexa-secrets.key");
    if (!secrets) return fail(startup_error("secret key could not be prepared", secrets.error()));
    return std::make_unique<ServiceRoot>(config, std::move(*db), std::move(*secrets));
}

void start_background_work(ServiceRoot& root) {
    root.parts.metering->collectors->start_polling();
    auto& agents = *root.parts.agent_activity;
    if (agents.ingest && !agents.ingest->start()) {
        log_line("agent activity: the inbox could not be watched; reports are not ingested");
        // Dropping the ingest leaves the same state as a store that did not open, so a null check
        // covers both cases.
        agents.ingest.reset();
    }
}

}  // namespace vexa::service
