// The panel's "Gaming" page: the shortcuts drawn from the snapshot's
// `games`, and the games commands its controls send.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const { read, loadPanel, englishScript, settle } = require("./harness");

const LIST = [
  { id: 1, name: "Steam", kind: "app", installed: true, icon: "g1.png", path: "", url: "https://store.steampowered.com/", web: false },
  { id: 2, name: "Epic Games", kind: "app", installed: false, icon: "", path: "", url: "https://store.epicgames.com/", web: false },
  { id: 7, name: "Celeste", kind: "prog", installed: true, icon: "", path: "/home/ana/Jeux/Celeste.AppImage", url: "", web: false },
  { id: 8, name: "Vieux jeu", kind: "prog", installed: false, icon: "", path: "/opt/vieux/run", url: "", web: false },
  { id: 9, name: "Itch", kind: "site", installed: false, icon: "", path: "", url: "https://www.itch.io/", web: true },
];
const CATALOG = [{ key: "riot", name: "Riot Games", app: false }, { key: "spotify", name: "Spotify", app: true }];
function snapshot(games = {}) {
  return {
    theme: "noir", vars: {}, version: "3.0.0", page: { seq: 1, name: "gaming" },
    games: Object.assign({ side: true, list: LIST, catalog: CATALOG }, games),
  };
}
const rows = (p) => p.qa(".game-row");
const rowOf = (p, id) => p.q(`.game-row[data-id="${id}"]`);

test("each shortcut shows its icon or letter, name, kind and where it goes", () => {
  const p = loadPanel(snapshot());
  assert.equal(p.$("ptitle").textContent, "Gaming");
  assert.equal(p.document.querySelector('.pn[data-page="gaming"] .ct').textContent, "5");
  assert.equal(rows(p).length, 5);
  const kinds = rows(p).map((r) => r.querySelector(".kind").textContent);
  assert.deepEqual(kinds, ["Appli installée", "Appli pas installée : ouvre le site", "Jeu ou programme", "Programme introuvable", "Site"]);
  assert.equal(rowOf(p, 1).querySelector(".gico img").getAttribute("src"), "/ico/g1.png");
  assert.equal(rowOf(p, 7).querySelector(".gico .letter").textContent, "C");
  assert.equal(rowOf(p, 7).querySelector(".where").textContent, "/home/ana/Jeux/Celeste.AppImage");
  assert.equal(rowOf(p, 9).querySelector(".where").textContent, "itch.io");
  // The "Appli"/"Site" choice only for applications that are installed.
  assert.ok(rowOf(p, 1).querySelector(".gway"));
  for (const id of [2, 7, 8, 9]) assert.equal(rowOf(p, id).querySelector(".gway"), null, String(id));
  // No move up for the first, no move down for the last.
  assert.equal(rowOf(p, 1).querySelector('[data-act="gmove"][data-v="1:-1"]'), null);
  assert.equal(rowOf(p, 9).querySelector('[data-act="gmove"][data-v="9:1"]'), null);
  assert.deepEqual(p.errors, []);
});

test("controls send the games commands", () => {
  const p = loadPanel(snapshot());
  const cases = [
    [() => p.act("gside"), { cmd: "games.side", on: false }],
    [() => rowOf(p, 1).querySelectorAll('[data-act="gweb"]')[1].click(), { cmd: "games.web", id: 1, on: true }],
    [() => rowOf(p, 1).querySelectorAll('[data-act="gweb"]')[0].click(), { cmd: "games.web", id: 1, on: false }],
    [() => p.act("gmove", "7:-1"), { cmd: "games.move", id: 7, dir: -1 }],
    [() => p.act("gmove", "7:1"), { cmd: "games.move", id: 7, dir: 1 }],
    [() => p.act("gadd", "spotify"), { cmd: "games.add", key: "spotify" }],
    [() => p.act("gprog"), { cmd: "games.addprog" }],
  ];
  for (const [run, want] of cases) {
    p.sent.length = 0;
    run();
    assert.deepEqual(p.sent, [want]);
  }
  p.sent.length = 0;
  p.state(snapshot({ side: false }));
  p.act("gside");
  assert.deepEqual(p.sent, [{ cmd: "games.side", on: true }]);
});

