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
    area.focus();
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

// Copying text that is still being built (a fetch first): the clipboard
// write starts now, inside the user's gesture, and takes the text when it is
// ready; without that form of write, the text is copied once it is there.
export async function copyTextWhenReady(text: Promise<string>): Promise<boolean> {
  const Item = (globalThis as { ClipboardItem?: typeof ClipboardItem }).ClipboardItem;
  if (Item && navigator.clipboard?.write) {
    try {
      await navigator.clipboard.write([new Item({ "text/plain": text.then((t) => new Blob([t], { type: "text/plain" })) })]);
      return true;
    } catch {
      // Refused: the plain copy below.
    }
  }
  try {
    return await copyText(await text);
  } catch {
    return false;
  }
}
