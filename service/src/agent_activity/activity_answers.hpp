// What the /agent-activity reads and the pipeline check answer. Each read
// scans the inbox first, so it shows what the hook has already handed in,
// not what the last scan saw.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "agent_activity/activity_runtime.hpp"

namespace vexa::agent_activity {

Result<Json> current_overview(AgentActivityRuntime& r);
// nullopt when no such task or session is recorded.
Result<std::optional<Json>> current_task_details(AgentActivityRuntime& r, const std::string& task_id);
Result<std::optional<Json>> current_session_details(AgentActivityRuntime& r, const std::string& provider,
                                                    const std::string& session_id);

// The first hook event a project sent since a moment, as
// {received_at, at, receipt_id, kind, session_id}; null when none came.
Result<Json> first_report_since(AgentActivityRuntime& r, const std::string& provider, const std::string& root,
                                std::int64_t since_ms);

enum class PipelineOutcome { Passed, IngestDisabled, InboxWriteFailed, NotStored };

struct PipelineCheck {
    PipelineOutcome outcome = PipelineOutcome::Passed;
    std::string receipt_id;  // when Passed
    std::int64_t received_ms = 0;
};

// A made-up event written to the inbox, scanned and read back from the
// store: the hook's path end to end.
PipelineCheck run_pipeline_check(AgentActivityRuntime& r);

}  // namespace vexa::agent_activity
