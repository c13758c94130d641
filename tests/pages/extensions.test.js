// The panel's "Extensions" page: the installed list with its switches,
// pins and details, the site access of one extension, the suggestions, and
// the commands its controls send.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const { loadPanel } = require("./harness");

const A = "aaaabbbbccccddddeeeeffffgggghhhh", B = "bbbbccccddddeeeeffffgggghhhhiiii";
function snapshot(ext = {}) {
  return {
    theme: "noir", vars: {}, version: "3.0.0", page: { seq: 1, name: "ext" },
    ext: Object.assign({
      installed: [
        { id: A, name: "Alpha", version: "1.0", enabled: true, popup: true, options: true, live: true, pinned: true },
        { id: B, name: "Beta", version: "2.0", enabled: false, popup: false, options: false, live: false, pinned: false },
      ],
      popular: [{ id: "ddkjiahejlhfcafbddmgiahcphecmpfh", name: "uBlock Origin Lite", desc: "bloque pubs et pisteurs", installed: false }],
      query: "", found: null, searching: false, busy: false, msg: "", restart: false, open: null, detail: null,
      updating: false, ready: {}, local: [], pins: [A],
    }, ext),
  };
}
const row = (p, id) => p.q(`.row[data-id="${id}"]`);

test("the list shows each extension with its switch and actions; the counter counts the enabled ones", () => {
  const p = loadPanel(snapshot({ ready: { [A]: "1.1" } }));
  assert.equal(p.$("ptitle").textContent, "Extensions");
  assert.equal(p.document.querySelector('.pn[data-page="ext"] .ct').textContent, "1");
  assert.equal(row(p, A).querySelector(".tgl").getAttribute("aria-checked"), "true");
  assert.equal(row(p, B).querySelector(".tgl").getAttribute("aria-checked"), "false");
  assert.match(row(p, A).querySelector(".sub").textContent, /mise à jour prête/);
  const acts = (id) => [...row(p, id).querySelectorAll(".acts [data-act]")].map((b) => b.dataset.act);
  assert.deepEqual(acts(A), ["extdetails", "extpin", "extopen", "extoptions", "askdel"]);
  assert.deepEqual(acts(B), ["extdetails", "extpin", "askdel"]);
  assert.equal(row(p, A).querySelector('[data-act="extpin"]').title, "Désépingler de la barre");
});

test("the controls send the extension commands; deleting asks first", () => {
  const p = loadPanel(snapshot());
  const cases = [
    [() => row(p, A).querySelector('[data-act="exttoggle"]').click(), { cmd: "ext.toggle", id: A }],
    [() => row(p, A).querySelector('[data-act="extpin"]').click(), { cmd: "ext.pin", id: A }],
    [() => row(p, A).querySelector('[data-act="extopen"]').click(), { cmd: "ext.open", id: A }],
    [() => row(p, A).querySelector('[data-act="extoptions"]').click(), { cmd: "ext.options", id: A }],
    [() => row(p, A).querySelector('[data-act="extdetails"]').click(), { cmd: "ext.details", id: A }],
    [() => p.q('[data-act="extunpacked"]').click(), { cmd: "ext.unpacked" }],
    [() => p.q('[data-act="extupdateall"]').click(), { cmd: "ext.update" }],
    [() => p.q('[data-act="extinstall"]').click(), { cmd: "ext.add", input: "ddkjiahejlhfcafbddmgiahcphecmpfh" }],
  ];
  for (const [act, want] of cases) {
    p.sent.length = 0;
    act();
    assert.deepEqual(p.sent, [want]);
  }
  p.sent.length = 0;
  row(p, B).querySelector('[data-act="askdel"]').click();
  assert.deepEqual(p.sent, []);
  p.q('[data-act="del"]').click();
  assert.deepEqual(p.sent, [{ cmd: "ext.del", id: B }]);
  // An empty search sends nothing.
  p.sent.length = 0;
  p.q('[data-act="extsearch"]').click();
  assert.deepEqual(p.sent, []);
});

test("the details say what the extension may do and where, with its own site list", () => {
  const detail = { desc: "Marque les pages", perms: ["storage", "tabs", "mystery"], allSites: true, sites: [],
                   size: 1536, changed: true, local: false, mv: 3, custom: ["example.com"] };
  const p = loadPanel(snapshot({ open: A, detail: detail }));
  const chips = [...p.document.querySelectorAll(".extdetail .chip.static")].map((c) => c.textContent);
  assert.deepEqual(chips, ["Garder ses propres données", "Voir tes onglets", "mystery", "Lire et modifier tous les sites"]);
  const choice = [...p.document.querySelectorAll('.extdetail [data-act="extsites"]')];
  assert.deepEqual(choice.map((c) => [c.textContent, c.classList.contains("on")]),
    [["Tous les sites", false], ["Seulement certains sites", true]]);
  p.sent.length = 0;
  choice[0].click();
  assert.deepEqual(p.sent, [{ cmd: "ext.sites", id: A, all: true }]);
  p.sent.length = 0;
  p.q('[data-act="extsitedel"]').click();
  assert.deepEqual(p.sent, [{ cmd: "ext.sitedel", id: A, site: "example.com" }]);
  p.sent.length = 0;
  p.q('[data-k="extsite"]').value = "  wikipedia.org ";
  p.q('button[data-act="extsiteadd"]').click();
  assert.deepEqual(p.sent, [{ cmd: "ext.siteadd", id: A, site: "wikipedia.org" }]);
  // A site list emptied says the extension touches no page.
  const q = loadPanel(snapshot({ open: A, detail: Object.assign({}, detail, { custom: [] }) }));
  assert.match(q.q(".extsites").textContent, /Aucun site : l'extension ne touche à aucune page\./);
  // No permission and no site: nothing special.
  const r = loadPanel(snapshot({ open: A, detail: Object.assign({}, detail, { perms: [], allSites: false, custom: null }) }));
  assert.match(r.q(".extdetail").textContent, /Rien de spécial\./);
  assert.equal(r.q(".extsites"), null);
  assert.equal(r.q(".extrules"), null);
});

test("the details list the blocking rules the engine could not take, 20 at most", () => {
  const rules = Array.from({ length: 23 }, (_, i) => "base #" + (i + 1) + ": the engine does not read alternatives ('|') in a regexFilter");
  const p = loadPanel(snapshot({ open: A, detail: { perms: [], allSites: false, rules: rules.concat([7]) } }));
  const box = p.q(".extdetail .extrules");
  assert.equal(box.querySelector("h3").textContent, "Règles de blocage non appliquées");
  const lines = [...box.querySelectorAll(".sub")].map((n) => n.textContent);
  assert.deepEqual(lines, rules.slice(0, 20).concat(["+ 3"]));
});
