// Loads the program's pages and injected scripts into a DOM (jsdom) with a
// recording window.ipc and a clock the test moves by hand.
"use strict";
const fs = require("node:fs");
const path = require("node:path");
const { JSDOM, VirtualConsole } = require("jsdom");

const os = require("node:os");
const { execFileSync } = require("node:child_process");

const ROOT = path.join(__dirname, "..", "..");
const PAGES = path.join(ROOT, "pages");
const read = (name) => fs.readFileSync(path.join(PAGES, name), "utf8");

// The interface's documents and the bridge, put together by the build's own
// script from the same list of parts, once per test file.
let assembledDir = null;
function assembled(name) {
  if (!assembledDir) {
    assembledDir = fs.mkdtempSync(path.join(os.tmpdir(), "vesk-pages-"));
    process.on("exit", () => fs.rmSync(assembledDir, { recursive: true, force: true }));
    execFileSync("cmake", ["-DPAGES=" + PAGES, "-DOUT=" + assembledDir, "-P", path.join(ROOT, "cmake", "assemble.cmake")], { stdio: "inherit" });
  }
  return fs.readFileSync(path.join(assembledDir, name), "utf8");
}

// Timers that run only when the test says so, in due order.
function installClock(window) {
  let now = 0, seq = 0;
  const timers = new Map();
  window.setTimeout = (fn, ms, ...args) => {
    const id = ++seq;
    timers.set(id, { at: now + Math.max(0, Number(ms) || 0), fn, args });
    return id;
  };
  window.clearTimeout = (id) => { timers.delete(id); };
  window.requestAnimationFrame = (fn) => window.setTimeout(() => fn(now), 16);
  window.cancelAnimationFrame = (id) => timers.delete(id);
  return {
    get now() { return now; },
    tick(ms) {
      const end = now + ms;
      for (;;) {
        let next = null;
        for (const [id, t] of timers) {
          if (t.at <= end && (!next || t.at < next.t.at || (t.at === next.t.at && id < next.id))) next = { id, t };
        }
        if (!next) break;
        timers.delete(next.id);
        now = next.t.at;
        next.t.fn(...next.t.args);
      }
      now = end;
    },
  };
}

// What jsdom lacks and the pages use: pointer events and pointer capture.
function installPointer(window) {
  if (!window.PointerEvent) {
    window.PointerEvent = class PointerEvent extends window.MouseEvent {
      constructor(type, init = {}) {
        super(type, init);
        this.pointerId = init.pointerId === undefined ? 1 : init.pointerId;
      }
    };
  }
  window.Element.prototype.setPointerCapture = function () {};
  window.Element.prototype.releasePointerCapture = function () {};
}

function quietConsole() {
  const vc = new VirtualConsole();
  // jsdom cannot parse every modern CSS rule and does not navigate; neither
  // matters to these tests. Script errors do, and fail the test below.
  vc.on("jsdomError", (e) => {
    if (/Could not parse CSS|Not implemented: navigation/.test(String(e && e.message))) return;
    vc.errors.push(e);
  });
  vc.errors = [];
  return vc;
}

// A page as the engine would run it: scripts on, the fake clock and pointer
// in place, and `ipc.postMessage` handed to `post`.
function pageDom(html, url, post, before) {
  let clock;
  const virtualConsole = quietConsole();
  const dom = new JSDOM(html, {
    url,
    runScripts: "dangerously",
    pretendToBeVisual: true,
    virtualConsole,
    beforeParse(window) {
      clock = installClock(window);
      installPointer(window);
      window.ipc = { postMessage: post };
      if (before) before(window);
    },
  });
  return { dom, window: dom.window, document: dom.window.document, clock, errors: virtualConsole.errors };
}

// A shell page in one mode. `sent` holds every command as a parsed object.
function loadShell(mode, { theme = "noir", i18n = "", before } = {}) {
  const html = assembled("shell-" + mode + ".html")
    .split("__MODE__").join(mode)
    .split("__THEME__").join(theme)
    .split("__I18N__").join(i18n);
  const sent = [];
  return { ...pageDom(html, "http://vesk.localhost/", (text) => sent.push(JSON.parse(text)), before), sent };
}

