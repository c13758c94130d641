// Content-page bridge: runs at the start of every document of a tab's main
// frame. It gives web pages the browser's keyboard shortcuts and keeps
// downloads of generated files inside the tab.
(function () {
  "use strict";
  if (window.__vesk) return;
  try {
    Object.defineProperty(window, "__vesk", { value: true, enumerable: false });
  } catch (e) {
    return;  // something already holds the name: stay out of its way
  }

  // Messages go to the core as JSON text; a page without the channel, or a
  // value that cannot be written, is simply not reported.
  function send(o) {
    try { window.ipc.postMessage(JSON.stringify(o)); } catch (e) { /* swallowed */ }
  }

  var top = false;
  try { top = window.top === window; } catch (e) { top = false; }

  // ---- keyboard shortcuts (top-level document only) --------------------------
  // The table is the interface's own (keys.js), put here when the program is built.
@@KEYS@@
  if (top) {
    window.addEventListener("keydown", function (e) {
      var a = keyAction(e, true);
      if (!a) {
        // Not the browser's: maybe an extension's shortcut.
        var c = keyCombo(e);
        if (c) send({ t: "key", a: "ext:" + c });
        return;
      }
      e.preventDefault();
      e.stopImmediatePropagation();
      send({ t: "key", a: a });
    }, true);
    // Ctrl+wheel zooms the page, one step per notch: a touchpad's stream of
    // small moves is added up first.
    var wheelSum = 0, wheelAt = 0;
    window.addEventListener("wheel", function (e) {
      if (!e.ctrlKey || e.altKey) return;
      e.preventDefault();
      var now = Date.now();
      if (now - wheelAt > 400) wheelSum = 0;
      wheelAt = now;
      wheelSum += e.deltaMode === 0 ? e.deltaY : e.deltaY * 40;
      if (Math.abs(wheelSum) < 40) return;
      send({ t: "key", a: wheelSum < 0 ? "zoomin" : "zoomout" });
      wheelSum = 0;
    }, { capture: true, passive: false });
  }

  // ---- the page's icon, for its tab -------------------------------------------
  // Drawn here, by the page, into a small PNG: the bar only ever receives
  // pixels. Icons of other sites that refuse to be read stay unknown.
  function sendIcon(href, cors) {
    var img = new Image();
    if (cors) img.crossOrigin = "anonymous";
    img.onload = function () {
      try {
        var c = document.createElement("canvas");
        c.width = c.height = 32;
        c.getContext("2d").drawImage(img, 0, 0, 32, 32);
        send({ t: "icon", d: c.toDataURL("image/png") });
      } catch (e) {
        if (!cors) sendIcon(href, true);
      }
    };
    img.src = href;
  }
  function findIcon() {
    var proto = location.protocol;
    if (proto !== "http:" && proto !== "https:") return;
    if (location.hostname === "vesk.localhost") return;
    var links = document.querySelectorAll("link[rel][href]");
    var best = null;
    for (var i = 0; i < links.length; i++) {
      var rel = " " + String(links[i].getAttribute("rel")).toLowerCase() + " ";
      if (rel.indexOf(" icon ") < 0) continue;
      best = best || links[i];
      if (/\b(16|32)x\1\b/.test(String(links[i].getAttribute("sizes")))) { best = links[i]; break; }
    }
    sendIcon(best ? best.href : location.origin + "/favicon.ico", false);
  }
  if (top) {
    if (document.readyState === "complete") findIcon();
    else window.addEventListener("load", findIcon, { once: true });
  }

  // ---- downloads stay in the tab ---------------------------------------------
  // A generated file (blob:, data:) or a link marked for download opened in a
  // new window would lose its page, and with it the file: it is fetched here.
  function isFileUrl(href) {
    try {
      var p = new URL(String(href), document.baseURI).protocol;
      return p === "blob:" || p === "data:";
    } catch (e) {
      return false;
    }
  }
  document.addEventListener("click", function (e) {
    var path = typeof e.composedPath === "function" ? e.composedPath() : [e.target];
    for (var i = 0; i < path.length; i++) {
      var a = path[i];
      if (!a || a.nodeType !== 1) continue;
      var n = a.localName;
      if ((n !== "a" && n !== "area") || !a.hasAttribute("href")) continue;
      if (!isFileUrl(a.href) && !a.hasAttribute("download")) return;
      var target = a.getAttribute("target");
      if (target !== null && target.toLowerCase() !== "_self") a.removeAttribute("target");
      return;
    }
  }, true);

  var realOpen = window.open;
  window.open = function (url) {
    if (url != null && isFileUrl(url)) {
      var a = document.createElement("a");
      a.href = String(url);
      a.setAttribute("download", "");
      a.style.display = "none";
      (document.body || document.documentElement).appendChild(a);
      a.click();
      a.remove();
      return null;
    }
    return realOpen.apply(window, arguments);
  };
})();
