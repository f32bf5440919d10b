/*
 * Answers the activity reads by scanning the inbox and then handing the store and the git cache to
 * the view functions. The pipeline check sends a made-up event along the same path and looks it up
 * by its id. The functions use r.store without testing it, so the caller must make sure it is set;
 * r.ingest may be empty.
 */
#include "agent_activity/activity_answers.hpp"

#include "agent_activity/inbox.hpp"
#include "agent_activity/text_rules.hpp"

namespace vexa::agent_activity {

namespace {

PipelineCheck failed_check(PipelineOutcome outcome) { return {outcome, {}, 0}; }

void catch_up(AgentActivityRuntime& r) {
    // The scan result is dropped on purpose: without a watcher, or after a failed scan, the reads
    // still answer from what the store already holds.
    if (r.ingest) (void)r.ingest->scan_now();
}

}  // namespace

Result<Json> current_overview(AgentActivityRuntime& r) {
    catch_up(r);
    return activity_overview(*r.store, r.git);
}

Result<std::optional<Json>> current_task_details(AgentActivityRuntime& r, const std::string& task_id) {
    catch_up(r);
    return task_details(*r.store, r.git, task_id);
}

Result<std::optional<Json>> current_session_details(AgentActivityRuntime& r, const std::string& provider,
                                                    const std::string& session_id) {
    catch_up(r);
    return session_details(*r.store, r.git, provider, session_id);
}

Result<Json> first_report_since(AgentActivityRuntime& r, const std::string& provider, const std::string& root,
                                std::int64_t since_ms) {
    catch_up(r);
    VEXA_ASSIGN_OR_RETURN(auto found, r.store->first_event_since(provider, root, since_ms));
    if (!found) return Json(nullptr);
    return Json{{"received_at", iso_utc(found->received_ms)},
                {"at", iso_utc(found->event.at_ms)},
                {"receipt_id", found->receipt_id},
                {"kind", found->event.kind},
                {"session_id", found->event.session_id}};
}

PipelineCheck run_pipeline_check(AgentActivityRuntime& r) {
    if (!r.ingest) return failed_check(PipelineOutcome::IngestDisabled);
    AgentEvent e;
    // A fresh id for each run, so the lookup below can't be satisfied by the event of an earlier
    // check.
    e.event_id = random_hex(16);
    e.kind = "test";
    e.provider = "claude_code";
    e.session_id = "pipeline-check";
    e.cwd = r.data_dir;
    e.at_ms = now_ms();
    e.source = "check";
    if (auto w = write_inbox_file(r.setup.hooks.inbox, event_to_json(e)); !w)
        return failed_check(PipelineOutcome::InboxWriteFailed);
    (void)r.ingest->scan_now();
    auto stored = r.store->by_event_id(e.event_id);
    if (!stored || !*stored) return failed_check(PipelineOutcome::NotStored);
    return {PipelineOutcome::Passed, (*stored)->receipt_id, (*stored)->received_ms};
}

}  // namespace vexa::agent_activity
