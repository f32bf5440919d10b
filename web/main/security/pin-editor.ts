// When the inline Master PIN editor saves on its own: the new PIN complete,
// and (with a PIN already set) the current one complete as well. Fields keep
// digits only, at most four.
export function pinDigits(raw: string): string {
  return raw.replace(/\D/g, "").slice(0, 4);
}

export function pinEditorReady(pinSet: boolean, current: string, next: string): boolean {
  return next.length === 4 && (!pinSet || current.length === 4);
}

export function pinSavedStatus(pinSet: boolean): string {
  return pinSet ? "PIN CHANGED" : "PIN CREATED";
}
