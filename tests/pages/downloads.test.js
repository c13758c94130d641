// The panel's "Téléchargements" page: the list drawn from the snapshot's
// `dl` with each state's line and actions, the folder settings, and the
// download commands its controls send.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const { loadPanel, englishScript, settle } = require("./harness");

const LIST = [
  { id: 6, name: "setup.exe", size: 1572864, total: 10485760, state: 0, reason: "", checking: false, retry: false },
  { id: 5, name: "flux.bin", size: 2048, total: 0, state: 0, reason: "", checking: false, retry: false },
  { id: 4, name: "neuf.zip", size: 0, total: 0, state: 0, reason: "", checking: false, retry: false },
  { id: 3, name: "fini.pdf", size: 812, total: 812, state: 1, reason: "", checking: false, retry: false },
  { id: 2, name: "raté.iso", size: 10, total: 99, state: 2, reason: "connexion perdue", checking: false, retry: true },
  { id: 1, name: "stop.zip", size: 0, total: 0, state: 3, reason: "", checking: false, retry: true },
];
function snapshot(over = {}) {
  return Object.assign({
    theme: "noir", vars: {}, version: "3.0.0", page: { seq: 1, name: "dl" },
    dl: LIST, dlcfg: { ask: false, dir: "/home/ana/Téléchargements", custom: false, smartscreen: false, check: false },
  }, over);
}
const rowOf = (p, id) => p.q(`.dlrow[data-id="${id}"]`);
const line = (p, id) => rowOf(p, id).querySelector(".sub").textContent;
const acts = (p, id) => [...rowOf(p, id).querySelectorAll(".acts [data-act]")].map((b) => b.dataset.act);

test("each download shows its state line, its bar while running and its actions", () => {
  const p = loadPanel(snapshot());
  assert.equal(p.$("ptitle").textContent, "Téléchargements");
  assert.equal(p.document.querySelector('.pn[data-page="dl"] .ct').textContent, "6");
  assert.equal(line(p, 6), "1,5 Mo sur 10 Mo · 15 %");
  assert.equal(line(p, 5), "2 Ko…");
  assert.equal(line(p, 4), "démarrage…");
  assert.equal(line(p, 3), "812 o");
  assert.equal(line(p, 2), "connexion perdue");
  assert.ok(rowOf(p, 2).querySelector(".dlerr"));
  assert.equal(line(p, 1), "annulé");
  assert.ok(rowOf(p, 6).querySelector(".dlbar"));
  assert.ok(rowOf(p, 5).querySelector(".dlbar.unknown"));
  assert.equal(rowOf(p, 3).querySelector(".dlbar"), null);
  assert.deepEqual(acts(p, 6), ["dlcancel"]);
  assert.deepEqual(acts(p, 3), ["dlopen", "dlshow", "dlremove"]);
  assert.deepEqual(acts(p, 2), ["dlretry", "dlremove"]);
  // The engine finishing a file is said as such, not as a Windows check.
  p.state(snapshot({ dl: [Object.assign({}, LIST[0], { checking: true })] }));
  assert.equal(line(p, 6), "le moteur termine le fichier…");
});

test("the controls send the download commands", () => {
  const p = loadPanel(snapshot({ dlcfg: { ask: true, dir: "/data/dl", custom: true, smartscreen: false, check: false } }));
  const cases = [
    [() => rowOf(p, 6).querySelector('[data-act="dlcancel"]').click(), { cmd: "dl.cancel", id: 6 }],
    [() => rowOf(p, 3).querySelector('[data-act="dlopen"]').click(), { cmd: "dl.open", id: 3 }],
    [() => rowOf(p, 3).querySelector('[data-act="dlshow"]').click(), { cmd: "dl.show", id: 3 }],
    [() => rowOf(p, 2).querySelector('[data-act="dlretry"]').click(), { cmd: "dl.retry", id: 2 }],
    [() => rowOf(p, 1).querySelector('[data-act="dlremove"]').click(), { cmd: "dl.remove", id: 1 }],
    [() => p.q('[data-act="dlclear"]').click(), { cmd: "dl.clear" }],
    [() => p.q('[data-act="dldiag"]').click(), { cmd: "dl.diag" }],
    [() => p.q('[data-act="dlask"]').click(), { cmd: "dl.ask", on: false }],
    [() => p.q('[data-act="dldir"]').click(), { cmd: "dl.dir" }],
    [() => p.q('[data-act="dldirreset"]').click(), { cmd: "dl.dirreset" }],
  ];
  for (const [act, want] of cases) {
    p.sent.length = 0;
    act();
    assert.deepEqual(p.sent, [want]);
  }
});

test("the reputation switch shows only where the engine has the check; no clear button without ended downloads", () => {
  const p = loadPanel(snapshot({ dl: [LIST[0]] }));
  assert.equal(p.q('[data-act="dlsmart"]'), null);
  assert.equal(p.q('[data-act="dlclear"]'), null);
  assert.equal(p.q('[data-act="dldirreset"]'), null);
  p.state(snapshot({ dl: [Object.assign({}, LIST[0], { checking: true })],
                     dlcfg: { ask: false, dir: "/d", custom: false, smartscreen: true, check: true } }));
  assert.ok(p.q('[data-act="dlsmart"]'));
  assert.match(p.text(), /Coupe SmartScreen ci-dessus/);
  p.sent.length = 0;
  p.q('[data-act="dlsmart"]').click();
  assert.deepEqual(p.sent, [{ cmd: "dl.smartscreen", on: false }]);
  assert.equal(p.q(".empty"), null);
  p.state(snapshot({ dl: [] }));
  assert.equal(p.q(".empty").textContent, "Aucun téléchargement pour l'instant.");
});

test("the page reads in English with the pack, names and sizes kept", async () => {
  const p = loadPanel(snapshot(), { i18n: englishScript() });
  await settle();
  const text = p.text();
  for (const fr of ["Cette session", "démarrage…", "annulé", "connexion perdue", "Copier les détails", "Où enregistrer"])
    assert.ok(!text.includes(fr), fr);
  assert.equal(rowOf(p, 2).querySelector(".nm").textContent, "raté.iso");
  assert.deepEqual(p.errors, []);
});
