// The start page's tiles: drawing, letters, the editor and dragging.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const { loadStart, key, pointer } = require("./harness");

const look = { theme: "noir", vars: {}, img: "", video: false, blur: 0, dim: 0, logo: "", logoSize: 84 };
const fav = (id, name, url, icon = "") => ({ id, name, url, icon });
const home = (favs, extra = {}) => Object.assign({ favs, dflt: false, max: 24 }, extra);
const start = (favs, extra) => loadStart(look, { home: home(favs, extra) });
const tileEls = (p) => Array.from(p.document.querySelectorAll(".tile[data-id]"));

test("tiles draw names as text, links only to pages, and the add tile until the page is full", () => {
  const p = start([
    fav(1, "<img src=x onerror=alert(1)>", "https://a.example/"),
    fav(2, "Script", "javascript:alert(1)"),
    fav(3, "{{LOOK}} {{THEME}}", "https://b.example/x"),
  ]);
  const t = tileEls(p);
  assert.equal(t.length, 3);
  assert.equal(t[0].querySelector(".nm").textContent, "<img src=x onerror=alert(1)>");
  assert.equal(p.document.querySelectorAll(".tile img[src='x']").length, 0);
  assert.equal(t[0].querySelector("a").getAttribute("href"), "https://a.example/");
  assert.equal(t[0].querySelector("a").title, "<img src=x onerror=alert(1)>\nhttps://a.example/");
  assert.equal(t[1].querySelector("a").hasAttribute("href"), false, "a script is never a link");
  assert.equal(t[2].querySelector(".nm").textContent, "{{LOOK}} {{THEME}}");
  assert.ok(p.document.getElementById("tile-add"));

  const full = Array.from({ length: 24 }, (_, i) => fav(i + 1, "S" + i, "https://s" + i + ".example/"));
  p.window.veskHome(home(full));
  assert.equal(tileEls(p).length, 24);
  assert.equal(p.document.getElementById("tile-add"), null);
  p.window.veskHome(home(full, { max: 30 }));
  assert.ok(p.document.getElementById("tile-add"), "max comes from the core");
  assert.deepEqual(p.errors, []);
});

test("the same data is not drawn again", () => {
  const p = start([fav(1, "A", "https://a.example/")]);
  const first = tileEls(p)[0];
  p.window.veskHome(home([fav(1, "A", "https://a.example/")]));
  assert.equal(tileEls(p)[0], first);
  p.window.veskHome(home([fav(1, "B", "https://a.example/")]));
  assert.notEqual(tileEls(p)[0], first);
});

// The page sets hsl(); the style reads it back as rgb().
function rgbOfHsl(h, s, l) {
  const k = (n) => (n + h / 30) % 12, a = s * Math.min(l, 1 - l);
  const f = (n) => Math.round(255 * (l - a * Math.max(-1, Math.min(k(n) - 3, 9 - k(n), 1))));
  return `rgb(${f(0)}, ${f(8)}, ${f(4)})`;
}

test("letter tiles: the name's or the host's first letter on a colour of the host", () => {
  const hue = (host) => { let h = 0; for (const c of host) h = (h * 31 + c.charCodeAt(0)) % 360; return h; };
  const cases = [
    [fav(1, "vesk", "https://www.example.com/a"), "V", hue("example.com")],
    [fav(2, "", "https://github.com/"), "G", hue("github.com")],
    [fav(3, "", "not an address"), "?", 0],
    [fav(4, "été", "https://x.fr"), "É", hue("x.fr")],
  ];
  const p = start(cases.map((c) => c[0]));
  tileEls(p).forEach((t, i) => {
    const box = t.querySelector(".ic");
    assert.equal(box.textContent, cases[i][1]);
    assert.equal(box.style.background, rgbOfHsl(cases[i][2], 0.42, 0.38));
  });
});

test("icons: served from /ico/, a broken one falls back to the letter, a big square one fills the tile", () => {
  const p = start([fav(1, "A", "https://a.example/", "1.png"), fav(2, "B", "https://b.example/", "2.png"), fav(3, "C", "https://c.example/", "3.png")]);
  const imgs = tileEls(p).map((t) => t.querySelector("img"));
  assert.deepEqual(imgs.map((i) => i.getAttribute("src")), ["/ico/1.png", "/ico/2.png", "/ico/3.png"]);
  const loaded = (img, w, h) => {
    Object.defineProperty(img, "naturalWidth", { value: w });
    Object.defineProperty(img, "naturalHeight", { value: h });
    img.dispatchEvent(new p.window.Event("load"));
  };
  imgs[0].dispatchEvent(new p.window.Event("error"));
  loaded(imgs[1], 180, 178);
  loaded(imgs[2], 0, 0);
  const t = tileEls(p);
  assert.equal(t[0].querySelector(".ic").textContent, "A");
  assert.ok(t[1].classList.contains("full"));
  assert.equal(t[2].querySelector(".ic").textContent, "C");
  assert.ok(!t[2].classList.contains("full"));
});

