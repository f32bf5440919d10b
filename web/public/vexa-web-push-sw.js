// Web Push service worker. For now it only takes over at once, so a page that
// registers it gets an active worker without waiting for old tabs to close.
self.addEventListener("install", (event) => {
  event.waitUntil(self.skipWaiting());
});

self.addEventListener("activate", (event) => {
  event.waitUntil(self.clients.claim());
});
