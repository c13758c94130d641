// The content-page bridge: shortcuts, downloads kept in the tab, window.open.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const { read, assembled, loadWithScript, bridgeText, key } = require("./harness");

const messages = (p) => p.sent.map((t) => JSON.parse(t));

test("the bridge has nothing for the core to fill: the login labels go to the password manager's script", () => {
  assert.equal(assembled("bridge.js").split("__WT__").length, 1);
});

test("the keyboard table", () => {
  const cases = [
    ["t", { ctrl: true }, "newtab"],
    ["T", { ctrl: true, shift: true }, "reopentab"],
    ["t", { ctrl: true, alt: true }, null],
    ["N", { ctrl: true, shift: true }, "ghosttab"],
    ["n", { ctrl: true }, null],
    ["w", { ctrl: true }, "closetab"],
    ["W", { ctrl: true, shift: true }, "closetab"],
    ["l", { ctrl: true }, "focusurl"],
    ["L", { ctrl: true, shift: true }, "focusurl"],
    ["Tab", { ctrl: true }, "nexttab"],
    ["Tab", { ctrl: true, shift: true }, "prevtab"],
    ["r", { ctrl: true }, "reload"],
    ["R", { ctrl: true, shift: true }, "reload"],
    ["d", { ctrl: true }, "fav"],
    ["D", { ctrl: true, shift: true }, null],
    ["F5", {}, "reload"],
    ["F5", { shift: true }, "reload"],
    ["F5", { ctrl: true }, null],
    ["F5", { ctrl: true, alt: true }, "reload"],
    ["ArrowLeft", { alt: true }, "back"],
    ["ArrowRight", { alt: true }, "forward"],
    ["ArrowLeft", { alt: true, shift: true }, "back"],
    ["ArrowLeft", {}, null],
    ["ArrowLeft", { ctrl: true }, null],
    ["Tab", {}, null],
    ["w", {}, null],
    ["F12", {}, "devtools"],
    ["f", { ctrl: true }, "find"],
    ["F3", { shift: true }, "findprev"],
    ["p", { ctrl: true }, "print"],
    ["T", { ctrl: true, shift: true }, "reopentab"],
    ["+", { ctrl: true }, "zoomin"],
    ["-", { ctrl: true }, "zoomout"],
    ["0", { ctrl: true }, "zoomreset"],
  ];
  const p = loadWithScript(bridgeText(), { body: "<input id=q>" });
  let pageSaw = 0;
  p.document.addEventListener("keydown", () => { pageSaw++; });
  for (const [k, mods, action] of cases) {
    p.sent.length = 0;
    pageSaw = 0;
    const e = key(p.window, p.document.getElementById("q"), k, mods);
    const label = k + " " + JSON.stringify(mods);
    assert.deepEqual(messages(p), action ? [{ t: "key", a: action }] : [], label);
    assert.equal(e.defaultPrevented, !!action, label);
    assert.equal(pageSaw, action ? 0 : 1, label + ": the page sees only keys the browser leaves alone");
  }
});

// Key presses the browser leaves alone may be an extension's shortcut; the
// bridge asks the browser's table first, so its keys are never one.
test("extension shortcuts: the form presses are reported in, after the browser's own keys", () => {
  const vm = require("node:vm");
  const ctx = {};
  vm.runInNewContext(read("shell/keys.js") + "; this.keyAction = keyAction; this.keyCombo = keyCombo;", ctx);
  const ev = (code, key, mods) => Object.assign({ isTrusted: true, code, key, ctrlKey: false, shiftKey: false, altKey: false, metaKey: false }, mods);
  const cases = [
    // code, key, modifiers, the browser's action, the shortcut reported when it has none
    ["KeyY", "Y", { ctrlKey: true, shiftKey: true }, null, "Ctrl+Shift+Y"],
    ["KeyP", "p", { altKey: true }, null, "Alt+P"],
    ["KeyP", "P", { altKey: true, shiftKey: true }, null, "Alt+Shift+P"],
    ["ArrowUp", "ArrowUp", { altKey: true }, null, "Alt+Up"],
    ["Digit1", "!", { ctrlKey: true, shiftKey: true }, null, "Ctrl+Shift+1"],
    ["KeyT", "T", { ctrlKey: true, shiftKey: true }, "reopentab", "Ctrl+Shift+T"],  // the browser's
    ["KeyN", "N", { ctrlKey: true, shiftKey: true }, "ghosttab", "Ctrl+Shift+N"],
    ["KeyW", "W", { ctrlKey: true, shiftKey: true }, "closetab", "Ctrl+Shift+W"],
    ["ArrowLeft", "ArrowLeft", { altKey: true }, "back", "Alt+Left"],
    ["KeyY", "y", { ctrlKey: true }, null, null],  // plain Ctrl keys stay the page's
    ["KeyC", "c", { ctrlKey: true }, null, null],
    ["KeyY", "y", { ctrlKey: true, altKey: true }, null, null],  // AltGr
    ["KeyY", "y", { metaKey: true, altKey: true }, null, null],
    ["KeyY", "y", {}, null, null],
    ["F5", "F5", { altKey: true }, "reload", null],
    ["KeyY", "Y", { ctrlKey: true, shiftKey: true, isTrusted: false }, null, null],  // a page's own event
  ];
  for (const [code, key, mods, action, combo] of cases) {
    const e = ev(code, key, mods);
    const label = code + " " + JSON.stringify(mods);
    assert.equal(ctx.keyAction(e, true), action, label);
    assert.equal(ctx.keyCombo(e), combo, label);
  }
  // Through the bridge, a page's made-up press names no shortcut.
  const p = loadWithScript(bridgeText());
  key(p.window, p.document.body, "Y", { ctrl: true, shift: true, code: "KeyY" });
  assert.deepEqual(messages(p), []);
});

