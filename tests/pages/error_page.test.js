// The page a tab shows when its page could not be loaded: which buttons it
// shows, and what they do.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const { read, pageDom } = require("./harness");

function loadError(kind, { token = "", history = 1 } = {}) {
  const html = read("error.html")
    .replace(/\{\{KIND\}\}/g, kind)
    .replace(/\{\{TOKEN\}\}/g, JSON.stringify(token))
    .replace(/\{\{[A-Z]+\}\}/g, "x");
  const sent = [];
  const calls = [];
  const p = pageDom(html, "https://down.example/", (text) => sent.push(JSON.parse(text)), (window) => {
    Object.defineProperty(window.history, "length", { get: () => history });
    window.history.back = () => calls.push("back");
  });
  const shown = (id) => p.window.getComputedStyle(p.document.getElementById(id)).display !== "none";
  return { ...p, sent, calls, shown, click: (id) => p.document.getElementById(id).click() };
}

test("a network failure offers only to try again", () => {
  const p = loadError("net");
  assert.deepEqual(["retry", "back", "go"].map(p.shown), [true, false, false]);
  assert.equal(p.document.activeElement.id, "retry");
  assert.deepEqual(p.errors, []);
});

test("the certificate page: back in the tab's history, or the core's; continue carries the token", () => {
  const p = loadError("cert", { token: "00ff" });
  assert.deepEqual(["retry", "back", "go"].map(p.shown), [false, true, true]);
  assert.equal(p.document.activeElement.id, "back", "the safe choice has the focus");
  p.click("back");
  p.click("go");
  assert.deepEqual(p.sent, [{ t: "cert.back", k: "00ff" }, { t: "cert.continue", k: "00ff" }]);
  assert.deepEqual(p.calls, []);

  const q = loadError("cert", { token: "00ff", history: 3 });
  q.click("back");
  assert.deepEqual([q.calls, q.sent], [["back"], []]);
});
