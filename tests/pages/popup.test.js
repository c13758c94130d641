// The extension popup shim: closing, the emulated tab API, size reports.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const { loadWithScript, popupText, key, read } = require("./harness");

const POPUP = "chrome-extension://abcdefghijklmnopabcdefghijklmnop/popup.html";
const TAB = { url: "https://site.example/page#top", title: "Tab title" };
const plain = (v) => (v === undefined ? v : JSON.parse(JSON.stringify(v)));  // out of the page's realm
const tick = () => new Promise((r) => setImmediate(r));

const DEFAULT_TAB = {
  id: 2147483000, index: 0, windowId: 1, active: true, highlighted: true, selected: true,
  pinned: false, audible: false, discarded: false, incognito: false, autoDiscardable: true,
  status: "complete", url: TAB.url, title: TAB.title, favIconUrl: "", groupId: -1,
  mutedInfo: { muted: false }, width: 1280, height: 800,
};

// An extension page whose real tab API sees `tabs` (callback form).
function popup({ tabs = [], chrome = true, tab = TAB, fail = false, freeze = false, body = "" } = {}) {
  const calls = [];
  const p = loadWithScript(popupText(tab), {
    url: POPUP,
    body,
    before(w) {
      w.document.hasFocus = () => p && p.focused;
      if (!chrome) return;
      const real = {
        query(filter, cb) {
          calls.push(["query", plain(filter)]);
          w.chrome.runtime.lastError = fail ? { message: "no access" } : undefined;
          cb(fail ? undefined : tabs.map((t) => Object.assign({}, t)));
          w.chrome.runtime.lastError = undefined;
        },
        get(id, cb) { calls.push(["get", id]); cb({ id, url: "https://real.example/" }); },
        sendMessage() { return "sent"; },
      };
      w.chrome = { runtime: { id: "abcdefghijklmnopabcdefghijklmnop" }, tabs: freeze ? Object.freeze(real) : real };
    },
  });
  p.focused = true;
  p.calls = calls;
  p.messages = () => p.sent.map((t) => (t.startsWith("{") ? JSON.parse(t) : t)).filter((m) => m.t !== "size");
  return p;
}

test("the active tab asked for is the one the popup opened over", async () => {
  const p = popup({ tabs: [
    { id: 5, url: "https://other.example/", title: "Other" },
    { id: 7, url: "https://site.example/page#elsewhere", title: "Real", index: 3, windowId: 9, active: false, highlighted: false },
  ] });
  const tabs = p.window.chrome.tabs;
  const got = plain(await tabs.query({ active: true, currentWindow: true }));
  assert.deepEqual(got, [{ id: 7, url: TAB.url, title: TAB.title, index: 3, windowId: 9, active: true, highlighted: true }]);
  assert.deepEqual(p.calls, [["query", {}]]);
  assert.equal(plain(await tabs.get(7)).title, TAB.title);
  assert.equal(plain(await tabs.get(2147483000)).id, 7);
  assert.equal(plain(await tabs.get(5)).url, "https://real.example/");
  assert.deepEqual(p.calls.filter((c) => c[0] === "get"), [["get", 5]]);
});

test("without access to that tab the popup gets the stand-in tab", async () => {
  for (const opts of [{ tabs: [{ id: 1, url: "https://other.example/" }] }, { fail: true }, { chrome: true, tabs: [] }]) {
    const p = popup(opts);
    assert.deepEqual(plain(await p.window.chrome.tabs.query({ lastFocusedWindow: true })), [DEFAULT_TAB], JSON.stringify(opts));
  }
});

test("other questions go to the real API", async () => {
  const p = popup({ tabs: [{ id: 1, url: "https://other.example/" }] });
  const tabs = p.window.chrome.tabs;
  for (const f of [{ url: "*://*/*" }, { active: false, currentWindow: true }, { windowId: 1 }, {}]) {
    p.calls.length = 0;
    assert.deepEqual(plain(await tabs.query(f)), [{ id: 1, url: "https://other.example/" }], JSON.stringify(f));
    assert.deepEqual(p.calls, [["query", f]]);
  }
});

test("a page without a real tab API gets one that knows the current tab", async () => {
  const p = loadWithScript(popupText(TAB), { url: POPUP, before(w) { w.chrome = { runtime: {} }; } });
  assert.deepEqual(plain(await p.window.chrome.tabs.query({})), [DEFAULT_TAB]);
  assert.deepEqual(plain(await p.window.chrome.tabs.get(12)), DEFAULT_TAB);
});