test("the bridge runs once per document", () => {
  const p = loadWithScript(bridgeText());
  p.window.eval(bridgeText());
  key(p.window, p.document.body, "t", { ctrl: true });
  assert.deepEqual(messages(p), [{ t: "key", a: "newtab" }]);
});

test("frames other than the top one get no shortcuts", () => {
  const p = loadWithScript("", { body: "<iframe id=f></iframe>" });
  const frame = p.document.getElementById("f").contentWindow;
  const sent = [];
  frame.ipc = { postMessage: (t) => sent.push(t) };
  frame.eval(bridgeText());
  assert.equal(frame.__vesk, true, "the bridge ran in the frame");
  key(frame, frame.document.body, "w", { ctrl: true });
  assert.deepEqual(sent, []);
});

test("a channel that throws is swallowed", () => {
  const p = loadWithScript(bridgeText(), {
    before(w) { w.ipc = { postMessage() { throw new Error("gone"); } }; },
  });
  assert.doesNotThrow(() => key(p.window, p.document.body, "t", { ctrl: true }));
  assert.deepEqual(p.errors, []);
});

test("links to generated files or marked for download lose a new-window target", () => {
  const cases = [
    ['<a href="data:text/plain,hi" target="_blank">', null],
    ['<a href="blob:https://site.example/1b2c" target="_blank">', null],
    ['<a href="https://site.example/f.zip" download target="_blank">', null],
    ['<a href="report.pdf" download="r.pdf" target="other">', null],
    ['<a href="data:text/plain,hi" target="_self">', "_self"],
    ['<a href="https://site.example/next" target="_blank">', "_blank"],
    ['<a target="_blank">', "_blank"],
  ];
  for (const [markup, target] of cases) {
    const p = loadWithScript(bridgeText(), { body: markup.replace(">", " id=l><span id=in>x</span></a>") });
    p.document.addEventListener("click", (e) => e.preventDefault());  // no navigation in the test
    p.document.getElementById("in").click();
    assert.equal(p.document.getElementById("l").getAttribute("target"), target, markup);
  }
});

test("window.open of a generated file downloads it in the tab and returns null", () => {
  const opened = [];
  const p = loadWithScript(bridgeText(), {
    before(w) { w.open = function (...args) { opened.push(args); return "real window"; }; },
  });
  const clicked = [];
  p.document.addEventListener("click", (e) => {
    const a = e.target;
    clicked.push({ href: a.getAttribute("href"), download: a.getAttribute("download"), inDoc: a.isConnected });
    e.preventDefault();
  });
  for (const url of ["data:text/plain;base64,aGk=", "  DATA:text/html,<b>x</b>", "blob:https://site.example/9f"]) {
    clicked.length = 0;
    assert.equal(p.window.open(url, "_blank"), null, url);
    assert.deepEqual(clicked, [{ href: url, download: "", inDoc: true }], url);
    assert.equal(p.document.querySelectorAll("a").length, 0, "the helper link is removed");
  }
  assert.deepEqual(opened, []);

  clicked.length = 0;
  assert.equal(p.window.open("https://elsewhere.example/", "w", "popup"), "real window");
  assert.equal(p.window.open("page2.html"), "real window");
  assert.equal(p.window.open(), "real window");
  assert.deepEqual(opened, [["https://elsewhere.example/", "w", "popup"], ["page2.html"], []]);
  assert.deepEqual(clicked, []);
});
