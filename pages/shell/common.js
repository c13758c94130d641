// Shared by every view: messages to the core, snapshot readers, icons,
// element helpers, the keyboard and the snapshot entry point. A view sets
// drawView to draw itself from the snapshot S.
const root = document.documentElement;
const $ = (id) => document.getElementById(id);
const T = (s) => (typeof window.__veskT === "function" ? window.__veskT(s) : s);
let S = null;

function ipc(cmd, o) {
  const m = Object.assign({}, o || {});
  m.cmd = cmd;
  try { window.ipc.postMessage(JSON.stringify(m)); } catch (e) { /* no channel: nothing to do */ }
}

// Snapshot readers: a missing or ill-typed value reads as its default.
const str = (v) => (typeof v === "string" ? v : "");
const uint = (v) => (Number.isInteger(v) && v >= 0 ? v : 0);
const obj = (v) => (v && typeof v === "object" && !Array.isArray(v) ? v : {});
const arr = (v) => (Array.isArray(v) ? v : []);
const isInternal = (u) => u.startsWith("http://vesk.localhost/");

const SVGNS = "http://www.w3.org/2000/svg";
function icon(paths, extra) {
  const s = document.createElementNS(SVGNS, "svg");
  s.setAttribute("viewBox", "0 0 24 24");
  s.setAttribute("class", "ico" + (extra ? " " + extra : ""));
  s.innerHTML = paths;
  return s;
}
const ICON = {
  globe: '<circle cx="12" cy="12" r="8.5"/><path d="M3.5 12h17M12 3.5c2.6 2.4 3.6 5.3 3.6 8.5s-1 6.1-3.6 8.5c-2.6-2.4-3.6-5.3-3.6-8.5s1-6.1 3.6-8.5z"/>',
  star4: '<path class="fill" d="M12 1.5l2.5 8 8 2.5-8 2.5-2.5 8-2.5-8-8-2.5 8-2.5z"/>',
  gear: '<circle cx="12" cy="12" r="7.2" stroke-width="3" stroke-dasharray="2.9 2.75" stroke-linecap="butt"/><circle cx="12" cy="12" r="5.2"/><circle cx="12" cy="12" r="1.9"/>',
  close: '<path d="M7 7l10 10M17 7 7 17"/>',
};

// ---- keyboard, all views (the table is in keys.js) ---------------------------
document.addEventListener("keydown", (e) => {
  const a = keyAction(e, false);
  if (!a) {
    // Not the browser's: maybe an extension's shortcut.
    const c = keyCombo(e);
    if (c) ipc("key", { a: "ext:" + c });
    return;
  }
  e.preventDefault();
  ipc("key", { a: a });
}, true);

const isTextInput = (el) => !!(el && el.closest && el.closest("textarea, input:not([type=checkbox]):not([type=radio]):not([type=range]):not([type=button]):not([type=submit]), [contenteditable=''], [contenteditable=true]"));
document.addEventListener("contextmenu", (e) => { if (!isTextInput(e.target)) e.preventDefault(); });
// A press on a button must not take the focus away from the address field.
document.addEventListener("mousedown", (e) => {
  if (e.button === 1) { if (!isTextInput(e.target)) e.preventDefault(); }  // no autoscroll; pasting into the field stays
  else if (e.target.closest && e.target.closest("button")) e.preventDefault();
});

// ---- toasts ---------------------------------------------------------------
const toastEl = $("toast");
let toastTimer = 0;
window.veskToast = function (msg) {
  toastEl.textContent = msg == null ? "" : String(msg);
  toastEl.classList.add("show");
  clearTimeout(toastTimer);
  toastTimer = setTimeout(() => toastEl.classList.remove("show"), 2600);
};

// ---- snapshots --------------------------------------------------------------
let varsSet = [];
let drawView = () => {};  // set by the view
window.veskState = function (s) {
  if (!s || typeof s !== "object" || Array.isArray(s)) return;
  S = s;
  root.setAttribute("data-theme", str(s.theme) || "noir");
  for (const n of varsSet) root.style.removeProperty(n);
  varsSet = [];
  for (const [n, v] of Object.entries(obj(s.vars))) {
    if (n.startsWith("--") && typeof v === "string") { root.style.setProperty(n, v); varsSet.push(n); }
  }
  drawView();
};

// ---- element helpers ------------------------------------------------------------
const click = (id, f) => $(id).addEventListener("click", f);

// The localisation script rewrites texts and tooltips in place; writing the
// same French text again at every snapshot would only make it work again.
function setText(el, s) { if (el._t !== s) { el._t = s; el.textContent = s; } }
function setTip(el, s) { if (el._tip !== s) { el._tip = s; el.title = s; } }

// The image at `src`, or the name's first letter when there is none or it
// fails to load.
function iconOrLetter(src, name) {
  const letter = () => {
    const s = document.createElement("span");
    s.className = "letter";
    s.textContent = (name.trim()[0] || "?").toUpperCase();
    return s;
  };
  if (!src) return letter();
  const img = document.createElement("img");
  img.alt = "";
  img.src = src;
  img.addEventListener("error", () => img.replaceWith(letter()));
  return img;
}

// Element builder: attributes by name ("class", "text" and "style" too);
// null, undefined and false leave an attribute out, true sets it empty.
function h(tag, attrs, ...kids) {
  const el = document.createElement(tag);
  for (const [k, v] of Object.entries(attrs || {})) {
    if (v === null || v === undefined || v === false) continue;
    if (k === "class") el.className = v;
    else if (k === "text") el.textContent = v;
    else el.setAttribute(k, v === true ? "" : String(v));
  }
  for (const k of kids.flat(3)) {
    if (k === null || k === undefined || k === false) continue;
    el.append(k);
  }
  return el;
}
