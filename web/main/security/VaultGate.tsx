// The Master PIN gate in front of the main window. A convenience of the
// page, not a lock: the service checks the PIN again on every action it
// guards, so passing the gate only spares re-entry for a limited time.
import type { ComponentChildren } from "preact";
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";
import { securityClient, type PinStatusResult, type SecurityClient } from "./pin-client";
import { isUnlocked, rememberUnlock } from "./vault-unlock";

type Phase = "loading" | "offline" | "setup" | "confirm" | "unlock";

const FOOTERS: Record<Phase, string> = {
  loading: "Checking Vexa's local service…",
  offline: "Vexa's local service is not reachable yet.",
  setup:
    "Create a 4-digit Master PIN. It is required to reveal or copy a stored API key and to disengage the Live kill switch. It does not encrypt stored keys.",
  confirm: "Re-enter the new PIN to confirm.",
  unlock: "Enter your 4-digit Master PIN",
};

const EMPTY = ["", "", "", ""];

// `firstStatus`: the answer to a status check asked before the gate mounted
// (first-pin-status.ts). The gate's first check takes it instead of asking
// again; every later check asks the client.
export function VaultGate({
  children,
  client: given,
  firstStatus = null,
}: {
  children: ComponentChildren;
  client?: SecurityClient;
  firstStatus?: Promise<PinStatusResult> | null;
}) {
  const client = useRef(given ?? securityClient()).current;
  const firstAnswer = useRef(firstStatus);
  const [unlocked, setUnlocked] = useState(() => isUnlocked(Date.now()));
  const [phase, setPhase] = useState<Phase>("loading");
  const [digits, showDigits] = useState<string[]>(EMPTY);
  // The digits as typed so far, ahead of the next render: keys typed (or
  // pasted) faster than the gate redraws each build on the one before.
  const typed = useRef<string[]>(EMPTY);
  const setDigits = (next: string[]) => {
    typed.current = next;
    showDigits(next);
  };
  const [error, setError] = useState("");
  const [busy, setBusy] = useState(false);
  const [shaking, setShaking] = useState(false);
  const [unlocking, setUnlocking] = useState(false);
  const remembered = useRef<string | null>(null);
  const inputs = useRef<Array<HTMLInputElement | null>>([]);
  const timers = useRef<number[]>([]);

  const later = (fn: () => void, ms: number) => timers.current.push(window.setTimeout(fn, ms));
  useEffect(() => () => timers.current.forEach((t) => clearTimeout(t)), []);

  // The first field takes the focus in the same redraw that shows the new
  // step, so a key typed as soon as the step shows lands in it (a deferred
  // focus could arrive after that key and pull the focus back).
  const [focusAsked, askFocus] = useState(0);
  const focusFirst = () => askFocus((n) => n + 1);
  useLayoutEffect(() => {
    if (focusAsked) inputs.current[0]?.focus();
  }, [focusAsked]);

  const statusCheck = useCallback(async () => {
    setPhase("loading");
    const early = firstAnswer.current;
    firstAnswer.current = null;
    const status = await (early ?? client.fetchPinStatus());
    if (!status.ok) setPhase("offline");
    else setPhase(status.pinSet ? "unlock" : "setup");
    focusFirst();
  }, [client]);

  // Before the first paint rather than after it: the prompt waits on this answer.
  useLayoutEffect(() => {
    if (!unlocked) void statusCheck();
  }, []);

  const showError = (message: string) => {
    setError(message);
    setShaking(true);
    later(() => {
      setShaking(false);
      setDigits(EMPTY);
      inputs.current[0]?.focus();
    }, 600);
  };

  const succeed = () => {
    setUnlocking(true);
    later(() => {
      rememberUnlock(Date.now());
      setUnlocked(true);
    }, 1200);
  };

  const submit = async (pin: string) => {
    if (phase === "setup") {
      remembered.current = pin;
      setPhase("confirm");
      setDigits(EMPTY);
      setError("");
      focusFirst();
      return;
    }
    if (phase === "confirm") {
      if (pin !== remembered.current) {
        remembered.current = null;
        setPhase("setup");
        showError("PINs did not match — choose one again");
        return;
      }
      setBusy(true);
      const result = await client.saveMasterPin(pin, null, true);
      setBusy(false);
      if (result.ok) return succeed();
      remembered.current = null;
      await statusCheck();
      showError(result.message.toUpperCase());
      return;
    }
    setBusy(true);
    const result = await client.verifyPin(pin);
    setBusy(false);
    if (result.ok) return succeed();
    if (result.status === "not_set") await statusCheck();
    showError(result.status === "incorrect" ? "ACCESS DENIED — Invalid PIN" : result.message.toUpperCase());
  };

  const onInput = (index: number, raw: string) => {
    const digit = /^\d$/.test(raw) ? raw : raw === "" ? "" : null;
    if (digit === null) {
      if (inputs.current[index]) inputs.current[index]!.value = typed.current[index];
      return;
    }
    const next = [...typed.current];
    next[index] = digit;
    setDigits(next);
    if (digit && index < 3) inputs.current[index + 1]?.focus();
    if (digit && index === 3) void submit(next.join(""));
  };

  const onKeyDown = (index: number, event: KeyboardEvent) => {
    if (event.key === "Backspace" && typed.current[index] === "" && index > 0) inputs.current[index - 1]?.focus();
  };

  if (unlocked) return <>{children}</>;
  const disabled = phase === "loading" || phase === "offline" || busy;
  const rowClass = `vault-pin-row${shaking ? " vault-shake" : ""}${unlocking ? " vault-unlock" : ""}`;
  return (
    <div class="vault-gate" role="dialog" aria-label="Master PIN">
      <div class="vault-bg-grid" />
      <div class="vault-door-container">
        <svg class="vault-door-svg" viewBox="0 0 200 200" width="180" height="180" aria-hidden="true">
          {/* The rings turn in the style sheet, 0.3 degree every 50 ms (the inner one at -1.5 times that), so a turn costs no script. */}
          <circle class="vault-ring-outer" cx="100" cy="100" r="88" fill="none" stroke="#4C1D95" stroke-width="2" stroke-dasharray="6 8" />
          <circle class="vault-ring-inner" cx="100" cy="100" r="70" fill="none" stroke="#6D28D9" stroke-width="2" stroke-dasharray="3 6" />
          {unlocking ? (
            <g fill="none" stroke="#10B981" stroke-width="6">
              <rect x="72" y="96" width="56" height="44" rx="6" stroke="#22D3EE" />
              <path d="M84 96 V78 a16 16 0 0 1 32 0" />
            </g>
          ) : (
            <g fill="none" stroke="#C084FC" stroke-width="6">
              <rect x="72" y="96" width="56" height="44" rx="6" />
              <path d="M84 96 V80 a16 16 0 0 1 32 0 V96" />
            </g>
          )}
        </svg>
      </div>
      <h1 class="vault-title">VEXA-MONITOR</h1>
      <p class="vault-subtitle">SECURE COMMAND CENTER</p>
      <div class={rowClass}>
        {digits.map((value, i) => (
          <input
            key={i}
            ref={(el) => {
              inputs.current[i] = el;
            }}
            class="vault-pin-input"
            type="password"
            inputMode="numeric"
            maxLength={1}
            aria-label={`PIN digit ${i + 1}`}
            value={value}
            disabled={disabled}
            onInput={(e) => onInput(i, (e.currentTarget as HTMLInputElement).value)}
            onKeyDown={(e) => onKeyDown(i, e)}
          />
        ))}
      </div>
      {error && !unlocking ? (
        <p class="vault-error" role="alert">
          {error}
        </p>
      ) : null}
      {unlocking ? <p class="vault-success">ACCESS GRANTED</p> : null}
      {phase === "offline" ? (
        <button class="vault-retry" type="button" onClick={() => void statusCheck()}>
          RETRY
        </button>
      ) : null}
      <p class="vault-footer">{FOOTERS[phase]}</p>
    </div>
  );
}