test("the editor adds, edits and removes, checks the address, and closes back to the search box", () => {
  const p = start([fav(7, "Ex", "https://example.com/")]);
  const $ = (id) => p.document.getElementById(id);
  $("tile-add").click();
  assert.equal($("editor").hidden, false);
  assert.equal($("ed-title").textContent, "Ajouter un raccourci");
  assert.equal($("ed-del").hidden, true);
  const submit = () => $("ed-form").dispatchEvent(new p.window.Event("submit", { cancelable: true }));
  for (const bad of ["", "pas une adresse", "example", "ftp://example.com", "a.b"]) {
    $("ed-url").value = bad;
    submit();
    assert.equal($("ed-err").textContent, "Adresse pas valide (ex : wikipedia.org)", bad);
    assert.equal($("editor").hidden, false);
  }
  assert.deepEqual(p.sent, []);
  for (const good of ["wikipedia.org", "http://localhost:8080/x", " https://sub.example.co.uk/path?q=1 "]) {
    $("tile-add").click();
    $("ed-name").value = "  Wiki  ";
    $("ed-url").value = good;
    submit();
    assert.deepEqual(p.sent.pop(), { t: "home.add", id: 0, name: "Wiki", url: good.trim() });
    assert.equal($("editor").hidden, true);
    assert.equal(p.document.activeElement, $("q"));
  }

  tileEls(p)[0].querySelector(".ed").click();
  assert.equal($("ed-title").textContent, "Modifier le raccourci");
  assert.deepEqual([$("ed-name").value, $("ed-url").value], ["Ex", "https://example.com/"]);
  $("ed-url").value = "example.org";
  submit();
  assert.deepEqual(p.sent.pop(), { t: "home.edit", id: 7, name: "Ex", url: "example.org" });

  tileEls(p)[0].querySelector(".ed").click();
  $("ed-del").click();
  assert.deepEqual(p.sent.pop(), { t: "home.remove", id: 7 });

  // Cancel, Escape and a click beside the dialog send nothing.
  tileEls(p)[0].querySelector(".ed").click();
  $("ed-cancel").click();
  tileEls(p)[0].querySelector(".ed").click();
  key(p.window, $("ed-name"), "Escape");
  assert.equal($("editor").hidden, true);
  tileEls(p)[0].querySelector(".ed").click();
  pointer(p.window, $("editor"), "pointerdown");
  assert.equal($("editor").hidden, true);
  assert.deepEqual(p.sent, []);
});

test("dragging a tile: before another, last when dropped in the grid, nothing on itself or outside", () => {
  const p = start([fav(1, "A", "https://a.example/"), fav(2, "B", "https://b.example/"), fav(3, "C", "https://c.example/")]);
  const [a, , c] = tileEls(p);
  const grid = p.document.getElementById("tiles");
  const drop = (tile, under, dx = 40) => {
    p.document.elementFromPoint = () => under;
    pointer(p.window, tile, "pointerdown", { clientX: 10, clientY: 10 });
    pointer(p.window, tile, "pointermove", { clientX: 10 + dx, clientY: 10 });
    pointer(p.window, tile, "pointerup", { clientX: 10 + dx, clientY: 10 });
  };
  drop(c, a.querySelector(".nm"));
  drop(a, grid);
  drop(a, a.querySelector(".ic"));
  drop(a, p.document.body);
  drop(a, c, 3);  // under 6 px: a click, not a drag
  assert.deepEqual(p.sent, [{ t: "home.move", id: 3, before: 1 }, { t: "home.move", id: 1, before: null }]);
});

test("the default-browser question shows when asked and answers once", () => {
  const p = start([], { dflt: true });
  const box = p.document.getElementById("dflt");
  assert.equal(box.hidden, false);
  p.document.getElementById("dflt-no").click();
  assert.equal(box.hidden, true);
  assert.deepEqual(p.sent, [{ t: "dflt.no" }]);
  assert.equal(start([]).document.getElementById("dflt").hidden, true);
});
