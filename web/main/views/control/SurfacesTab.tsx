// The Detached Surfaces tab: the desktop surface cards with their real
// window state, the runtime proof box and the hand-off template editor.
import type { ComponentChildren } from "preact";
import { useCallback, useEffect, useRef, useState } from "preact/hooks";
import {
  API_BASE,
  copyText,
  hideDetachedAssistant,
  hideDetachedCockpit,
  hideGhostWindow,
  hideHaloCockpit,
  hideMiniCockpit,
  isSurfaceWindowVisible,
  loadRuntimeDoctorContext,
  openDetachedAssistant,
  openDetachedCockpit,
  openGhostWindow,
  openHaloCockpit,
  openMiniCockpit,
} from "../../../runtime/index";
import type { RuntimeDoctorContext } from "../../../modules/vexa-doctor-snapshot/index";
import { toggleDetachedWindow, type WindowOp } from "../../cockpit-strip/window-toggle";
import {
  ALL_CLOSED,
  DETACHED_SURFACES,
  surfaceButton,
  surfaceDetail,
  surfacePill,
  type DetachedSurface,
  type OpenStates,
  type SurfaceWindow,
} from "./detached-surfaces";
import { copyDoctorSnapshot, doctorFields, doctorMessageMs, loadDoctorContext } from "./doctor-box";

const WINDOW_OPS: Readonly<Record<SurfaceWindow, [WindowOp, WindowOp]>> = {
  "cockpit-mini": [openMiniCockpit, hideMiniCockpit],
  cockpit: [openDetachedCockpit, hideDetachedCockpit],
  ghost: [openGhostWindow, hideGhostWindow],
  halo: [openHaloCockpit, hideHaloCockpit],
  assistant: [openDetachedAssistant, hideDetachedAssistant],
};

async function readOpenStates(shell: boolean): Promise<OpenStates> {
  if (!shell) return ALL_CLOSED;
  const states = await Promise.all(DETACHED_SURFACES.map((s) => isSurfaceWindowVisible(s.window).catch(() => false)));
  return Object.fromEntries(DETACHED_SURFACES.map((s, i) => [s.window, states[i]]));
}

export interface SurfacesTabProps {
  appMode: string;
  shell: boolean;
  closeHud(): void;
  handoffEditor: ComponentChildren;
}

export function SurfacesTab({ appMode, shell, closeHud, handoffEditor }: SurfacesTabProps) {
  const [open, setOpen] = useState<OpenStates>(ALL_CLOSED);
  const [busy, setBusy] = useState<SurfaceWindow | null>(null);
  const [selected, setSelected] = useState<SurfaceWindow | null>(null);

  const refresh = useCallback(async () => setOpen(await readOpenStates(shell)), [shell]);
  useEffect(() => {
    void refresh();
    if (!shell) return;
    const onFocus = () => void refresh();
    const onVisible = () => {
      if (document.visibilityState === "visible") void refresh();
    };
    window.addEventListener("focus", onFocus);
    document.addEventListener("visibilitychange", onVisible);
    return () => {
      window.removeEventListener("focus", onFocus);
      document.removeEventListener("visibilitychange", onVisible);
    };
  }, [refresh, shell]);

  const toggle = async (surface: DetachedSurface) => {
    if (!shell) return;
    setSelected(surface.window);
    setBusy(surface.window);
    const [openOp, hideOp] = WINDOW_OPS[surface.window];
    try {
      await toggleDetachedWindow(surface.window, openOp, hideOp, surface.closesHud ? closeHud : undefined);
    } catch (error) {
      console.error(`${surface.label} toggle failed:`, error);
    }
    await refresh();
    setBusy(null);
  };

  const detail = surfaceDetail({ selected, open, busy, shell });
  const statusColor = detail.status.tone === "green" ? "#34D399" : detail.status.tone === "amber" ? "#FBBF24" : "#A59BC9";
  return (
    <>
      <section class="ctl-card" data-testid="detached-surfaces">
        <div class="ctl-spread">
          <div>
            <h3 class="ctl-title">Detached Surfaces</h3>
            <p class="ctl-muted">Open, close, and check status for the desktop cockpit surfaces.</p>
          </div>
          <span class="ctl-badge" data-testid="desktop-badge" style={{ color: shell ? "#34D399" : "#FBBF24" }}>
            {shell ? "DESKTOP READY" : "DESKTOP APP REQUIRED"}
          </span>
        </div>
        <RuntimeProofBox appMode={appMode} shell={shell} />
        <div class="ctl-surface-grid">
          {DETACHED_SURFACES.map((s, i) => {
            const isOpen = open[s.window] === true;
            const pill = surfacePill(shell, isOpen);
            return (
              <article
                key={s.window}
                class={`ctl-surface${i >= 3 ? " wide" : ""}`}
                style={{ "--accent": s.accent }}
                data-surface={s.window}
                data-selected={selected === s.window ? "true" : "false"}
                onMouseEnter={() => setSelected(s.window)}
                onFocusCapture={() => setSelected(s.window)}
              >
                <div class="ctl-spread">
                  <span class="ctl-kicker">{s.eyebrow}</span>
                  <span class="ctl-pill" data-state={pill}>
                    {pill}
                  </span>
                </div>
                <strong class="ctl-title">{s.label}</strong>
                <p class="ctl-muted">{s.description}</p>
                <div class="ctl-spread">
                  <span class="ctl-chip">{s.shortcut}</span>
                  <button
                    type="button"
                    disabled={!shell || busy === s.window}
                    title={shell ? undefined : "Detached surfaces require the desktop app."}
                    onClick={() => void toggle(s)}
                  >
                    {surfaceButton(isOpen, busy === s.window)}
                  </button>
                </div>
              </article>
            );
          })}
        </div>
        <div class="ctl-card" data-testid="surface-detail" style={{ "--accent": detail.surface.accent, marginTop: "10px" }}>
          <div class="ctl-row">
            <div class="ctl-initials">{detail.initials}</div>
            <div>
              <span class="ctl-kicker">{detail.kicker}</span>
              <div class="ctl-title">{detail.surface.label}</div>
              <p class="ctl-muted">{detail.bestFor}</p>
            </div>
          </div>
          <div class="ctl-stats">
            <div class="ctl-stat">
              <span class="ctl-kicker">Status</span>
              <b style={{ color: statusColor }}>{detail.status.text}</b>
            </div>
            <div class="ctl-stat">
              <span class="ctl-kicker">Type</span>
              <b>{detail.type}</b>
            </div>
            <div class="ctl-stat">
              <span class="ctl-kicker">Shortcut</span>
              <b>{detail.shortcut}</b>
            </div>
            <div class="ctl-stat">
              <span class="ctl-kicker">Action</span>
              <b>{detail.action}</b>
            </div>
          </div>
        </div>
      </section>
      <section class="ctl-card">{handoffEditor}</section>
    </>
  );
}

