// A text saved as a download of the page's own blob: URL (exports of the
// views: reports, analysis series).
export function downloadText(text: string, fileName: string, type: string): void {
  const url = URL.createObjectURL(new Blob([text], { type }));
  const link = document.createElement("a");
  link.href = url;
  link.download = fileName;
  link.style.display = "none";
  document.body.append(link);
  link.click();
  link.remove();
  // The download has read the blob by the time the next task runs in
  // browsers; a shell may fetch it a little later.
  setTimeout(() => URL.revokeObjectURL(url), 60_000);
}
