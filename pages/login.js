// The password manager in web pages: runs at the start of every document,
// in every frame, in a script world of its own. It shares the page's DOM but
// none of its globals, so the page can neither see nor imitate it, and only
// it holds window.veskLogin, its channel to the core.
//
// Every frame watches for logins being sent (login, loginuser). The top
// document also offers the saved logins and a strong password under a
// focused login field (fillreq, fillpick, unlock), in a box whose content the
// page cannot read.
(function () {
  "use strict";
  if (window.__veskLoginOn) return;
  window.__veskLoginOn = true;
  var channel = window.veskLogin;
  if (!channel) return;
  // The box's labels, in the interface language, filled in by the core.
  var WT = __WT__;

  var top = false;
  try { top = window.top === window; } catch (e) { top = false; }

  function send(o) {
    try { channel.post(JSON.stringify(o)); } catch (e) { /* not reported */ }
  }

  // A page cannot flood the core with made-up logins: a few messages per
  // second and per kind in each frame, the rest dropped.
  var RATE = 4;
  var recent = { capture: [], fill: [] };
  function allowed(kind) {
    var now = Date.now(), times = recent[kind];
    while (times.length && now - times[0] >= 1000) times.shift();
    if (times.length >= RATE) return false;
    times.push(now);
    return true;
  }

  // ---- what a field is ---------------------------------------------------------
  // An empty type attribute is a text field for the engine too.
  function fieldType(el) {
    var t = el.getAttribute("type");
    t = t === null ? "" : String(t).toLowerCase().trim();
    return t || "text";
  }
  function isInput(el) { return !!el && el.nodeType === 1 && el.localName === "input"; }
  function isPassword(el) { return isInput(el) && fieldType(el) === "password"; }
  function autocomplete(el) { return String(el.getAttribute("autocomplete") || "").toLowerCase(); }
  function names(el) {
    return ["name", "id", "placeholder", "aria-label"].map(function (a) {
      return String(el.getAttribute(a) || "").toLowerCase();
    });
  }
  function visible(el) {
    return !!(el.offsetWidth || el.offsetHeight || el.getClientRects().length);
  }
  function formOf(el) { return el.form || (el.closest && el.closest("form")) || null; }
  function scopeOf(el) { return formOf(el) || document; }
  function before(a, b) { return !!(b.compareDocumentPosition(a) & Node.DOCUMENT_POSITION_PRECEDING); }

  function userScore(el) {
    var t = fieldType(el);
    if (t !== "text" && t !== "email" && t !== "tel") return 0;
    if (!el.value || !visible(el)) return 0;
    var parts = names(el), text = parts.join(" "), ac = autocomplete(el);
    if (/search|recherche|query/.test(text) || parts.some(function (p) { return /^q$/.test(p); }) ||
        ac.indexOf("search") >= 0) return 0;
    if (ac.indexOf("username") >= 0 || ac.indexOf("email") >= 0) return 3;
    if (t === "email" || /mail|user|login|ident|account|compte|pseudo|phone|t[ée]l/.test(text)) return 2;
    return 1;
  }

  // The best user-name field of a scope, before the password when there is one.
  function userField(scope, pass) {
    var inputs = scope.querySelectorAll("input"), best = null, bestScore = 0;
    for (var i = 0; i < inputs.length; i++) {
      var el = inputs[i];
      if (pass && !before(el, pass)) continue;
      var s = userScore(el);
      if (s > 0 && s >= bestScore) { best = el; bestScore = s; }
    }
    return best;
  }

  function filledPasswords(root) {
    var out = [], inputs = root.querySelectorAll("input");
    for (var i = 0; i < inputs.length; i++) if (isPassword(inputs[i]) && inputs[i].value) out.push(inputs[i]);
    return out;
  }

  // Sign-up and change forms: the new password, or the repeated one.
  function choosePassword(list) {
    for (var i = 0; i < list.length; i++) if (autocomplete(list[i]).indexOf("new-password") >= 0) return list[i];
    var n = list.length;
    if (n >= 2 && list[n - 1].value === list[n - 2].value) return list[n - 1];
    return list[0];
  }

  function snapshot(root) {
    var list = filledPasswords(root);
    if (!list.length && root !== document) list = filledPasswords(document);
    if (!list.length) return null;
    var pass = choosePassword(list);
    var user = userField(scopeOf(pass), pass);
    return { user: user ? user.value : "", pass: pass.value, field: pass };
  }

  // ---- sending -----------------------------------------------------------------
  var last = null, lastUser = null, armed = null;

  function sendSnapshot(s) {
    disarm();
    if (last && last.user === s.user && last.pass === s.pass) return;
    if (!allowed("capture")) return;
    last = { user: s.user, pass: s.pass };
    send({ t: "login", user: s.user, pass: s.pass });
  }

  // early: the snapshot taken when the action began, for pages whose own
  // handlers empty the form before it is looked at again.
  function trigger(root, early) {
    var s = snapshot(root) || early;
    if (s) return sendSnapshot(s);
    var u = userField(root, null);
    if (!u || userScore(u) < 2 || u.value === lastUser) return;
    if (!allowed("capture")) return;
    lastUser = u.value;
    send({ t: "loginuser", user: u.value });
  }

  document.addEventListener("submit", function (e) {
    if (e.target && e.target.localName === "form") trigger(e.target, null);
  }, true);

  function clickable(el) {
    var n = el.localName;
    if (n === "button") return true;
    if (n === "a") return el.hasAttribute("href");
    if (n === "input") {
      var t = fieldType(el);
      return t === "submit" || t === "button" || t === "image";
    }
    return String(el.getAttribute("role") || "").toLowerCase() === "button";
  }
  document.addEventListener("click", function (e) {
    var path = typeof e.composedPath === "function" ? e.composedPath() : [e.target];
    for (var i = 0; i < path.length; i++) {
      var el = path[i];
      if (!el || el.nodeType !== 1 || !clickable(el)) continue;
      var root = scopeOf(el), early = snapshot(root);
      // After the page's own handlers, which may fill in or send the form.
      setTimeout(function () { trigger(root, early); }, 0);
      return;
    }
  }, true);

  document.addEventListener("keydown", function (e) {
    if (e.key !== "Enter" || e.isComposing || !isInput(e.target)) return;
    trigger(scopeOf(e.target), null);
  }, true);

  // ---- logins without a page load ------------------------------------------------
  // Typing a password arms a snapshot of the document, sent when the page
  // moves on without a form being sent. The page's own history.pushState
  // cannot be seen from this world (its history functions are the page's),
  // so its effects are watched instead while something is armed: the
  // address changing or the password field leaving the document; and the
  // events every world sees: popstate, hashchange, pagehide, beforeunload and
  // the page being hidden.
  var watch = 0;
  function disarm() {
    armed = null;
    if (watch) clearInterval(watch);
    watch = 0;
  }
  function arm(root) {
    var s = snapshot(root);
    if (!s) return;
    armed = { snap: s, href: location.href };
    if (!watch) watch = setInterval(look, 250);
  }
  function fire() {
    if (armed) sendSnapshot(armed.snap);
  }
  function look() {
    if (!armed) return disarm();
    if (location.href !== armed.href || !armed.snap.field.isConnected) fire();
  }
  document.addEventListener("input", function (e) {
    if (isPassword(e.target)) arm(document);
  }, true);
  ["popstate", "hashchange", "pagehide", "beforeunload"].forEach(function (type) {
    window.addEventListener(type, fire, true);
  });
  document.addEventListener("visibilitychange", function () {
    if (document.visibilityState === "hidden") fire();
  }, true);

  if (!top) return;

  // ---- the drop-down of saved logins (top document only) -------------------------
  function usable(el) { return isInput(el) && !el.disabled && !el.readOnly; }
  function isLoginField(el) {
    if (!usable(el)) return false;
    var t = fieldType(el);
    if (t === "password") return true;
    if (t !== "text" && t !== "email" && t !== "tel") return false;
    if (t === "email") return true;
    var ac = autocomplete(el);
    if (ac.indexOf("username") >= 0 || ac.indexOf("email") >= 0) return true;
    var inputs = scopeOf(el).querySelectorAll("input");
    for (var i = 0; i < inputs.length; i++) if (isPassword(inputs[i])) return true;
    return false;
  }
  function passwordsOf(form) {
    return Array.prototype.filter.call(form.querySelectorAll("input"), isPassword);
  }
  function isNewPassword(el) {
    if (!isPassword(el)) return false;
    var ac = autocomplete(el);
    if (ac.indexOf("new-password") >= 0) return true;
    if (ac.indexOf("current-password") >= 0) return false;
    var form = formOf(el);
    if (form && passwordsOf(form).length >= 2) return true;
    var text = [el.getAttribute("name") || "", el.getAttribute("id") || "", location.pathname].join(" ").toLowerCase();
    return /new|confirm|regist|signup|sign-up|inscri|create|nouveau|join/.test(text);
  }

  // 18 characters from four sets without look-alikes, at least one of each.
  var SETS = ["abcdefghijkmnopqrstuvwxyz", "ABCDEFGHJKLMNPQRSTUVWXYZ", "23456789", "-_.!?#@*"];
  function randomBelow(n) {
    var a = new Uint32Array(1);
    crypto.getRandomValues(a);
    return a[0] % n;
  }
  function strongPassword() {
    var all = SETS.join(""), out = [];
    SETS.forEach(function (set) { out.push(set[randomBelow(set.length)]); });
    while (out.length < 18) out.push(all[randomBelow(all.length)]);
    for (var i = out.length - 1; i > 0; i--) {
      var j = randomBelow(i + 1), c = out[i];
      out[i] = out[j];
      out[j] = c;
    }
    return out.join("");
  }

  var field = null, offer = { list: [], locked: false, strong: "" };
  var host = null, shadow = null, panel = null;

  function setValue(el, value) {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(el, value);
    el.dispatchEvent(new Event("input", { bubbles: true }));
    el.dispatchEvent(new Event("change", { bubbles: true }));
  }

  var STYLE =
    ":host{all:initial}" +
    ".box{font:13px/1.3 system-ui,sans-serif;color:#e8e8ee;background:#1f2028;border:1px solid #3a3c4a;" +
    "border-radius:8px;box-shadow:0 6px 24px rgba(0,0,0,.45);padding:4px;box-sizing:border-box}" +
    ".head{display:flex;gap:6px;align-items:center;padding:4px 6px;color:#9a9cb0;font-size:11px}" +
    ".star{color:#f5c542}" +
    ".row{display:flex;gap:8px;align-items:center;padding:6px;border-radius:6px;cursor:pointer}" +
    ".row:hover{background:#2e3040}" +
    ".badge{width:22px;height:22px;border-radius:50%;background:#4a4f72;display:flex;align-items:center;" +
    "justify-content:center;font-weight:600;flex:none}" +
    ".name{flex:1;overflow:hidden;text-overflow:ellipsis;white-space:nowrap}" +
    ".dots{color:#7d8097;letter-spacing:1px}" +
    ".sep{height:1px;background:#3a3c4a;margin:4px 2px}" +
    ".pw{display:block;font:11px monospace;color:#9fe0b0;margin-top:2px}";

  function ensureBox() {
    if (!host) {
      host = document.createElement("vesk-offer");
      shadow = host.attachShadow({ mode: "closed" });
      var style = document.createElement("style");
      style.textContent = STYLE;
      panel = document.createElement("div");
      panel.className = "box";
      shadow.appendChild(style);
      shadow.appendChild(panel);
      // A change the page makes to the box's own style starts the reading
      // time again.
      new MutationObserver(function () {
        if (host.style.cssText !== ours && shownAt) shownAt = performance.now();
      }).observe(host, { attributes: true });
      // Clicking the box leaves the focus in the field.
      shadow.addEventListener("mousedown", function (e) { e.preventDefault(); }, true);
    }
    if (host.parentNode !== document.documentElement) document.documentElement.appendChild(host);
  }
  function hide() {
    if (host) {
      host.style.setProperty("display", "none", "important");
      ours = host.style.cssText;
    }
    shownAt = 0;
  }

  // The page shares the document with the box: its scripts can make the box
  // see-through or slide it under a decoy and wait for the click. A pick
  // counts only when the box has been in view long enough to be read and is
  // drawn as we drew it, right where the person clicked.
  var SHOWN = { display: "block", visibility: "visible", opacity: "1", filter: "none", transform: "none",
                "clip-path": "none", "mix-blend-mode": "normal", "mask-image": "none", "-webkit-mask-image": "none" };
  var READ_MS = 400;
  var shownAt = 0, ours = "";
  function plain(el, keys) {
    var cs = getComputedStyle(el);
    return keys.every(function (k) {
      var v = cs.getPropertyValue(k);
      return v === "" || v === SHOWN[k];
    });
  }
  function inView(e) {
    if (!host || !shownAt || performance.now() - shownAt < READ_MS) return false;
    if (typeof document.elementFromPoint !== "function") return false;
    if (document.elementFromPoint(e.clientX, e.clientY) !== host) return false;
    var root = document.documentElement;
    return host.parentNode === root && plain(host, Object.keys(SHOWN)) &&
      plain(root, ["opacity", "filter", "clip-path", "mix-blend-mode", "mask-image", "-webkit-mask-image"]);
  }
  function element(tag, cls, text) {
    var el = document.createElement(tag);
    if (cls) el.className = cls;
    if (text !== undefined) el.textContent = String(text);
    return el;
  }
  // The lock and the key are drawn: an emoji font is not on every system.
  var LOCK = "M7 10.5h10a2 2 0 0 1 2 2V18a2 2 0 0 1-2 2H7a2 2 0 0 1-2-2v-5.5a2 2 0 0 1 2-2zM8.5 10.5V8a3.5 3.5 0 0 1 7 0v2.5";
  var KEY = "M8 19a4 4 0 1 1 3.3-6.3L19.5 4.5M15.5 8.5l2 2M17.5 6.5l2 2";
  function icon(d) {
    var ns = "http://www.w3.org/2000/svg";
    var svg = document.createElementNS(ns, "svg");
    var attrs = { viewBox: "0 0 24 24", width: "14", height: "14", fill: "none", stroke: "currentColor",
                  "stroke-width": "1.9", "stroke-linecap": "round", "stroke-linejoin": "round" };
    for (var k in attrs) svg.setAttribute(k, attrs[k]);
    var p = document.createElementNS(ns, "path");
    p.setAttribute("d", d);
    svg.appendChild(p);
    return svg;
  }
  function row(badge, label, extra, act) {
    var r = element("div", "row");
    var b = element("span", "badge");
    if (typeof badge === "string") b.textContent = badge;
    else b.appendChild(badge);
    r.appendChild(b);
    var name = element("span", "name", label);
    if (extra) name.appendChild(extra);
    r.appendChild(name);
    // Only the person's own click counts: a page may dispatch clicks but
    // never trusted ones.
    r.addEventListener("click", function (e) {
      if (!e.isTrusted || !inView(e)) return;
      e.preventDefault();
      e.stopPropagation();
      hide();
      act();
    });
    return r;
  }
  function text(key) { return WT && typeof WT[key] === "string" ? WT[key] : ""; }

  function useStrong() {
    var el = field, pw = offer.strong;
    if (!el || !pw) return;
    setValue(el, pw);
    var form = formOf(el);
    if (form) {
      passwordsOf(form).forEach(function (p) {
        if (p !== el && !p.value && isNewPassword(p)) setValue(p, pw);
      });
    }
    arm(form || document);
  }

  function draw() {
    if (!field || !field.isConnected || document.activeElement !== field) return hide();
    var rows = [];
    if (offer.locked) rows.push(row(icon(LOCK), text("locked"), null, function () { send({ t: "unlock" }); }));
    offer.list.forEach(function (item) {
      var name = item.user || text("noid");
      rows.push(row(name.charAt(0).toUpperCase(), name, element("span", "dots", " \u2022\u2022\u2022\u2022\u2022\u2022"),
                    function () { send({ t: "fillpick", id: item.id }); }));
    });
    if (offer.strong) {
      if (rows.length) rows.push(element("div", "sep"));
      rows.push(row(icon(KEY), text("strong"), element("span", "pw", offer.strong), useStrong));
    }
    if (!rows.length) return hide();
    ensureBox();
    panel.textContent = "";
    var head = element("div", "head");
    head.appendChild(element("span", "star", "\u2605"));
    head.appendChild(element("span", "", "vesk"));
    panel.appendChild(head);
    rows.forEach(function (r) { panel.appendChild(r); });

    var rect = field.getBoundingClientRect();
    var width = Math.min(380, Math.max(250, rect.width));
    var left = Math.max(4, Math.min(rect.left, window.innerWidth - width - 4));
    var topPx = Math.min(rect.bottom + 4, window.innerHeight - 60);
    var place = {
      position: "fixed", "z-index": "2147483647", width: width + "px",
      left: left + "px", top: topPx + "px", margin: "0", padding: "0",
    };
    for (var k in SHOWN) place[k] = SHOWN[k];
    if (!shownAt) shownAt = performance.now();
    for (var k2 in place) host.style.setProperty(k2, place[k2], "important");
    ours = host.style.cssText;
  }

  // The core's answer to fillreq: the saved logins of the site, or the
  // locked row. Anything else in the list is left out.
  Object.defineProperty(window, "__veskOffer", {
    value: function (list, locked) {
      var clean = [];
      if (Array.isArray(list)) {
        list.forEach(function (item) {
          if (item && typeof item.id === "number") clean.push({ id: item.id, user: String(item.user || "") });
        });
      }
      offer.list = clean;
      offer.locked = locked === true;
      draw();
    },
    writable: false, configurable: false, enumerable: false
  });

  function target(e) {
    var path = typeof e.composedPath === "function" ? e.composedPath() : [];
    return path[0] || e.target;
  }
  document.addEventListener("focusin", function (e) {
    var el = target(e);
    if (!isLoginField(el)) return;
    field = el;
    offer = { list: [], locked: false, strong: "" };
    if (isNewPassword(el)) {
      var form = formOf(el);
      var done = form && passwordsOf(form).some(function (p) { return p.value && isNewPassword(p); });
      if (!done) offer.strong = strongPassword();
    }
    draw();
    if (allowed("fill")) send({ t: "fillreq" });
  }, true);
  document.addEventListener("focusout", function (e) {
    if (target(e) !== field) return;
    setTimeout(function () { if (document.activeElement !== field) hide(); }, 120);
  }, true);
  document.addEventListener("keydown", function (e) {
    if (e.key === "Escape") hide();
  }, true);
  document.addEventListener("input", function (e) {
    if (e.isTrusted && target(e) === field) hide();
  }, true);
  window.addEventListener("scroll", hide, true);
  window.addEventListener("resize", hide, true);
})();
