// The start page's look: veskLook is called at load and again at every change
// of the look (once a frame while a colour is dragged).
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const { read, loadStart } = require("./harness");

const look = (o = {}) => Object.assign({ theme: "noir", vars: {}, img: "", video: false, blur: 0, dim: 0, logo: "", logoSize: 84 }, o);
const css = read("start.html");

test("colour variables of the previous look do not linger", () => {
  const p = loadStart(look({ theme: "perso", vars: { "--bg": "#111111", "--fg": "#eeeeee" } }));
  const root = p.document.documentElement;
  const v = (n) => root.style.getPropertyValue(n);
  assert.deepEqual([root.dataset.theme, v("--bg"), v("--fg")], ["perso", "#111111", "#eeeeee"]);
  p.window.veskLook(look({ theme: "perso", vars: { "--bg": "#222222" } }));
  assert.deepEqual([v("--bg"), v("--fg")], ["#222222", ""]);
  p.window.veskLook(look({ theme: "papier" }));
  assert.deepEqual([root.dataset.theme, v("--bg"), v("--fg")], ["papier", "", ""]);
  assert.deepEqual(p.errors, []);
});

test("the logo: a picture, the star back when it is cleared, replaced only when it changes", () => {
  const p = loadStart(look());
  const box = p.document.getElementById("logo");
  assert.ok(box.querySelector("svg path"), "the star by default");
  p.window.veskLook(look({ logo: "/logo?v=1" }));
  const img = box.querySelector("img");
  assert.deepEqual([img.getAttribute("src"), box.querySelector("svg")], ["/logo?v=1", null]);
  p.window.veskLook(look({ logo: "/logo?v=1", vars: { "--bg": "#101010" }, logoSize: 120 }));
  assert.equal(box.querySelector("img"), img, "the same logo is not loaded again");
  p.window.veskLook(look({ logo: "/logo?v=2" }));
  assert.equal(box.querySelector("img").getAttribute("src"), "/logo?v=2");
  p.window.veskLook(look({ logo: "" }));
  assert.deepEqual([box.querySelector("img"), !!box.querySelector("svg path")], [null, true]);
  assert.deepEqual(p.errors, []);
});

test("sizes: the logo's size and blur and dimming as variables, defaults when absent", () => {
  const cases = [
    [{ logoSize: 120, blur: 12, dim: 30, img: "/fond?v=1" }, ["120px", "12px", "0.3", true]],
    [{ logoSize: 0, blur: 0, dim: 0, img: "" }, ["84px", "0px", "0", false]],
    [{ logoSize: "x", blur: -3, dim: null }, ["84px", "0px", "0", false]],
  ];
  const p = loadStart(look());
  const root = p.document.documentElement;
  for (const [o, want] of cases) {
    p.window.veskLook(look(o));
    const v = (n) => root.style.getPropertyValue(n);
    assert.deepEqual([v("--logo"), v("--blur"), v("--dim"), root.classList.contains("img")], want, JSON.stringify(o));
  }
  // A wide logo may take three times its height; the blurred background
  // reaches twice its blur past the edges; both pictures fade in.
  assert.match(css, /#logo img \{[^}]*max-width: calc\(var\(--logo\) \* 3\);[^}]*max-height: var\(--logo\)/);
  assert.match(css, /#backdrop \{[^}]*inset: calc\(var\(--blur\) \* -2\);[^}]*filter: blur\(var\(--blur\)\)/);
  assert.match(css, /#backdrop img, #backdrop video \{[^}]*opacity: 0;[^}]*transition: opacity \.25s/);
  assert.match(css, /#backdrop \.shown \{ opacity: 1; \}/);
});

test("the background is rebuilt only when it changes: a colour drag leaves the video playing", () => {
  const p = loadStart(look({ img: "/fond?v=1", video: true }));
  const vid = p.document.getElementById("bgvid"), img = p.document.getElementById("bgimg");
  assert.equal(vid.getAttribute("src"), "/fond?v=1");
  vid.dispatchEvent(new p.window.Event("canplay"));
  assert.ok(vid.classList.contains("shown"));
  assert.deepEqual(p.media, ["load", "play"]);
  for (let i = 0; i < 5; i++) p.window.veskLook(look({ img: "/fond?v=1", video: true, blur: i, vars: { "--bg": "#00000" + i } }));
  assert.deepEqual(p.media, ["load", "play"], "no reload, no restart");
  assert.ok(vid.classList.contains("shown"));

  // Another background: the video goes, the picture shows once loaded.
  p.window.veskLook(look({ img: "/fond?v=2" }));
  assert.deepEqual([vid.getAttribute("src"), vid.classList.contains("shown"), img.getAttribute("src")], [null, false, "/fond?v=2"]);
  assert.equal(img.classList.contains("shown"), false);
  img.dispatchEvent(new p.window.Event("load"));
  assert.ok(img.classList.contains("shown"));
  // The same address as a video is a new background too.
  p.window.veskLook(look({ img: "/fond?v=2", video: true }));
  assert.deepEqual([img.getAttribute("src"), vid.getAttribute("src")], [null, "/fond?v=2"]);
  // No background: both emptied.
  p.window.veskLook(look());
  assert.deepEqual([img.getAttribute("src"), vid.getAttribute("src")], [null, null]);
  assert.deepEqual(p.errors, []);
});

test("hiding the page pauses the video once however many looks came; showing it plays again", () => {
  const p = loadStart(look({ img: "/fond?v=1", video: true }));
  const vid = p.document.getElementById("bgvid");
  for (let i = 0; i < 4; i++) p.window.veskLook(look({ img: "/fond?v=1", video: true, dim: i }));
  const setHidden = (h) => {
    Object.defineProperty(p.document, "hidden", { value: h, configurable: true });
    p.document.dispatchEvent(new p.window.Event("visibilitychange"));
  };
  p.media.length = 0;
  setHidden(true);
  assert.deepEqual(p.media, ["pause"]);
  // A video ready while the page is hidden waits to be shown.
  vid.dispatchEvent(new p.window.Event("canplay"));
  assert.deepEqual(p.media, ["pause"]);
  setHidden(false);
  assert.deepEqual(p.media, ["pause", "play"]);
  assert.deepEqual(p.errors, []);
});
