// The panel's favourites page.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const { loadPanel } = require("./harness");

const fav = (id, name, url, o = {}) => Object.assign({ id, name, url, icon: "", home: false }, o);
const snap = (favs, fav = { can: true, on: false }) => ({ theme: "noir", vars: {}, page: { name: "favs", seq: 1 }, favs, fav });

test("the list: icon or letter, name as text, readable address; the add button only for a page not yet starred", () => {
  const p = loadPanel(snap([
    fav(1, "<b>Ex</b>", "https://www.example.com/", { icon: "1.png", home: true }),
    fav(2, "", "http://b.example/a/"),
  ]));
  const rows = p.qa(".favrow");
  assert.equal(rows.length, 2);
  assert.equal(rows[0].querySelector(".nm").textContent, "<b>Ex</b>");
  assert.equal(p.q("b"), null);
  assert.equal(rows[0].querySelector(".sub").textContent, "example.com");
  assert.equal(rows[1].querySelector(".sub").textContent, "b.example/a");
  assert.equal(rows[0].querySelector("img").getAttribute("src"), "/ico/1.png");
  assert.equal(rows[1].querySelector(".letter").textContent, "B");
  assert.equal(rows[0].querySelector("[data-act=favhome]").getAttribute("aria-pressed"), "true");
  assert.ok(p.q("[data-act=favadd]"));
  assert.equal(p.document.querySelector(".pn[data-page=favs] .ct").textContent, "2");

  p.state(snap([fav(1, "A", "https://a.example/")], { can: true, on: true }));
  assert.equal(p.q("[data-act=favadd]"), null);
  p.state(snap([], { can: false, on: false }));
  assert.equal(p.q("[data-act=favadd]"), null);
  assert.match(p.text(), /Aucun favori/);
});

test("clicks: open here, in a new tab with Ctrl or the middle button; home, rename and remove", () => {
  const p = loadPanel(snap([fav(3, "A", "https://a.example/"), fav(4, "B", "https://b.example/", { home: true })]));
  const open = () => p.qa("[data-act=favopen]")[0];
  open().click();
  open().dispatchEvent(new p.window.MouseEvent("click", { bubbles: true, ctrlKey: true }));
  open().dispatchEvent(new p.window.MouseEvent("auxclick", { bubbles: true, cancelable: true, button: 1 }));
  p.act("favhome", 3);
  p.act("favhome", 4);
  p.act("favdel", 4);
  p.act("favadd");
  assert.deepEqual(p.sent, [
    { cmd: "fav.open", id: 3, newtab: false },
    { cmd: "fav.open", id: 3, newtab: true },
    { cmd: "fav.open", id: 3, newtab: true },
    { cmd: "fav.home", id: 3, on: true },
    { cmd: "fav.home", id: 4, on: false },
    { cmd: "fav.del", id: 4 },
    { cmd: "fav.toggle" },
  ]);
  p.sent.length = 0;

  p.act("favrename", 3);
  const field = p.field("favname");
  assert.equal(field.value, "A");
  assert.equal(p.active(), field);
  field.value = "Nouveau";
  p.enter(field);
  assert.deepEqual(p.sent, [{ cmd: "fav.edit", id: 3, name: "Nouveau" }]);
  assert.equal(p.field("favname"), null, "the editor closes");
  p.act("favrename", 3);
  p.enter(p.field("favname"), "Escape");
  assert.equal(p.field("favname"), null);
  assert.equal(p.sent.length, 1);
});

test("more than six favourites bring a filter that survives new snapshots", () => {
  const six = Array.from({ length: 6 }, (_, i) => fav(i + 1, "Site " + i, "https://s" + i + ".example/"));
  let p = loadPanel(snap(six));
  assert.equal(p.field("favfilter"), null);
  const seven = six.concat([fav(7, "Wiki", "https://wikipedia.org/")]);
  p = loadPanel(snap(seven));
  const f = p.field("favfilter");
  assert.ok(f);
  f.focus();
  f.value = "wiki";
  f.dispatchEvent(new p.window.Event("input"));
  const shown = () => p.qa(".favrow").filter((r) => !r.hidden).map((r) => r.querySelector(".nm").textContent);
  assert.deepEqual(shown(), ["Wiki"]);
  p.state(snap(seven.concat([fav(8, "Wikimedia", "https://wikimedia.org/")])));
  return new Promise((r) => queueMicrotask(r)).then(() => {
    assert.equal(p.field("favfilter").value, "wiki");
    assert.deepEqual(shown(), ["Wiki", "Wikimedia"]);
  });
});