function RuntimeProofBox({ appMode, shell }: { appMode: string; shell: boolean }) {
  const [context, setContext] = useState<RuntimeDoctorContext | null>(null);
  const [busy, setBusy] = useState(false);
  const [status, setStatus] = useState<{ message: string; preview: string; tone: "success" | "warn" } | null>(null);
  const timer = useRef<number | undefined>(undefined);

  useEffect(() => {
    let alive = true;
    void loadDoctorContext(loadRuntimeDoctorContext, API_BASE || null).then((c) => {
      if (alive) setContext(c);
    });
    return () => {
      alive = false;
      window.clearTimeout(timer.current);
    };
  }, []);

  const show = (next: { message: string; preview: string; tone: "success" | "warn" }) => {
    setStatus(next);
    window.clearTimeout(timer.current);
    timer.current = window.setTimeout(() => setStatus(null), doctorMessageMs(next.tone));
  };

  const copy = async () => {
    setBusy(true);
    const result = await copyDoctorSnapshot({ load: loadRuntimeDoctorContext, pageApiBase: API_BASE || null, mode: appMode, shell, copy: copyText });
    setContext(result.context);
    show(result);
    setBusy(false);
  };

  const fields = doctorFields(context, API_BASE || null);
  const live = appMode === "live";
  return (
    <div class="ctl-card" data-testid="runtime-proof" style={{ margin: "10px 0" }}>
      <div class="ctl-spread">
        <div>
          <strong class="ctl-title">Runtime proof snapshot</strong>
          <p class="ctl-muted">Copies diagnostic proof of backend, runtime, page, model, and context evidence for the current mode.</p>
        </div>
        <button type="button" disabled={busy} onClick={() => void copy()}>
          {busy ? "BUILDING..." : "COPY DOCTOR SNAPSHOT"}
        </button>
      </div>
      <div class="ctl-proof">
        <div class="ctl-field">
          <span class="ctl-kicker">API BASE</span>
          <div>{fields.apiBase}</div>
        </div>
        <div class="ctl-field">
          <span class="ctl-kicker">BACKEND OWNER</span>
          <div>{fields.owner}</div>
        </div>
        <div class="ctl-field" data-tone={fields.port.tone} title={fields.port.detail}>
          <span class="ctl-kicker">BACKEND PORT</span>
          <div>{fields.port.label}</div>
          {fields.port.tone === "fail" ? <small>{fields.port.detail}</small> : null}
        </div>
      </div>
      <div class="ctl-row" style={{ marginTop: "6px" }}>
        <span class="ctl-muted">Diagnostic proof only. Missing fields stay unavailable; Live, Showcase, and Sandbox stay quarantined.</span>
        <span class="ctl-badge" style={{ color: live ? "#67E8F9" : "#C084FC" }}>{`${appMode.toUpperCase()} ONLY`}</span>
      </div>
      {status ? (
        <div class="ctl-status" role="status" data-tone={status.tone}>
          {status.message}
          {status.preview ? <div class="ctl-muted">{status.preview}</div> : null}
        </div>
      ) : null}
    </div>
  );
}
