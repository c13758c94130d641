// Extension popup shim: runs in the top-level document of an extension's
// popup, shown under the bar. The core puts the active tab's information in
// window.__veskTab just before this text. The shim closes the popup the way a
// browser's popup closes, answers the tab questions a popup asks about "the
// current tab", and reports the size the popup's content wants.
(function () {
  "use strict";
  var isTop = false;
  try { isTop = window.top === window; } catch (e) { isTop = false; }
  if (!isTop) return;

  function post(o) {
    var text = typeof o === "string" ? o : JSON.stringify(o);
    try {
      var ipc = window.ipc;
      if (ipc && typeof ipc.postMessage === "function") { ipc.postMessage(text); return; }
    } catch (e) { /* fall through to the other channel */ }
    try { window.chrome.webview.postMessage(text); } catch (e) { /* no channel */ }
  }

  // ---- closing ----------------------------------------------------------------
  window.addEventListener("keydown", function (e) {
    if (e.key === "Escape") post("close");
  }, true);
  var blurTimer = 0;
  window.addEventListener("blur", function () {
    clearTimeout(blurTimer);
    // A file dialog or a short focus hop comes back at once; a click elsewhere does not.
    blurTimer = setTimeout(function () { if (!document.hasFocus()) post("close"); }, 150);
  });
  window.addEventListener("focus", function () { clearTimeout(blurTimer); });
  window.close = function () { post("close"); };

  // ---- the tab API ----------------------------------------------------------------
  var info = window.__veskTab && typeof window.__veskTab === "object" ? window.__veskTab : {};
  var TAB_URL = typeof info.url === "string" ? info.url : "";
  var TAB_TITLE = typeof info.title === "string" ? info.title : "";
  var DEFAULT_ID = 2147483000;
  // The id the browser knows the tab by, when it runs extensions there.
  var TAB_ID = typeof info.id === "number" && info.id >= 0 && Math.floor(info.id) === info.id ? info.id : DEFAULT_ID;

  function defaultTab() {
    return {
      id: TAB_ID, index: 0, windowId: 1,
      active: true, highlighted: true, selected: true,
      pinned: false, audible: false, discarded: false, incognito: false,
      autoDiscardable: true, status: "complete",
      url: TAB_URL, title: TAB_TITLE, favIconUrl: "", groupId: -1,
      mutedInfo: { muted: false }, width: 1280, height: 800
    };
  }
  function absolute(url) {
    try { return new URL(url, location.href).href; } catch (e) { return url; }
  }
  function withoutFragment(u) {
    var s = String(u), i = s.indexOf("#");
    return i < 0 ? s : s.slice(0, i);
  }

  // Calls a real API function in its callback form and gives a promise.
  function callReal(fn, args) {
    return new Promise(function (resolve, reject) {
      var settled = false;
      function ok(v) { if (!settled) { settled = true; resolve(v); } }
      function ko(e) { if (!settled) { settled = true; reject(e); } }
      try {
        var r = fn.apply(null, args.concat([function (v) {
          var err = window.chrome && window.chrome.runtime && window.chrome.runtime.lastError;
          if (err) ko(err); else ok(v);
        }]));
        if (r && typeof r.then === "function") r.then(ok, ko);
      } catch (e) {
        ko(e);
      }
    });
  }

  // Each emulated function gives a promise, or calls a trailing callback with
  // the result (and with nothing when it failed).
  function api(impl) {
    return function () {
      var args = Array.prototype.slice.call(arguments);
      var cb = args.length && typeof args[args.length - 1] === "function" ? args.pop() : null;
      var p;
      try { p = Promise.resolve(impl.apply(null, args)); } catch (e) { p = Promise.reject(e); }
      if (!cb) return p;
      p.then(function (v) { cb(v); }, function () { cb(); });
      return undefined;
    };
  }

  // Puts the functions on holder[key]; an object that refuses them is
  // replaced by one that inherits from it and carries them.
  function install(holder, key, fns) {
    var target = holder[key];
    if (!target || (typeof target !== "object" && typeof target !== "function")) {
      target = {};
      try { holder[key] = target; } catch (e) { /* handled below */ }
    }
    var refused = false;
    Object.keys(fns).forEach(function (n) {
      try { target[n] = fns[n]; } catch (e) { /* checked next */ }
      if (target[n] !== fns[n]) refused = true;
    });
    if (!refused && holder[key] === target) return;
    var sub = Object.create(target);
    Object.keys(fns).forEach(function (n) {
      Object.defineProperty(sub, n, { value: fns[n], writable: true, configurable: true, enumerable: true });
    });
    try { holder[key] = sub; } catch (e) { /* tried next */ }
    if (holder[key] !== sub) {
      try { Object.defineProperty(holder, key, { value: sub, writable: true, configurable: true }); } catch (e) { /* left as it is */ }
    }
  }

  var chromeObj = window.chrome;
  if (chromeObj && (typeof chromeObj === "object" || typeof chromeObj === "function") && TAB_URL) {
    var realTabs = chromeObj.tabs;
    var realQuery = realTabs && typeof realTabs.query === "function" ? realTabs.query.bind(realTabs) : null;
    var realGet = realTabs && typeof realTabs.get === "function" ? realTabs.get.bind(realTabs) : null;
    var rememberedId = null;

    // The tab that was active when the popup opened, as the real API knows
    // it when the extension may see it, else a stand-in with its address.
    var currentTab = function () {
      if (!realQuery) return Promise.resolve(defaultTab());
      var want = withoutFragment(TAB_URL);
      return callReal(realQuery, [{}]).then(function (list) {
        var tabs = Array.isArray(list) ? list : [];
        var byId = tabs.filter(function (t) { return t && TAB_ID !== DEFAULT_ID && t.id === TAB_ID; });
        if (byId.length) tabs = byId;
        for (var i = 0; i < tabs.length; i++) {
          var t = tabs[i];
          if (t && (byId.length || (typeof t.url === "string" && withoutFragment(t.url) === want))) {
            var c = Object.assign({}, t);
            c.active = true;
            c.highlighted = true;
            c.url = TAB_URL;
            c.title = TAB_TITLE;
            rememberedId = t.id;
            return c;
          }
        }
        return defaultTab();
      }, function () { return defaultTab(); });
    };

    var has = function (f, k) { return f[k] !== undefined && f[k] !== null; };
    install(chromeObj, "tabs", {
      query: api(function (filter) {
        var f = filter && typeof filter === "object" ? filter : {};
        var aboutCurrent = !has(f, "url") && f.active !== false &&
          (has(f, "active") || has(f, "highlighted") || has(f, "currentWindow") || has(f, "lastFocusedWindow"));
        if (aboutCurrent || !realQuery) return currentTab().then(function (t) { return [t]; });
        return callReal(realQuery, [f]);
      }),
      get: api(function (id) {
        return currentTab().then(function (cur) {
          if (id === DEFAULT_ID || id === TAB_ID || (rememberedId !== null && id === rememberedId) || !realGet) return cur;
          return callReal(realGet, [id]);
        });
      }),
      reload: api(function () { post({ t: "reload" }); }),
      create: api(function (props) {
        var p = props && typeof props === "object" ? props : {};
        var url = typeof p.url === "string" && p.url ? absolute(p.url) : "";
        if (url) post({ t: "open", url: url });
        var t = defaultTab();
        t.id = DEFAULT_ID + 1;
        t.url = url;
        return t;
      }),
      update: api(function (a, b) {
        var p = a && typeof a === "object" ? a : b && typeof b === "object" ? b : {};
        if (typeof p.url === "string" && p.url) post({ t: "nav", url: absolute(p.url) });
        return currentTab();
      })
    });
    install(chromeObj, "runtime", {
      openOptionsPage: api(function () { post({ t: "options" }); })
    });
  }

  // ---- size reporting ----------------------------------------------------------
  var lastW = -1, lastH = -1, overCount = 0, capped = false;
  var px = function (v) { return parseFloat(v) || 0; };
  var up = function (v) { return Math.max(0, Math.ceil(v - 0.01)); };

  function measure() {
    var de = document.documentElement, body = document.body;
    if (!de) return null;
    var st = de.style, oldW = st.getPropertyValue("width"), oldP = st.getPropertyPriority("width");
    st.setProperty("width", "max-content", "important");
    var w = de.getBoundingClientRect().width;
    if (oldW) st.setProperty("width", oldW, oldP); else st.removeProperty("width");

    if (!body) return [up(w), up(de.scrollHeight)];
    var bs = getComputedStyle(body);
    var scrollY = window.scrollY || de.scrollTop || 0;
    var bottom = 0, found = false;
    for (var c = body.firstElementChild; c; c = c.nextElementSibling) {
      var cs = getComputedStyle(c);
      if (cs.display === "none" || cs.position === "absolute" || cs.position === "fixed") continue;
      var b = c.getBoundingClientRect().bottom + px(cs.marginBottom);
      if (!found || b > bottom) bottom = b;
      found = true;
    }
    var h = found
      ? bottom + scrollY + px(bs.paddingBottom) + px(bs.borderBottomWidth) + px(bs.marginBottom)
      : body.scrollHeight + px(bs.marginTop) + px(bs.marginBottom);
    var box = body.getBoundingClientRect();
    if (body.scrollHeight > box.height) {
      h = Math.max(h, box.top + scrollY + body.scrollHeight + px(bs.marginBottom));
    }
    return [up(w), up(h)];
  }

  function report() {
    var m = measure();
    if (!m) return;
    var w = m[0], h = m[1];
    // A page whose height follows the viewport grows with every resize; after
    // three measures in a row past the viewport, growth is no longer passed on.
    if (h > window.innerHeight + 1) {
      if (++overCount >= 3) capped = true;
    } else {
      overCount = 0;
    }
    if (capped && lastH >= 0 && h > lastH) h = lastH;
    if (w === lastW && h === lastH) return;
    lastW = w;
    lastH = h;
    post({ t: "size", w: w, h: h });
  }

  var pending = false;
  function schedule() {
    if (pending) return;
    pending = true;
    var run = function () {
      if (!pending) return;
      pending = false;
      report();
    };
    if (typeof requestAnimationFrame === "function") requestAnimationFrame(run);
    setTimeout(run, 100);  // frames may not come while the popup is not yet shown
  }

  function start() {
    var de = document.documentElement;
    if (typeof ResizeObserver === "function") {
      var ro = new ResizeObserver(schedule);
      if (de) ro.observe(de);
      if (document.body) ro.observe(document.body);
    }
    if (typeof MutationObserver === "function") {
      new MutationObserver(function (records) {
        for (var i = 0; i < records.length; i++) {
          var r = records[i];
          // The width measure itself touches the root's style.
          if (r.type === "attributes" && r.target === document.documentElement && r.attributeName === "style") continue;
          schedule();
          return;
        }
      }).observe(document, { childList: true, subtree: true, attributes: true, characterData: true });
    }
    [60, 200, 500, 1200].forEach(function (ms) { setTimeout(schedule, ms); });
    schedule();
  }
  window.addEventListener("load", schedule);
  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", start);
  else start();
})();
