/*
 * Holds the shell's shared states as function-local statics, so each is built on first use,
 * exactly once even when threads race.
 */
#include "shell/shell_state.hpp"

namespace vexa::shell {

BackgroundMonitoringState& background_monitoring_state() {
    static BackgroundMonitoringState state;
    return state;
}

AssistantContextState& assistant_context_state() {
    static AssistantContextState state;
    return state;
}

InstanceListenerState& instance_listener_state() {
    static InstanceListenerState state;
    return state;
}

}  // namespace vexa::shell
