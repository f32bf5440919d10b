// The main window's entry: holds the app mode, tells the shell about every
// change, and rebuilds the whole page per mode so no timer, cache or draft of
// one mode survives into another.
import { useEffect, useState } from "preact/hooks";
import { readStoredAppMode, setAppMode as sendAppMode, writeAppMode, type AppMode } from "../../runtime/index";
import type { PinStatusResult } from "../security/pin-client";
import { VaultGate } from "../security/VaultGate";
import { DetachedHeroMirror } from "./DetachedHeroMirror";
import { MainWindowApp } from "./MainWindowApp";
import { ProviderStoreProvider } from "../core/provider-store-context";
import { FRAME_STYLES } from "./styles";

function detachedMirrorRequested(): boolean {
  try {
    return new URLSearchParams(window.location.search).get("detach") === "cockpit";
  } catch {
    return false;
  }
}

// `firstPinStatus`: the gate's first status check, asked as the page started.
export function MainWindowEntry({ firstPinStatus = null }: { firstPinStatus?: Promise<PinStatusResult> | null }) {
  const [appMode, setMode] = useState<AppMode>(readStoredAppMode);

  // Written before the rebuild so the new tree's first requests carry the new mode.
  const choose = (mode: AppMode) => {
    writeAppMode(mode);
    setMode(mode);
  };

  useEffect(() => {
    writeAppMode(appMode);
    sendAppMode(appMode).catch(() => {});
  }, [appMode]);

  return (
    <>
      <style>{FRAME_STYLES}</style>
      <VaultGate firstStatus={firstPinStatus}>
        <ProviderStoreProvider key={appMode} mode={appMode}>
          {detachedMirrorRequested() ? <DetachedHeroMirror /> : <MainWindowApp appMode={appMode} setAppMode={choose} />}
        </ProviderStoreProvider>
      </VaultGate>
    </>
  );
}