// The shell in panel mode with helpers to find, click and fill its controls;
// the snapshot (if any) is drawn and the commands sent so far forgotten.
function loadPanel(snap, opts) {
  const p = loadShell("panel", opts);
  p.$ = (id) => p.document.getElementById(id);
  p.q = (sel) => p.document.querySelector("#pbody " + sel);
  p.qa = (sel) => Array.from(p.document.querySelectorAll("#pbody " + sel));
  p.state = (s) => p.window.veskState(s);
  p.act = (act, v) => {
    const el = p.qa(`[data-act="${act}"]`).find((x) => v === undefined || x.dataset.v === String(v));
    if (!el) throw new Error("no control " + act + " " + (v === undefined ? "" : v));
    el.click();
  };
  // A field by its key; a key drawn with a per-item suffix ("-3") is found
  // by its plain name too.
  p.field = (k) => p.qa("input[data-k]").find((i) => i.dataset.k === k || i.dataset.k.replace(/-\d+$/, "") === k) || null;
  p.enter = (input, k = "Enter") => key(p.window, input, k);
  p.text = () => p.$("pbody").textContent;
  p.active = () => p.document.activeElement;
  if (snap) p.state(snap);
  p.sent.length = 0;
  return p;
}

// The localisation script as the core builds it for English.
function englishScript() {
  const table = JSON.parse(read("i18n/en.json"));
  const pack = { lang: "en", rtl: false, dot: ".", sp: " ", d: table.k, p: Object.entries(table.p) };
  return read("i18n/localise.js").replace("__PACK__", JSON.stringify(pack).replace(/<\//g, "<\\/"));
}

// The start page as the core renders it, with the given look and home.
// jsdom plays no media: play, pause and load are recorded in `media` instead.
function loadStart(look, { home = { favs: [] }, i18n = "" } = {}) {
  const html = read("start.html")
    .split("{{THEME}}").join("noir")
    .split("{{ENGINE_NAME}}").join("DuckDuckGo")
    .split("{{ENGINE_URL}}").join("https://duckduckgo.com/?q=")
    .split("{{LOOK}}").join(JSON.stringify(look === undefined ? null : look))
    .split("{{HOME}}").join(JSON.stringify(home))
    .split("__I18N__").join(i18n);
  const media = [], sent = [];
  const p = pageDom(html, "http://vesk.localhost/start", (t) => sent.push(JSON.parse(t)), (window) => {
    const proto = window.HTMLMediaElement.prototype;
    proto.play = function () { media.push("play"); return Promise.resolve(); };
    proto.pause = function () { media.push("pause"); };
    proto.load = function () { media.push("load"); };
  });
  return { ...p, media, sent };
}

// Lets the page's pending microtasks and observers run.
const settle = () => new Promise((r) => setImmediate(r));

// A page (the site) with one of the injected scripts run at its start.
function loadWithScript(scriptText, { url = "https://site.example/page.html", body = "", before } = {}) {
  const sent = [];
  const html = `<!doctype html><html><head></head><body>${body}</body></html>`;
  const p = { ...pageDom(html, url, (text) => sent.push(String(text)), before), sent };
  p.window.eval(scriptText);
  return p;
}

// The bridge as the core injects it.
function bridgeText() {
  return assembled("bridge.js");
}

// The password manager's script as the core injects it: the offer-box
// labels filled in.
function loginText() {
  const WT = { locked: "Coffre verrouillé : l'ouvrir", noid: "(sans identifiant)", strong: "Utiliser un mot de passe fort" };
  return read("login.js").split("__WT__").join(JSON.stringify(WT));
}

// The popup script as the core builds it: tab information, line feed, shim.
function popupText(tab) {
  return "window.__veskTab=" + JSON.stringify(tab) + ";\n" + read("popup.js");
}

function key(window, target, k, mods = {}) {
  const e = new window.KeyboardEvent("keydown", {
    key: k, code: mods.code || "", bubbles: true, cancelable: true,
    ctrlKey: !!mods.ctrl, shiftKey: !!mods.shift, altKey: !!mods.alt, metaKey: !!mods.meta,
  });
  target.dispatchEvent(e);
  return e;
}

function pointer(window, target, type, init = {}) {
  const e = new window.PointerEvent(type, Object.assign({ bubbles: true, cancelable: true, button: 0, pointerId: 1 }, init));
  target.dispatchEvent(e);
  return e;
}

module.exports = { read, assembled, pageDom, loadShell, loadStart, loadPanel, englishScript, settle, loadWithScript, bridgeText, loginText, popupText, key, pointer };