test("the tab id the browser gives is the active tab's", async () => {
  const tab = Object.assign({}, TAB, { id: 12 });
  const alone = loadWithScript(popupText(tab), { url: POPUP, before(w) { w.chrome = { runtime: {} }; } });
  const want = Object.assign({}, DEFAULT_TAB, { id: 12 });
  assert.deepEqual(plain(await alone.window.chrome.tabs.query({ active: true, currentWindow: true })), [want]);
  assert.deepEqual(plain(await alone.window.chrome.tabs.get(12)), want);
  assert.equal(plain(await alone.window.chrome.tabs.update({ url: "https://x.example/" })).id, 12);

  // The real API knows that tab by its id even when its page has moved on
  // since the popup opened; a tab at the same address is not taken for it.
  const p = popup({ tab, tabs: [
    { id: 5, url: TAB.url, title: "Same address" },
    { id: 12, url: "https://site.example/next", title: "Moved", index: 2 },
  ] });
  const got = plain(await p.window.chrome.tabs.query({ active: true, currentWindow: true }));
  assert.deepEqual(got, [{ id: 12, url: TAB.url, title: TAB.title, index: 2, active: true, highlighted: true }]);
  assert.equal(plain(await p.window.chrome.tabs.get(12)).title, TAB.title);
  assert.deepEqual(p.calls.filter((c) => c[0] === "get"), []);

  for (const id of [-1, 1.5, "12", null]) {
    const odd = loadWithScript(popupText(Object.assign({}, TAB, { id })), { url: POPUP, before(w) { w.chrome = { runtime: {} }; } });
    assert.equal(plain(await odd.window.chrome.tabs.query({ active: true }))[0].id, DEFAULT_TAB.id, String(id));
  }
});

test("the shim completes the extension API the browser put in the popup first", async () => {
  const id = "abcdefghijklmnopabcdefghijklmnop";
  const info = { id, handler: "veskext_" + id, manifest: {}, messages: {}, ui: "fr", context: "page" };
  const api = "(function (__veskExtInfo) {\n" + read("extension_api.js") + "\n})(" + JSON.stringify(info) + ");\n";
  const p = loadWithScript(api + popupText(Object.assign({}, TAB, { id: 3 })), {
    url: POPUP,
    before(w) {
      const handler = { postMessage: () => Promise.resolve("") };
      w.webkit = { messageHandlers: { ["veskext_" + id]: handler } };
    },
  });
  const chrome = p.window.chrome;
  assert.equal(chrome.runtime.id, id, "the real API is there");
  assert.equal(typeof chrome.tabs.sendMessage, "function");
  assert.equal(plain(await chrome.tabs.query({ active: true, currentWindow: true }))[0].id, 3);
  await chrome.runtime.openOptionsPage();
  assert.deepEqual(p.sent.filter((t) => !t.includes('"size"')), ['{"t":"options"}']);
});

test("callbacks get the result, or nothing on failure", async () => {
  const ok = popup({ tabs: [] });
  let got = "not called";
  assert.equal(ok.window.chrome.tabs.query({ active: true }, (v) => { got = plain(v); }), undefined);
  await tick();
  assert.deepEqual(got, [DEFAULT_TAB]);

  const bad = popup({ fail: true });
  let args = null;
  bad.window.chrome.tabs.query({ url: "https://x.example/*" }, function () { args = arguments.length; });
  await tick();
  assert.equal(args, 0);
  await assert.rejects(bad.window.chrome.tabs.query({ url: "https://x.example/*" }));
});

test("create, update, reload and options pages become messages", async () => {
  const p = popup({ tabs: [] });
  const { tabs, runtime } = p.window.chrome;
  const made = plain(await tabs.create({ url: "options.html#a" }));
  assert.equal(made.id, 2147483001);
  assert.equal(made.url, "chrome-extension://abcdefghijklmnopabcdefghijklmnop/options.html#a");
  assert.equal(plain(await tabs.create({ active: true })).url, "");
  assert.equal(plain(await tabs.update({ url: "https://news.example/" })).id, DEFAULT_TAB.id);
  await tabs.update(7, { url: "/x" });
  await tabs.update(7, { muted: true });
  await tabs.reload();
  await runtime.openOptionsPage();
  assert.deepEqual(p.messages(), [
    { t: "open", url: "chrome-extension://abcdefghijklmnopabcdefghijklmnop/options.html#a" },
    { t: "nav", url: "https://news.example/" },
    { t: "nav", url: "chrome-extension://abcdefghijklmnopabcdefghijklmnop/x" },
    { t: "reload" },
    { t: "options" },
  ]);
});

test("a frozen tab API is replaced by one inheriting from it", async () => {
  const p = popup({ freeze: true, tabs: [] });
  const tabs = p.window.chrome.tabs;
  assert.ok(Object.isFrozen(Object.getPrototypeOf(tabs)));
  assert.equal(tabs.sendMessage(), "sent", "the rest of the real API stays reachable");
  assert.deepEqual(plain(await tabs.query({ active: true })), [DEFAULT_TAB]);
});

