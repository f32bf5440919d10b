// The page both webview benchmark programs load: the same bytes in the bare
// baseline and in the framework, so only the hosting differs. In the
// framework it reports its load event over the bridge; elsewhere the script
// finds no bridge and does nothing.
#pragma once

namespace bench {

inline constexpr const char* kWebviewPage = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>bench</title>
<style>body{font:14px sans-serif;margin:16px}</style></head>
<body><h1>bench page</h1><p>A small page with some text, one style sheet and one script.</p>
<script>
window.addEventListener('load', function () {
  var bridge = window.__NATIVE_BRIDGE__;
  if (bridge) bridge.invoke('loaded', {});
});
</script></body></html>
)";

}  // namespace bench
