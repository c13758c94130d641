// Content-page bridge: runs at the start of every document of a tab's main
// frame. It gives web pages the browser's keyboard shortcuts, keeps downloads
// of generated files inside the tab, and (below) the login capture.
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
      if (!a) return;
      e.preventDefault();
      e.stopImmediatePropagation();
      send({ t: "key", a: a });
    }, true);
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

  // ---- login capture and fill offers -----------------------------------------
  // The messages login, loginuser, fillreq, fillpick and unlock, and the offer
  // box shown by window.__veskOffer, belong to the password vault's login
  // work. Its labels, in the interface language, are filled in by the core:
  var WT = __WT__;
})();
