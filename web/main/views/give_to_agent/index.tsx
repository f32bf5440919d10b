// The "give_to_agent" view: connect Claude Code to a project automatically,
// or hand any agent plain instructions and review the blocks it pastes back.
// Nothing an agent reports is telemetry; the view labels it a self-report.
import { useMemo, useState } from "preact/hooks";
import { useProviderStore, type ViewSlices } from "../../shared";
import { SERVICE } from "../../../runtime/index";
import { useAssistantProjectScope } from "../../../modules/assistant-project-scope/index";
import { useExecutionLanes } from "../../../modules/agent-tracker-strip/index";
import { ConnectSection } from "./ConnectSection";
import { takeDebriefReturn } from "./debrief-return";
import { ImportPanel } from "./ImportPanel";
import { ManualSection } from "./ManualSection";
import { clearPrefs, defaultPrefs, loadPrefs, normalizePrefs, savePrefs, type GiveToAgentPrefs, type PrefsStorage } from "./prefs";
import { asObject } from "../../../runtime/json";

// The view reaches back into the main window's module on demand (for the
// hand-over into other views); the bundle keeps that as a dynamic import.
export function loadMainModule() {
  return import("../../shared");
}

function storageOf(kind: "localStorage" | "sessionStorage"): (PrefsStorage & Storage) | null {
  try {
    return window[kind];
  } catch {
    return null;
  }
}

const STYLES = `
.g2a { font-family: var(--vexa-font-mono); color: var(--slate-200); max-width: 1100px; }
.g2a-head { display: flex; align-items: baseline; gap: 10px; }
.g2a-head h2 { letter-spacing: 3px; color: var(--violet-400); margin: 0; font-size: 18px; }
.g2a-text { font-size: 12px; line-height: 1.6; color: var(--slate-300); }
.g2a-note { font-size: 11px; color: rgba(226,232,240,0.6); }
.g2a-step { font-size: 11px; letter-spacing: 1px; color: var(--violet-400); margin: 10px 0 4px; text-transform: uppercase; }
.g2a-card { border: 1px solid rgba(167,139,250,0.2); border-radius: 10px; padding: 12px; margin: 8px 0; background: rgba(15,17,35,0.45); font-size: 12px; }
.g2a-routes { display: grid; grid-template-columns: repeat(3, 1fr); gap: 10px; }
.g2a-columns { display: grid; grid-template-columns: 1fr 1fr; gap: 16px; }
.g2a-title { font-size: 13px; color: var(--slate-100); margin: 4px 0; }
.g2a-badge { font-size: 10px; letter-spacing: 1px; color: var(--teal-300); }
.g2a-rows th { text-align: left; color: rgba(226,232,240,0.6); font-weight: normal; padding-right: 10px; vertical-align: top; }
.g2a-tiles { display: grid; grid-template-columns: repeat(4, 1fr); gap: 8px; margin: 8px 0; }
.g2a-kv { margin: 3px 0; } .g2a-k { color: rgba(226,232,240,0.6); margin-right: 6px; }
.g2a-row { border-top: 1px solid rgba(167,139,250,0.12); padding: 6px 0; font-size: 12px; }
.g2a-warnings { color: var(--amber-300); font-size: 11px; }
.g2a-manual-toggle { font-family: inherit; font-size: 11px; letter-spacing: 1px; color: var(--violet-400); background: transparent; border: 1px solid rgba(167,139,250,0.45); border-radius: 6px; padding: 6px 12px; cursor: pointer; margin: 4px 0 8px; }
.g2a select { font-family: inherit; font-size: 12px; color: var(--slate-200); background: rgba(15,17,35,0.7); border: 1px solid rgba(167,139,250,0.3); border-radius: 6px; padding: 4px 6px; }
`;

export default function GiveToAgent({ selection }: Partial<Pick<ViewSlices, "selection">>) {
  const project = useAssistantProjectScope();
  const [lanesState, updateLanes] = useExecutionLanes();
  const providerStore = useProviderStore();
  const [{ prefs, stored }, setPrefsState] = useState<{ prefs: GiveToAgentPrefs; stored: boolean }>(() => {
    const loaded = loadPrefs(storageOf("localStorage"));
    return { prefs: loaded ?? defaultPrefs(), stored: loaded !== null };
  });
  const [initial] = useState(() => takeDebriefReturn(storageOf("sessionStorage")));
  const [manualOpen, setManualOpen] = useState(initial !== null);

  const savePrefsNow = (next: GiveToAgentPrefs): boolean => {
    const normal = normalizePrefs(next);
    const ok = savePrefs(storageOf("localStorage"), normal, Date.now());
    setPrefsState({ prefs: normal, stored: ok });
    return ok;
  };
  const profiles = useMemo(() => {
    // Once the mode's provider state is read, no profiles means none saved.
    const snap = providerStore?.snapshot;
    if (!snap?.hydrated) return null;
    const p = (snap.state as Record<string, unknown>).limitProfiles;
    return asObject(p);
  }, [providerStore?.snapshot]);
  const onNav = selection ? (view: string) => selection.navigate(view) : null;

  return (
    <div class="g2a" data-project={project ?? ""} data-testid="give-to-agent-view">
      <style>{STYLES}</style>
      <div class="g2a-head">
        <span aria-hidden="true">⇢</span>
        <h2>GIVE TO AGENT</h2>
      </div>
      <p class="g2a-text">Connect the coding agent you already use, and Vexa keeps a private, local diary of what it worked on.</p>
      <ConnectSection client={SERVICE} />
      <button type="button" class="g2a-manual-toggle" data-testid="manual-toggle" onClick={() => setManualOpen(!manualOpen)}>
        {`MANUAL (NO AUTOMATIC REPORTING) ${manualOpen ? "▴" : "▾"}`}
      </button>
      {manualOpen && (
        <>
          <p class="g2a-note">For agents Vexa can't connect to yet: copy an instruction and paste the agent's reply back yourself.</p>
          <ManualSection
            prefs={prefs}
            stored={stored}
            changePrefs={(next) => void savePrefsNow(next)}
            resetPrefs={() => void savePrefsNow(defaultPrefs())}
            clearStoredPrefs={() => {
              const ok = clearPrefs(storageOf("localStorage"));
              if (ok) setPrefsState({ prefs: defaultPrefs(), stored: false });
              return ok;
            }}
            lanes={lanesState.lanes}
            importPanel={
              <ImportPanel
                prefs={prefs}
                savePrefsNow={savePrefsNow}
                lanes={lanesState.lanes}
                updateLanes={updateLanes}
                onNav={onNav}
                profiles={profiles}
                initial={initial}
              />
            }
          />
        </>
      )}
      <p class="g2a-note">Agent reports are self-reported: never connected telemetry, never metered, never counted in spend.</p>
    </div>
  );
}
