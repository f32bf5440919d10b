// The Dashboard's Agent Ops block.
export { AgentOpsPanel, type AgentOpsPanelProps } from "./AgentOpsPanel";
