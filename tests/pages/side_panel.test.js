// The shell page in side mode (games column) and the panel frame.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const { loadShell, key } = require("./harness");

const games = (...list) => ({ theme: "noir", vars: {}, games: list });
const game = (id, name, icon = "", on = false) => ({ id, name, icon, kind: "steam", on });

function side(snap) {
  const s = loadShell("side");
  s.$ = (id) => s.document.getElementById(id);
  s.buttons = () => Array.from(s.document.querySelectorAll("#games .game"));
  s.window.veskState(snap);
  s.sent.length = 0;
  return s;
}

test("game buttons: icon from the internal address, letter otherwise, highlight", () => {
  const s = side(games(game(1, "Steam", "steam 1.png", true), game(2, "epic games"), game(3, "")));
  const [b1, b2, b3] = s.buttons();
  assert.equal(b1.querySelector("img").getAttribute("src"), "/ico/steam%201.png");
  assert.ok(b1.classList.contains("on"));
  assert.equal(b2.textContent, "E");
  assert.ok(!b2.classList.contains("on"));
  assert.equal(b3.textContent, "?");
  assert.equal(b1.title, "Steam");
  // An icon that fails to load falls back to the letter.
  b1.querySelector("img").dispatchEvent(new s.window.Event("error"));
  assert.equal(b1.querySelector("img"), null);
  assert.equal(b1.textContent, "S");
});

test("game clicks open the launcher or, with Ctrl, Shift or the middle button, the site", () => {
  const s = side(games(game(4, "Roblox")));
  const b = s.buttons()[0];
  const cases = [
    ["click", {}, false],
    ["click", { ctrlKey: true }, true],
    ["click", { shiftKey: true }, true],
    ["auxclick", { button: 1 }, true],
  ];
  for (const [type, init, site] of cases) {
    s.sent.length = 0;
    b.dispatchEvent(new s.window.MouseEvent(type, Object.assign({ bubbles: true, cancelable: true }, init)));
    assert.deepEqual(s.sent, [{ cmd: "games.open", id: 4, site }], type + JSON.stringify(init));
  }
  s.sent.length = 0;
  s.$("game-add").click();
  s.$("game-cfg").click();
  assert.deepEqual(s.sent, [{ cmd: "panel", open: true, page: "gaming" }, { cmd: "panel", open: true, page: "gaming" }]);
});

test("the list is replaced only when what it shows changed", () => {
  const s = side(games(game(1, "Steam"), game(2, "Discord")));
  const before = s.buttons();
  s.window.veskState(games(game(1, "Steam"), game(2, "Discord")));
  assert.deepEqual(s.buttons(), before, "same games: same elements");
  s.window.veskState(games(game(1, "Steam"), game(2, "Discord", "", true)));
  assert.notEqual(s.buttons()[0], before[0]);
  assert.ok(s.buttons()[1].classList.contains("on"));
});

test("the side column also takes the shell's keyboard table", () => {
  const s = side(games());
  key(s.window, s.document.body, "t", { ctrl: true });
  key(s.window, s.document.body, "F12");
  assert.deepEqual(s.sent, [{ cmd: "key", a: "newtab" }, { cmd: "key", a: "devtools" }]);
});

test("panel frame: the core moves the page only with a newer request", () => {
  const p = loadShell("panel");
  const $ = (id) => p.document.getElementById(id);
  const snap = (seq, name) => ({ theme: "noir", vars: {}, version: "3.0.0", page: { seq, name }, favs: [{}, {}], vault: { unlocked: true } });
  p.window.veskState(snap(3, "coffre"));
  assert.equal($("ptitle").textContent, "Coffre à mots de passe");
  assert.equal(p.document.title, "Coffre à mots de passe · vesk");
  // The user moves to another page; a snapshot with the same request keeps it.
  p.document.querySelector('.pn[data-page="look"]').click();
  assert.equal($("ptitle").textContent, "Apparence");
  p.window.veskState(snap(3, "coffre"));
  assert.equal($("ptitle").textContent, "Apparence");
  assert.equal(p.document.querySelector('.pn[data-page="coffre"] .ct').textContent, "ouvert");
  p.window.veskState(snap(4, "nowhere"));
  assert.equal($("ptitle").textContent, "Général", "an unknown page name shows the menu");
  // Every page of the panel is listed, in the menu's order.
  assert.deepEqual([...p.document.querySelectorAll(".pn")].map((b) => b.dataset.page), ["menu", "look", "favs", "gaming", "dl", "ext", "coffre", "backup"]);
  p.window.veskState(snap(5, "backup"));
  assert.equal($("ptitle").textContent, "Sauvegarde");
  p.window.veskState(snap(6, "nowhere"));
  assert.equal($("ptitle").textContent, "Général");
  assert.deepEqual(p.errors, []);
  assert.deepEqual(p.sent, [{ cmd: "ready", view: "panel" }]);
});
