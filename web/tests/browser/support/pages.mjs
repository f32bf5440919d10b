// A folder of pages (the built bundle unless told otherwise) on a loopback
// static server and a browser to open them in; close() undoes both. The one
// way every browser suite gets its server and browser.
import { bundleDir, launchBrowser } from "./browser.mjs";
import { startStaticServer } from "./static-server.mjs";

export async function startPages(dir = bundleDir()) {
  const server = await startStaticServer(dir);
  const browser = await launchBrowser();
  return {
    server,
    browser,
    close: async () => {
      await browser.close();
      await server.close();
    },
  };
}
