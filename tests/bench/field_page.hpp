// The page the bare WebKitGTK program draws for the app benchmark's floor:
// nothing but the main window's ambient field (45 particles, links between
// pairs closer than 150 px, a glow sprite and a core each) on a full-window
// canvas at the window's size, paced as the query asks: "?pace=full" on
// every animation frame, "?pace=cpu&fps=N" N times a second, as the main
// window draws it where views paint on the CPU. Under reduced motion it draws one
// still frame, as the main window does.
#pragma once

namespace bench {

inline constexpr const char* kFieldPage = R"PAGE(<!doctype html>
<html><head><meta charset="utf-8"><title>field</title>
<style>html,body{margin:0;height:100%;background:#0b0818;overflow:hidden}
canvas{position:fixed;inset:0;width:100%;height:100%;opacity:.6}</style></head>
<body><canvas id="field"></canvas>
<script>
(function () {
  var query = new URLSearchParams(location.search), paced = query.get("pace") === "cpu";
  var frameMs = paced ? 1000 / Number(query.get("fps") || 2) : 0, FRAME = 1000 / 60;
  var colors = ["#818CF8", "#C084FC", "#22D3EE", "#10B981", "#D97706", "#4285F4"];
  var el = document.getElementById("field"), ctx = el.getContext("2d");
  var w = innerWidth, h = innerHeight;
  el.width = w; el.height = h;
  var list = [];
  for (var i = 0; i < 45; i++) list.push({x: Math.random() * w, y: Math.random() * h,
    vx: (Math.random() * 2 - 1) * 0.15, vy: (Math.random() * 2 - 1) * 0.15, r: 1 + Math.random() * 2.5,
    c: colors[Math.floor(Math.random() * 6)], o: 0.1 + Math.random() * 0.25, ph: Math.random() * 6.28,
    ps: 0.005 + Math.random() * 0.015});
  var sprites = {};
  function sprite(c) {
    if (sprites[c]) return sprites[c];
    var s = document.createElement("canvas"); s.width = s.height = 64;
    var g = s.getContext("2d"), grad = g.createRadialGradient(32, 32, 0, 32, 32, 32);
    grad.addColorStop(0, c); grad.addColorStop(1, "rgba(0,0,0,0)");
    g.fillStyle = grad; g.fillRect(0, 0, 64, 64);
    return (sprites[c] = s);
  }
  function draw() {
    ctx.clearRect(0, 0, w, h); ctx.lineWidth = 0.5;
    for (var i = 0; i < list.length; i++) for (var j = i + 1; j < list.length; j++) {
      var a = list[i], b = list[j], dx = a.x - b.x, dy = a.y - b.y;
      if (Math.abs(dx) >= 150 || Math.abs(dy) >= 150) continue;
      var d = Math.hypot(dx, dy); if (d >= 150) continue;
      ctx.strokeStyle = "rgba(130,140,248," + 0.04 * (1 - d / 150) + ")";
      ctx.beginPath(); ctx.moveTo(a.x, a.y); ctx.lineTo(b.x, b.y); ctx.stroke();
    }
    for (var k = 0; k < list.length; k++) {
      var p = list[k], r = p.r * (0.8 + 0.2 * Math.sin(p.ph));
      ctx.globalAlpha = p.o * 0.5; ctx.drawImage(sprite(p.c), p.x - r * 4, p.y - r * 4, r * 8, r * 8);
      ctx.globalAlpha = p.o; ctx.fillStyle = p.c; ctx.beginPath(); ctx.arc(p.x, p.y, r, 0, 6.2832); ctx.fill();
    }
    ctx.globalAlpha = 1;
  }
  function step(frames) {
    for (var k = 0; k < list.length; k++) {
      var p = list[k]; p.x += p.vx * frames; p.y += p.vy * frames; p.ph += p.ps * frames;
      if (p.x < -10) p.x = w + 10; else if (p.x > w + 10) p.x = -10;
      if (p.y < -10) p.y = h + 10; else if (p.y > h + 10) p.y = -10;
    }
  }
  if (matchMedia("(prefers-reduced-motion: reduce)").matches) { draw(); return; }
  var last = null;
  function tick(now) {
    step(last === null ? 0 : Math.min(60, (now - last) / FRAME)); last = now; draw();
    if (!frameMs) requestAnimationFrame(tick);
    else setTimeout(function () { requestAnimationFrame(tick); }, frameMs - FRAME);
  }
  requestAnimationFrame(tick);
})();
</script></body></html>
)PAGE";

}  // namespace bench