test("no tab API without window.chrome or without a tab address", () => {
  const none = loadWithScript(popupText(TAB), { url: POPUP });
  assert.equal(none.window.chrome, undefined);
  const empty = loadWithScript(popupText({ url: "", title: "x" }), { url: POPUP, before(w) { w.chrome = { runtime: {} }; } });
  assert.equal(empty.window.chrome.tabs, undefined);
});

test("Escape, window.close and a lasting loss of focus close the popup", () => {
  const p = popup();
  key(p.window, p.document.body, "Escape");
  p.window.close();
  assert.deepEqual(p.messages(), ["close", "close"]);

  p.sent.length = 0;
  p.focused = false;
  p.window.dispatchEvent(new p.window.Event("blur"));
  p.clock.tick(100);
  p.window.dispatchEvent(new p.window.Event("focus"));
  p.clock.tick(200);
  assert.deepEqual(p.messages(), [], "focus came back in time");

  p.window.dispatchEvent(new p.window.Event("blur"));
  p.focused = true;  // e.g. focus moved into a frame of the popup
  p.clock.tick(200);
  assert.deepEqual(p.messages(), []);

  p.focused = false;
  p.window.dispatchEvent(new p.window.Event("blur"));
  p.clock.tick(149);
  assert.deepEqual(p.messages(), []);
  p.clock.tick(1);
  assert.deepEqual(p.messages(), ["close"]);
});

test("without window.ipc the popup speaks through chrome.webview", () => {
  const got = [];
  const p = loadWithScript(popupText(TAB), {
    url: POPUP,
    before(w) { w.chrome = { webview: { postMessage: (t) => got.push(t) } }; },
  });
  p.window.ipc = undefined;
  p.window.close();
  p.window.chrome.tabs.reload();
  assert.deepEqual(got.filter((t) => !t.includes('"size"')), ["close", '{"t":"reload"}']);
});

// ---- size reports ----
// jsdom does no layout: boxes come from data-bottom, the root's width from
// whether it is measured at max-content.
function sized({ innerHeight = 768 } = {}) {
  let rootMeasures = 0;
  const p = loadWithScript(popupText(TAB), {
    url: POPUP,
    body: '<div id=a data-bottom="120" style="margin-bottom:8px"></div>' +
      '<div data-bottom="500" style="display:none"></div>' +
      '<div data-bottom="900" style="position:absolute"></div>',
    before(w) {
      Object.defineProperty(w, "innerHeight", { value: innerHeight, configurable: true });
      w.Element.prototype.getBoundingClientRect = function () {
        if (this === w.document.documentElement) {
          rootMeasures++;
          const width = this.style.width === "max-content" ? 301.4 : 1024;
          return { top: 0, left: 0, width, right: width, height: 0, bottom: 0 };
        }
        const b = Number(this.getAttribute("data-bottom")) || 0;
        return { top: 0, left: 0, width: 0, right: 0, height: b, bottom: b };
      };
    },
  });
  p.document.body.setAttribute("style", "margin:0 0 3px 0; padding-bottom:5px; border-bottom:2px solid black");
  p.sizes = () => p.sent.filter((t) => t.includes('"size"')).map((t) => JSON.parse(t));
  p.rootMeasures = () => rootMeasures;
  p.setBottom = (b) => p.document.getElementById("a").setAttribute("data-bottom", String(b));
  return p;
}

test("the size is the content's width and the bottom of the in-flow children", async () => {
  const p = sized();
  await tick();
  p.clock.tick(1300);
  // 120 + child margin 8 + body padding 5, border 2 and margin 3.
  assert.deepEqual(p.sizes(), [{ t: "size", w: 302, h: 138 }]);
  assert.equal(p.document.documentElement.style.width, "", "the root's width is put back");

  p.setBottom(200.2);
  await tick();
  p.clock.tick(20);
  assert.deepEqual(p.sizes().slice(1), [{ t: "size", w: 302, h: 219 }]);
});

test("measuring does not keep itself going", async () => {
  const p = sized();
  await tick();
  p.clock.tick(1300);
  const n = p.rootMeasures();
  await tick();
  p.clock.tick(5000);
  await tick();
  p.clock.tick(5000);
  assert.equal(p.rootMeasures(), n);
});

test("growth past the viewport stops being reported after three measures in a row", async () => {
  const p = sized({ innerHeight: 100 });
  const step = async (bottom) => { p.setBottom(bottom); await tick(); p.clock.tick(20); };
  await tick();
  p.clock.tick(20);                  // 138: over the viewport once
  await step(182);                   // 200: twice
  await step(282);                   // 300: three times, held at 200
  await step(132);                   // 150: shrinking is still reported
  await step(382);                   // 400: not reported
  assert.deepEqual(p.sizes().map((s) => s.h), [138, 200, 150]);
});
