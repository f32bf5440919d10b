// What the alert-delivery proof the root keeps shows the Alerts view: its
// lanes and checklist, the smoke runners' states, the armed flag, and the
// calls that start a proof.
import type { BudgetAlert } from "../../modules/useCockpitProjectScope/index";
import type { WindowVisibility } from "../../runtime/index";
import type { InAppAlert } from "./alert-derivation";
import type { ChecklistItem, ProofLane } from "./proof-lanes";
import type { SmokeState } from "./smoke-runners";

export interface AlertProofState {
  sessionId: string;
  lanes: ProofLane[];
  checklist: ChecklistItem[];
  backgroundSmoke: SmokeState;
  warningLoop: SmokeState;
  armed: boolean;
  armAllowed: boolean;
  arm(): void;
  startBackgroundSmoke(): string;
  startWarningLoop(): string;
  // The budget strip's native mirror posted; while armed this may prove the Live lane.
  mirrorPosted(post: MirrorPost): void;
}

export interface MirrorPost {
  banner: InAppAlert;
  currentAlert: BudgetAlert | null;
  threshold: number;
  spend: number | null;
  windowState: WindowVisibility | null;
  result: { ok: boolean; status: string } | null;
}