test("removing asks first; renaming opens a field that sends the trimmed name", () => {
  const p = loadPanel(snapshot());
  p.act("askdel", "g7");
  assert.deepEqual(p.sent, []);
  const sure = rowOf(p, 7).querySelector('[data-act="del"]');
  assert.equal(sure.textContent, "Sûr ?");
  sure.click();
  assert.deepEqual(p.sent, [{ cmd: "games.del", id: 7 }]);

  p.sent.length = 0;
  p.act("grename", 8);
  const field = p.field("grename");
  assert.equal(field.value, "Vieux jeu");
  assert.equal(p.active(), field);
  p.state(snapshot());  // a snapshot while typing keeps the field open
  assert.ok(p.field("grename"));
  p.field("grename").value = "   ";
  p.enter(p.field("grename"));
  assert.deepEqual(p.sent, [], "blank: nothing sent");
  p.act("grename", 8);
  p.field("grename").value = "  Nouveau  ";
  p.enter(p.field("grename"));
  assert.deepEqual(p.sent, [{ cmd: "games.rename", id: 8, name: "Nouveau" }]);
  assert.equal(p.field("grename"), null, "the editor closes");
});

test("adding a site needs an address; the fields empty after sending", () => {
  const p = loadPanel(snapshot());
  p.field("gsite-name").value = "Mon site";
  p.act("gsite");
  assert.deepEqual(p.sent, []);
  assert.ok(p.field("gsite-url").classList.contains("bad"));
  p.field("gsite-url").value = "  itch.io ";
  p.enter(p.field("gsite-url"));
  assert.deepEqual(p.sent, [{ cmd: "games.addsite", name: "Mon site", url: "itch.io" }]);
  p.state(snapshot());
  assert.equal(p.field("gsite-url").value, "");
  assert.equal(p.field("gsite-name").value, "");
});

test("no shortcut, no catalogue: the empty text and no platform card", () => {
  const p = loadPanel(snapshot({ list: [], catalog: [] }));
  assert.match(p.text(), /Aucun raccourci\./);
  assert.doesNotMatch(p.text(), /Plateformes/);
  assert.equal(p.document.querySelector('.pn[data-page="gaming"] .ct').textContent, "0");
});

test("hostile names and addresses are drawn as text, never as markup", () => {
  const huge = "x".repeat(1 << 20);
  const list = [
    { id: 3, name: '<img src=x onerror="window.bad=1">{0}', kind: "site", installed: false, icon: '"><b>', path: "", url: "javascript:alert(1)", web: true },
    { id: 4, name: huge, kind: "prog", installed: true, icon: "", path: "<script>x</script>", url: "", web: false },
    { id: "5", name: 5, kind: 9 },  // ill-typed: left out
  ];
  const p = loadPanel(snapshot({ list, catalog: [{ key: "<i>", name: "<u>u</u>" }] }));
  assert.equal(rows(p).length, 2);
  assert.equal(rowOf(p, 3).querySelector(".nm").textContent, '<img src=x onerror="window.bad=1">{0}');
  assert.equal(rowOf(p, 3).querySelector(".gico img").getAttribute("src"), "/ico/%22%3E%3Cb%3E");
  assert.equal(rowOf(p, 4).querySelector(".nm").textContent.length, huge.length);
  assert.equal(p.document.querySelectorAll("#pbody script, #pbody b, #pbody u, #pbody i").length, 0);
  assert.equal(p.window.bad, undefined);
  assert.deepEqual(p.errors, []);
});

test("in English the page's texts are translated and the names kept", async () => {
  const p = loadPanel(snapshot(), { i18n: englishScript() });
  await settle();
  const text = p.text();
  for (const fr of ["Tes raccourcis", "Jeu ou programme", "Appli installée", "Plateformes", "Ajouter un site", "Choisir un jeu ou un programme…", "Un programme, une AppImage"])
    assert.ok(!text.includes(fr), fr);
  for (const en of ["Your shortcuts", "Game or program", "Platforms", "Choose a game or a program…", "A program, an AppImage"])
    assert.ok(text.includes(en), en);
  assert.equal(rowOf(p, 8).querySelector(".nm").textContent, "Vieux jeu");
  assert.deepEqual(p.errors, []);
});

test("every text of the page is a key of the localisation pack", () => {
  const keys = new Set(JSON.parse(read("i18n/pack.json")).keys);
  const source = read("shell/panel/gaming.js");
  const quoted = [...source.matchAll(/"([A-ZÀ-Ý][^"]*[a-zé.…])"/g)].map((m) => m[1]).filter((t) => /[a-zé] /.test(t) || /^[A-Z][a-zé]+$/.test(t));
  assert.ok(quoted.length > 15);
  for (const t of quoted) assert.ok(keys.has(t), t);
});
