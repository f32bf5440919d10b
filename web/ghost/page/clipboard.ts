// The Ghost copies through the pages' shared clipboard helpers.
export { copyText, readClipboardText } from "../../runtime/clipboard/clipboard";
