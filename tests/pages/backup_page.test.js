// The panel's "Sauvegarde" page: the restore points drawn from the
// snapshot's `backup`, the two-step restore and delete, the local vault
// switch, and the backup commands its controls send.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const { loadPanel, englishScript, settle } = require("./harness");

const LIST = [
  { name: "vesk-manuelle-20240102-030405.veskbak", kind: "manuelle", created: 1704164645, size: 2048, vault: true, exts: 2, version: "3.0.0" },
  { name: "vesk-auto-20240101-000000.veskbak", kind: "auto", created: 1704067200, size: 1572864, vault: false, exts: 0, version: "3.0.0" },
  { name: "vesk-avant-20231231-000000.veskbak", kind: "avant", created: 1703980800, size: 812, vault: true, exts: 0, version: "3.0.0" },
  { name: "vesk-importee-20231230-000000.veskbak", kind: "manuelle", created: 1703894400, size: 10, vault: false, exts: 1, version: "3.0.0" },
];
function snapshot(over = {}) {
  return Object.assign({
    theme: "noir", vars: {}, version: "3.0.0", page: { seq: 1, name: "backup" },
    backup: { busy: false, auto: true, list: LIST, dir: "/d/sauvegardes" },
  }, over);
}
const rowOf = (p, name) => p.q(`.bkrow[data-name="${name}"]`);
const sub = (p, i) => rowOf(p, LIST[i].name).querySelector(".sub").textContent;
const acts = (p, i) => [...rowOf(p, LIST[i].name).querySelectorAll(".acts [data-act]")].map((b) => b.dataset.act);

test("each restore point shows its kind, size, vault and extensions", () => {
  const p = loadPanel(snapshot());
  assert.equal(p.$("ptitle").textContent, "Sauvegarde");
  assert.equal(p.document.querySelector('.pn[data-page="backup"] .ct').textContent, "4");
  assert.equal(sub(p, 0), "Manuelle · 2 Ko · avec le coffre · 2 extension(s)");
  assert.equal(sub(p, 1), "Automatique · 1,5 Mo");
  assert.equal(sub(p, 2), "Avant restauration · 812 o · avec le coffre");
  assert.equal(sub(p, 3), "Importée · 10 o · 1 extension(s)");
  assert.match(rowOf(p, LIST[0].name).querySelector(".nm").textContent, /2024/);
  assert.deepEqual(acts(p, 0), ["bkaskrestore", "bkexport", "askdel"]);
  p.state(snapshot({ backup: { busy: true, auto: false, list: [] } }));
  assert.equal(p.q('[data-act="bkcreate"]').disabled, true);
  assert.equal(p.q('[data-act="bkcreate"]').textContent, "Sauvegarde en cours…");
  assert.equal(p.q(".empty").textContent, "Aucune sauvegarde pour l'instant.");
  assert.equal(p.q('[data-act="bkauto"]').getAttribute("aria-checked"), "false");
});

test("restore and delete ask first; the vault choice only for an archive holding it", () => {
  const p = loadPanel(snapshot());
  rowOf(p, LIST[1].name).querySelector('[data-act="bkaskrestore"]').click();
  assert.deepEqual(acts(p, 1), ["bkrestore", "cancel"]);
  assert.deepEqual(p.sent, []);
  rowOf(p, LIST[0].name).querySelector('[data-act="bkaskrestore"]').click();
  assert.deepEqual(acts(p, 1), ["bkaskrestore", "bkexport", "askdel"], "one choice open at a time");
  assert.deepEqual(acts(p, 0), ["bkrestore", "bkrestorevault", "cancel"]);
  rowOf(p, LIST[0].name).querySelector('[data-act="bkrestorevault"]').click();
  assert.deepEqual(p.sent, [{ cmd: "backup.restore", name: LIST[0].name, vault: true }]);
  p.sent.length = 0;
  rowOf(p, LIST[2].name).querySelector('[data-act="bkaskrestore"]').click();
  rowOf(p, LIST[2].name).querySelector('[data-act="bkrestore"]').click();
  assert.deepEqual(p.sent, [{ cmd: "backup.restore", name: LIST[2].name, vault: false }]);
  p.sent.length = 0;
  rowOf(p, LIST[3].name).querySelector('[data-act="askdel"]').click();
  assert.deepEqual(p.sent, []);
  rowOf(p, LIST[3].name).querySelector('[data-act="del"]').click();
  assert.deepEqual(p.sent, [{ cmd: "backup.delete", name: LIST[3].name }]);
});

test("the controls send the backup commands; the vault switch stays in the page", () => {
  const p = loadPanel(snapshot());
  const cases = [
    [() => p.q('[data-act="bkcreate"]').click(), [{ cmd: "backup.create", vault: true }]],
    [() => { p.q('[data-act="bkvault"]').click(); p.q('[data-act="bkcreate"]').click(); }, [{ cmd: "backup.create", vault: false }]],
    [() => p.q('[data-act="bkimport"]').click(), [{ cmd: "backup.import" }]],
    [() => p.q('[data-act="bkfolder"]').click(), [{ cmd: "backup.folder" }]],
    [() => p.q('[data-act="bkauto"]').click(), [{ cmd: "backup.auto", on: false }]],
    [() => rowOf(p, LIST[1].name).querySelector('[data-act="bkexport"]').click(), [{ cmd: "backup.export", name: LIST[1].name }]],
  ];
  for (const [act, want] of cases) {
    p.sent.length = 0;
    act();
    assert.deepEqual(p.sent, want);
  }
});

test("another account's vault is said in its row and never offered to restore", () => {
  const other = "Ce coffre est lié à un autre PC ou un autre compte.";
  const list = [Object.assign({}, LIST[0], { foreign: true }), LIST[2]];
  const p = loadPanel(snapshot({ backup: { busy: false, auto: true, list, foreign_text: other } }));
  assert.equal(sub(p, 0), "Manuelle · 2 Ko · " + other + " · 2 extension(s)");
  assert.equal(sub(p, 2), "Avant restauration · 812 o · avec le coffre");
  rowOf(p, LIST[0].name).querySelector('[data-act="bkaskrestore"]').click();
  assert.deepEqual(acts(p, 0), ["bkrestore", "cancel"]);
  rowOf(p, LIST[2].name).querySelector('[data-act="bkaskrestore"]').click();
  assert.deepEqual(acts(p, 2), ["bkrestore", "bkrestorevault", "cancel"]);
});

test("the page reads in English with the pack", async () => {
  const p = loadPanel(snapshot(), { i18n: englishScript() });
  await settle();
  const text = p.text();
  for (const fr of ["Points de restauration", "Créer une sauvegarde", "Avant restauration", "avec le coffre", "Ouvrir le dossier"])
    assert.ok(!text.includes(fr), fr);
  assert.deepEqual(p.errors, []);
});
