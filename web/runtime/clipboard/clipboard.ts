// Copying text from a page: the async clipboard first, else a hidden
// read-only text area copied with the document's copy command (which the
// shell also allows outside a user gesture, so a shortcut can copy).
export async function copyText(text: string): Promise<boolean> {
  try {
    if (navigator.clipboard?.writeText) {
      await navigator.clipboard.writeText(text);
      return true;
    }
  } catch {
    // Refused (no user gesture, no permission): try the copy command.
  }
  const area = document.createElement("textarea");
  area.value = text;
  area.readOnly = true;
  area.setAttribute("aria-hidden", "true");
  area.style.cssText = "position:fixed;left:-9999px;top:0;opacity:0;";
  document.body.appendChild(area);
  try {
    area.select();
    return document.execCommand("copy");
  } catch {
    return false;
  } finally {
    area.remove();
  }
}

// Text from the page's clipboard, else "" (refused or unavailable).
export async function readClipboardText(): Promise<string> {
  try {
    return navigator.clipboard?.readText ? await navigator.clipboard.readText() : "";
  } catch {
    return "";
  }
}
