// The bar in another language: the program's texts are translated by the
// localisation script, what pages and users wrote never is.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const { read, pageDom, loadShell, englishScript, settle } = require("./harness");


test("English bar: fixed texts translated, page titles and user names kept", async () => {
  const b = loadShell("bar", { i18n: englishScript() });
  const $ = (id) => b.document.getElementById(id);
  b.window.veskState({
    theme: "noir", vars: {},
    tabs: [
      { id: 1, title: "Favoris", url: "https://blog.example/favoris", loading: false, ghost: true, settings: false },
      { id: 2, title: "Réglages", url: "http://vesk.localhost/reglages", loading: false, ghost: false, settings: true },
      { id: 3, title: "", url: "", loading: false, ghost: false, settings: false },
    ],
    active: 1, url: "https://blog.example/favoris", site: "blog.example", kept: false, panel: false, ghost: false,
    vault: { exists: true, unlocked: false }, login: { site: "blog.example", user: "Pas maintenant", update: false },
    pinned: [], dl: { count: 0, running: 0, progress: -1 }, fav: { can: true, on: false },
  });
  await settle();
  const titles = Array.from(b.document.querySelectorAll("#strip .tt")).map((e) => e.textContent);
  assert.deepEqual(titles, ["Favoris", "Settings", "New tab"]);
  assert.equal(b.document.querySelector("#strip .tg").textContent, "ghost");
  assert.equal(b.document.querySelector("#strip .tx").title, "Close (Ctrl+W)");
  assert.equal($("newtab").title, "New tab (Ctrl+T)");
  assert.equal($("url").placeholder, "Search or type an address");
  assert.equal($("keep").textContent, "Stay signed in");
  assert.match($("keep").title, /^Keep your sign-in on blog\.example/);
  assert.equal($("offer-msg").textContent, "Save the password of Pas maintenant for blog.example?");
  assert.equal($("offer-later").textContent, "Not now");

  // Later snapshots change the texts; they are translated again.
  b.window.veskState({
    theme: "noir", vars: {},
    tabs: [{ id: 1, title: "Favoris", url: "https://blog.example/favoris", ghost: true }], active: 1,
    url: "https://blog.example/favoris", site: "blog.example", kept: true, login: null,
  });
  await settle();
  assert.equal($("keep").textContent, "Kept signed in");
  assert.equal(b.document.querySelector("#strip .tt").textContent, "Favoris");
  assert.deepEqual(b.errors, []);
});

test("English start page: its own texts translated, favourite names kept", async () => {
  const home = { favs: [{ name: "Favoris", url: "https://blog.example/" }], max: 24 };
  const html = read("start.html")
    .split("{{THEME}}").join("noir")
    .split("{{ENGINE_NAME}}").join("DuckDuckGo")
    .split("{{ENGINE_URL}}").join("https://duckduckgo.com/?q=")
    .split("{{LOOK}}").join("null")
    .split("{{HOME}}").join(JSON.stringify(home))
    .split("__I18N__").join(englishScript());
  const page = pageDom(html, "http://vesk.localhost/start", () => {});
  const doc = page.document;
  await settle();
  assert.equal(doc.title, "New tab");
  assert.equal(doc.getElementById("q").placeholder, "Search with DuckDuckGo or type an address");
  assert.equal(doc.querySelector(".tile .nm").textContent, "Favoris");
  // A favourite added later keeps its name too.
  page.window.veskHome({ favs: [{ name: "Réglages", url: "https://a.example/" }] });
  await settle();
  assert.equal(doc.querySelector(".tile .nm").textContent, "Réglages");
  // The page's own words around the tiles are translated.
  assert.equal(doc.querySelector(".tile .ed").title, "Edit");
  assert.equal(doc.querySelector("#tile-add .nm").textContent, "Add");
  assert.deepEqual(page.errors, []);
});
