// The shell page in panel mode: the "Coffre" page in its three views (no
// vault, locked, open), drawn from the snapshot's `vault` and speaking only
// vault commands.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const { read, loadPanel, englishScript, settle, key } = require("./harness");

// Entry ids are microseconds since 1970: past 2^50, still exact in a double.
const ID_A = 1754000000123456, ID_B = 1754000000123457, ID_C = 9007199254740991;
const ENTRIES = [
  { id: ID_A, site: "wikipedia.org", user: "ana" },
  { id: ID_B, site: "exemple.fr", user: "" },
  { id: ID_C, site: "banque.fr", user: "ana.moreau@mail.fr" },
];

function vaultState(o = {}) {
  return Object.assign({
    exists: true, unlocked: false, error: null, entries: [], pendingSave: false, import: null,
    never: [], bound: false, lockMin: 10, lockHidden: false, wait: 0,
  }, o);
}
function snapshot(vault = {}, o = {}) {
  return Object.assign({
    theme: "noir", vars: {}, version: "3.0.0", dataDir: "/home/ana/.local/share/vesk",
    page: { seq: 1, name: "coffre" }, lang: "", langs: [], engine: "ddg", engines: [],
    themes: [], custom: { bg: "#101014", accent: "#8fb0ff", text: "" },
    bg: { image: false, blur: 0, dim: 0, video: false }, logo: { custom: false, size: 84, v: 0 },
    myThemes: [], myTheme: 0, myDirty: false, site: "", vault: vaultState(vault),
  }, o);
}
const open = (o = {}, extra) => snapshot(Object.assign({ unlocked: true, entries: ENTRIES }, o), extra);

function panel(snap, opts) {
  const p = loadPanel(snap, opts);
  p.type = (input, text) => {
    input.focus();
    input.value = text;
    input.dispatchEvent(new p.window.Event("input", { bubbles: true }));
  };
  p.errors_ = () => p.qa(".verr").map((e) => e.textContent);
  return p;
}

test("no vault yet: focus in the first field, checks before sending, Enter walks then creates", () => {
  const p = panel(snapshot({ exists: false }));
  assert.equal(p.$("ptitle").textContent, "Coffre à mots de passe");
  const first = p.field("vnew1");
  assert.equal(p.active(), first, "the keyboard is in the first password field");
  assert.equal(first.type, "password");
  assert.deepEqual(p.qa('[data-act="vcreate"]').map((b) => b.textContent), ["Créer le coffre"]);

  // Enter in the first field with the second still empty moves on, sends nothing.
  p.type(first, "cheval-batterie");
  p.enter(first);
  assert.equal(p.active(), p.field("vnew2"));
  assert.deepEqual(p.sent, []);

  // Lengths count characters, not UTF-16 units: four emoji are eight units.
  const cases = [
    ["court", "court", "8 caractères minimum."],
    ["😀😀😀😀", "😀😀😀😀", "8 caractères minimum."],
    ["ééééééé", "ééééééé", "8 caractères minimum."],
    ["cheval-batterie", "cheval-baterie", "Les deux mots de passe ne sont pas pareils."],
    ["cheval-batterie", "", "Les deux mots de passe ne sont pas pareils."],
  ];
  for (const [a, b, msg] of cases) {
    p.type(p.field("vnew1"), a);
    p.type(p.field("vnew2"), b);
    p.act("vcreate");
    assert.deepEqual(p.sent, [], a + " / " + b);
    assert.deepEqual(p.errors_(), [msg], a + " / " + b);
  }
  // A snapshot keeps the message of the check and what was typed.
  p.state(snapshot({ exists: false }));
  assert.deepEqual(p.errors_(), ["Les deux mots de passe ne sont pas pareils."]);
  assert.equal(p.field("vnew1").value, "cheval-batterie");

  const again = p.field("vnew2");
  p.type(again, "cheval-batterie");
  p.enter(again);
  p.type(p.field("vnew1"), "😀😀😀😀😀😀😀😀");
  p.type(p.field("vnew2"), "😀😀😀😀😀😀😀😀");
  p.act("vcreate");
  assert.deepEqual(p.sent, [{ cmd: "vault.create", pass: "cheval-batterie" }, { cmd: "vault.create", pass: "😀😀😀😀😀😀😀😀" }]);
  assert.deepEqual(p.errors_(), [], "sending withdraws the local message");

  // The core's refusal comes back as the vault error.
  p.state(snapshot({ exists: false, error: "Un coffre existe déjà." }));
  assert.deepEqual(p.errors_(), ["Un coffre existe déjà."]);
  assert.deepEqual(p.errors, []);
});

test("locked: a page request puts the keyboard in the master password, Enter unlocks", () => {
  const p = panel(snapshot({}, { page: { seq: 1, name: "menu" } }));
  assert.equal(p.field("vunlock"), null);
  p.state(snapshot({}, { page: { seq: 2, name: "coffre" } }));
  const field = p.field("vunlock");
  assert.equal(p.active(), field);
  assert.equal(field.type, "password");
  assert.match(p.text(), /Coffre verrouillé/);
  assert.ok(!p.text().includes("Ce coffre est lié à ce PC."), "no binding note for an unbound vault");

  p.type(field, "mon mot de passe maître");
  p.state(snapshot({}, { page: { seq: 2, name: "coffre" } }));
  assert.equal(p.field("vunlock").value, "mon mot de passe maître", "a snapshot keeps the typed text");
  assert.equal(p.active(), p.field("vunlock"));
  p.enter(p.field("vunlock"));
  assert.deepEqual(p.sent, [{ cmd: "vault.unlock", pass: "mon mot de passe maître" }]);

  // A wrong password: the message under the field, the focus still there,
  // and the field empty for the next try.
  p.state(snapshot({ error: "Mauvais mot de passe.", bound: true }, { page: { seq: 2, name: "coffre" } }));
  assert.deepEqual(p.errors_(), ["Mauvais mot de passe."]);
  assert.equal(p.field("vunlock").value, "");
  assert.equal(p.active(), p.field("vunlock"));
  assert.ok(p.q(".vform .verr"), "inside the unlock form");
  assert.match(p.text(), /Ce coffre est lié à ce PC\./);

  // Coming from another page by the navigation also focuses the field.
  p.document.querySelector('.pn[data-page="menu"]').click();
  p.document.querySelector('.pn[data-page="coffre"]').click();
  assert.equal(p.active(), p.field("vunlock"));
  // The vault button on a page already shown: a new request, the focus again.
  p.field("vunlock").blur();
  p.state(snapshot({}, { page: { seq: 3, name: "coffre" } }));
  assert.equal(p.active(), p.field("vunlock"));
  assert.deepEqual(p.errors, []);
});

test("lock-out: Ouvrir waits for the seconds left, then works without a new snapshot", () => {
  const p = panel(snapshot({ wait: 5, error: "Mauvais mot de passe." }));
  const ouvrir = () => p.q('[data-act="vunlock"]');
  assert.equal(ouvrir().disabled, true);
  p.type(p.field("vunlock"), "encore essayé");
  p.enter(p.field("vunlock"));
  ouvrir().click();
  assert.deepEqual(p.sent, [], "nothing is sent while locked out");
  p.clock.tick(4999);
  assert.equal(ouvrir().disabled, true);
  p.clock.tick(1);
  assert.equal(ouvrir().disabled, false);
  assert.equal(p.field("vunlock").value, "encore essayé");
  p.enter(p.field("vunlock"));
  assert.deepEqual(p.sent, [{ cmd: "vault.unlock", pass: "encore essayé" }]);
  // A later snapshot starts its own count.
  p.state(snapshot({ wait: 10, error: "Trop d'essais. Réessaie dans 10 s." }));
  assert.equal(ouvrir().disabled, true);
  p.clock.tick(10000);
  assert.equal(ouvrir().disabled, false);
});

test("open vault: current site first then by name, count in the search, filter kept across snapshots", () => {
  const p = panel(open({}, { site: "exemple.fr" }));
  assert.equal(p.active(), p.document.body, "nothing to type first in an open vault");
  const sites = () => p.qa(".vrow").filter((r) => !r.hidden).map((r) => r.querySelector(".vsite").textContent);
  assert.deepEqual(sites(), ["exemple.fr", "banque.fr", "wikipedia.org"]);
  assert.ok(p.q(".vrow").classList.contains("here"));
  // Names the user saved are never translated; the missing user name is.
  for (const r of p.qa(".vrow")) {
    assert.equal(r.querySelector(".vsite").getAttribute("translate"), "no");
    assert.equal(r.querySelector(".vav").getAttribute("translate"), "no");
  }
  assert.equal(p.q('.vrow[data-id="' + ID_B + '"] .vuser').textContent, "(sans identifiant)");
  assert.equal(p.q('.vrow[data-id="' + ID_B + '"] .vuser').getAttribute("translate"), null);
  assert.equal(p.q('.vrow[data-id="' + ID_C + '"] .vuser').getAttribute("translate"), "no");

  const search = p.field("vfilter");
  assert.equal(search.placeholder, "rechercher (3)");
  p.type(search, "ANA");
  assert.deepEqual(sites(), ["banque.fr", "wikipedia.org"], "user names match too, any case");
  p.state(open({}, { site: "exemple.fr" }));
  assert.equal(p.field("vfilter").value, "ANA");
  assert.equal(p.active(), p.field("vfilter"));
  assert.deepEqual(sites(), ["banque.fr", "wikipedia.org"], "the filter holds after a redraw");
  p.type(p.field("vfilter"), "zzz");
  assert.deepEqual(sites(), []);
  assert.equal(p.q(".vnone").hidden, false);
  assert.equal(p.q(".vnone").textContent, "Rien ne correspond.");
  p.type(p.field("vfilter"), "");
  assert.equal(sites().length, 3);
  assert.equal(p.q(".vnone").hidden, true);

  // Without a current site, by name only; an empty vault says how to fill it.
  p.state(open());
  assert.deepEqual(sites(), ["banque.fr", "exemple.fr", "wikipedia.org"]);
  p.state(open({ entries: [] }));
  assert.equal(p.field("vfilter").placeholder, "rechercher (0)");
  assert.match(p.text(), /Coffre vide\. Connecte-toi sur un site/);
  p.act("vlock");
  assert.deepEqual(p.sent, [{ cmd: "vault.lock" }]);
  assert.deepEqual(p.errors, []);
});

test("copy, copy user, reveal and two-step delete send the ids exactly as received", () => {
  const p = panel(open());
  const row = (id) => p.q(`.vrow[data-id="${id}"]`);
  for (const id of [ID_A, ID_C]) {
    row(id).querySelector('[data-act="vcopy"]').click();
    row(id).querySelector('[data-act="vcopyuser"]').click();
    row(id).querySelector('[data-act="vreveal"]').click();
  }
  assert.equal(row(ID_B).querySelector('[data-act="vcopyuser"]'), null, "nothing to copy without a user name");
  assert.deepEqual(p.sent, [
    { cmd: "vault.copy", id: ID_A, vesk: "pass" }, { cmd: "vault.copy", id: ID_A, vesk: "user" }, { cmd: "vault.reveal", id: ID_A },
    { cmd: "vault.copy", id: ID_C, vesk: "pass" }, { cmd: "vault.copy", id: ID_C, vesk: "user" }, { cmd: "vault.reveal", id: ID_C },
  ]);
  p.sent.length = 0;

  // A cross, then "Sûr ?"; a snapshot keeps the question, another action withdraws it.
  row(ID_C).querySelector('[data-act="askdel"]').click();
  assert.deepEqual(p.sent, []);
  assert.equal(row(ID_C).querySelector('[data-act="del"]').textContent, "Sûr ?");
  assert.equal(row(ID_A).querySelector('[data-act="del"]'), null);
  p.state(open());
  assert.ok(row(ID_C).querySelector('[data-act="del"]'));
  row(ID_A).querySelector('[data-act="vcopy"]').click();
  assert.equal(p.q('[data-act="del"]'), null);
  p.sent.length = 0;
  row(ID_C).querySelector('[data-act="askdel"]').click();
  row(ID_C).querySelector('[data-act="del"]').click();
  assert.deepEqual(p.sent, [{ cmd: "vault.del", id: ID_C }]);
  assert.equal(p.q('[data-act="del"]'), null);
});

test("veskReveal shows a password under its entry for 15 s; a lock takes it away at once", () => {
  const p = panel(open());
  const shown = () => p.qa(".vpass").map((x) => [x.closest(".vrow").dataset.id, x.textContent]);
  p.window.veskReveal(ID_C, "Tr0ub4dor&3");
  assert.deepEqual(shown(), [[String(ID_C), "Tr0ub4dor&3"]]);
  assert.equal(p.q(".vpass").getAttribute("translate"), "no");
  assert.ok(p.q(`.vrow[data-id="${ID_C}"] [data-act="vreveal"]`).classList.contains("on"));
  p.clock.tick(10000);
  p.window.veskReveal(ID_A, "correct horse");
  p.state(open());
  assert.equal(shown().length, 2, "a snapshot keeps what is shown");
  p.clock.tick(4999);
  assert.equal(shown().length, 2);
  p.clock.tick(1);
  assert.deepEqual(shown(), [[String(ID_A), "correct horse"]], "15 s after its own reveal");
  // Asked again: the 15 s start over.
  p.window.veskReveal(ID_A, "correct horse");
  p.clock.tick(14000);
  assert.equal(shown().length, 1);
  p.clock.tick(1000);
  assert.deepEqual(shown(), []);

  // A second click on the eye hides it before its time, without a command.
  p.window.veskReveal(ID_A, "correct horse");
  p.sent.length = 0;
  p.q(`.vrow[data-id="${ID_A}"] [data-act="vreveal"]`).click();
  assert.deepEqual(shown(), []);
  assert.deepEqual(p.sent, []);

  // Locking, or the entry going, drops the password before the 15 s.
  p.window.veskReveal(ID_A, "correct horse");
  p.window.veskReveal(ID_C, "Tr0ub4dor&3");
  p.state(open({ entries: ENTRIES.filter((e) => e.id !== ID_C) }));
  assert.deepEqual(shown(), [[String(ID_A), "correct horse"]]);
  p.state(snapshot({}));
  p.state(open());
  assert.deepEqual(shown(), [], "not back after unlocking again");
  // Nothing is shown for a locked vault.
  p.state(snapshot({}));
  p.window.veskReveal(ID_A, "correct horse");
  p.state(open());
  assert.deepEqual(shown(), []);
  assert.deepEqual(p.errors, []);
});

test("add form: vault.add with what was typed; kept on a refusal, emptied once saved", () => {
  const p = panel(open({}, { site: "wikipedia.org" }));
  p.type(p.field("vadd-site"), "https://fr.wikipedia.org/wiki/Coffre");
  p.type(p.field("vadd-user"), "  ana ");
  p.type(p.field("vadd-pass"), " espace compris ");
  p.act("vadd");
  assert.deepEqual(p.sent, [{ cmd: "vault.add", site: "https://fr.wikipedia.org/wiki/Coffre", user: "  ana ", pass: " espace compris " }]);

  // Refused: the fields stay, the message sits under the add form.
  p.state(open({ error: "Site pas valide (ex : wikipedia.org)." }, { site: "wikipedia.org" }));
  assert.deepEqual(p.errors_(), ["Site pas valide (ex : wikipedia.org)."]);
  assert.ok(p.q(".vadd + .verr"), "right under the form");
  assert.equal(p.field("vadd-site").value, "https://fr.wikipedia.org/wiki/Coffre");
  assert.equal(p.field("vadd-pass").value, " espace compris ");

  // Enter in a field sends too; the next snapshot without an error empties the form.
  p.sent.length = 0;
  p.enter(p.field("vadd-pass"));
  assert.equal(p.sent.length, 1);
  assert.equal(p.sent[0].cmd, "vault.add");
  p.state(open({}, { site: "wikipedia.org" }));
  assert.deepEqual(["vadd-site", "vadd-user", "vadd-pass"].map((k) => p.field(k).value), ["", "", ""]);
  assert.equal(p.active(), p.field("vadd-site"), "ready for the next one");
  assert.deepEqual(p.errors_(), []);
  // Later snapshots do not touch what is typed next.
  p.type(p.field("vadd-site"), "banque.fr");
  p.state(open({}, { site: "wikipedia.org" }));
  assert.equal(p.field("vadd-site").value, "banque.fr");
});

test("Générer: 20 characters, each a 32-bit draw modulo the alphabet's length, shown in clear", () => {
  const p = panel(open());
  const ALPHABET = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789-_!?@#%+=";
  // The alphabet as the product spells it: 66 characters, no l, I, O, 0 or 1.
  assert.equal(ALPHABET.length, 66);
  // Random words that land at both ends of the alphabet and wrap around it.
  const words = [0, 65, 66, 131, 4294967295, 24, 25, 132, 56, 57, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10];
  const real = p.window.crypto.getRandomValues.bind(p.window.crypto);
  let calls = 0;
  p.window.crypto.getRandomValues = (a) => {
    calls++;
    assert.ok(a instanceof p.window.Uint32Array && a.length === 20, "20 words of 32 bits");
    a.set(words);
    return a;
  };
  p.act("vgen");
  const pass = p.field("vadd-pass");
  assert.equal(calls, 1);
  assert.equal(pass.value, words.map((w) => ALPHABET[w % 66]).join(""));
  assert.equal(pass.value.slice(0, 5), "a=a=" + ALPHABET[4294967295 % 66]);
  assert.equal(pass.type, "text", "a generated password is shown");
  p.window.crypto.getRandomValues = real;

  // The real source: always 20 characters of the alphabet, never l I O 0 1.
  for (let i = 0; i < 30; i++) {
    p.act("vgen");
    const v = p.field("vadd-pass").value;
    assert.equal(v.length, 20);
    assert.ok([...v].every((c) => ALPHABET.includes(c)), v);
  }
  p.type(p.field("vadd-site"), "jeux.fr");
  p.act("vadd");
  p.state(open({ entries: ENTRIES.concat([{ id: ID_B + 1, site: "jeux.fr", user: "" }]) }));
  assert.equal(p.field("vadd-pass").value, "");
  assert.equal(p.field("vadd-pass").type, "password", "hidden again for the next entry");
});

test("strength meter: score, label and width as typed", () => {
  const p = panel(snapshot({ exists: false }));
  const meter = () => p.q(".meter");
  assert.equal(meter().hidden, true, "nothing to rate yet");
  const cases = [
    ["abc", 0], ["abcdefgh", 1], ["abcdefgH1", 2], ["abcdefghijkL1", 3], ["abcdefghijklmnoP1", 4],
    ["abcdefghijklmnopq", 3], ["ZZZZZZZZZZZZZZZZZZ", 0], ["Azerty-2024-Long!", 0], ["QWERTY12345678!a", 0],
    ["1234abcdEFGH!!!!", 0], ["MotDePasse!2024xyz", 0], ["000-Hirondelle-42", 0], ["Password#1234567", 0],
    ["x1234Abcdefghijkl", 4],
  ];
  const labels = ["Très faible", "Faible", "Moyen", "Fort", "Très fort"];
  for (const [pw, score] of cases) {
    p.type(p.field("vnew1"), pw);
    assert.equal(meter().hidden, false, pw);
    assert.equal(meter().querySelector(".ml").textContent, labels[score], pw);
    assert.equal(meter().querySelector(".mbar i").style.width, (score + 1) * 20 + "%", pw);
  }
  // Drawn again from a snapshot, the meter rates the kept text.
  p.state(snapshot({ exists: false }));
  assert.equal(meter().querySelector(".ml").textContent, "Très fort");
});

test("security: lock delay, lock when minimised, master password change and binding", () => {
  const p = panel(open({ lockMin: 30 }));
  const sec = () => p.qa(".card").find((c) => c.querySelector("h2") && c.querySelector("h2").textContent === "Sécurité");
  const chips = p.qa('[data-act="vlockmin"]');
  assert.deepEqual(chips.map((c) => [c.textContent, c.classList.contains("on")]),
    [["1 min", false], ["5 min", false], ["10 min", false], ["30 min", true], ["1 h", false]]);
  p.act("vlockmin", 60);
  p.act("vlockmin", 1);
  const sw = p.q('[data-act="vlockhidden"]');
  assert.equal(sw.getAttribute("aria-checked"), "false");
  sw.click();
  p.state(open({ lockMin: 30, lockHidden: true }));
  assert.equal(p.q('[data-act="vlockhidden"]').getAttribute("aria-checked"), "true");
  p.act("vlockhidden");
  assert.deepEqual(p.sent.splice(0), [
    { cmd: "vault.lockmin", min: 60 }, { cmd: "vault.lockmin", min: 1 },
    { cmd: "vault.lockhidden", on: true }, { cmd: "vault.lockhidden", on: false },
  ]);

  // Change: the checks of a new master password, shown in this section.
  const fill = (old, a, b) => { p.type(p.field("vold"), old); p.type(p.field("vchg1"), a); p.type(p.field("vchg2"), b); };
  fill("ancien-mdp", "court", "court");
  p.act("vchange");
  fill("ancien-mdp", "nouveau-mdp-long", "nouveau-mdp-lonG");
  p.enter(p.field("vchg2"));
  assert.deepEqual(p.sent, []);
  assert.deepEqual(Array.from(sec().querySelectorAll(".verr")).map((e) => e.textContent), ["Les deux mots de passe ne sont pas pareils."]);
  fill("ancien-mdp", "nouveau-mdp-long", "nouveau-mdp-long");
  p.act("vchange");
  assert.deepEqual(p.sent.splice(0), [{ cmd: "vault.change", old: "ancien-mdp", pass: "nouveau-mdp-long" }]);
  assert.deepEqual(["vold", "vchg1", "vchg2"].map((k) => p.field(k).value), ["", "", ""], "emptied once sent");

  // The core's answer to a security action lands in the security section.
  p.state(open({ error: "Ancien mot de passe faux." }));
  assert.deepEqual(Array.from(sec().querySelectorAll(".verr")).map((e) => e.textContent), ["Ancien mot de passe faux."]);
  assert.deepEqual(p.errors_(), ["Ancien mot de passe faux."], "and nowhere else");

  // Binding: the master password confirms it; this system's keyring is named.
  assert.match(sec().textContent, /trousseau du système/);
  p.act("vbind");
  assert.deepEqual(p.sent, []);
  assert.deepEqual(Array.from(sec().querySelectorAll(".verr")).map((e) => e.textContent), ["Tape ton mot de passe maître pour confirmer."]);
  p.type(p.field("vbind"), "nouveau-mdp-long");
  p.act("vbind");
  assert.equal(p.field("vbind").value, "");
  p.state(open({ bound: true }));
  assert.match(sec().textContent, /trousseau de ta session/);
  assert.equal(p.q('[data-act="vbind"]').textContent, "Détacher de ce PC");
  p.type(p.field("vbind"), "nouveau-mdp-long");
  p.enter(p.field("vbind"));
  assert.deepEqual(p.sent.splice(0), [
    { cmd: "vault.bind", pass: "nouveau-mdp-long", on: true },
    { cmd: "vault.bind", pass: "nouveau-mdp-long", on: false },
  ]);
  assert.ok(!p.text().includes("Windows"), "no Windows account on this system");

  // The next action elsewhere takes the error line with it.
  p.state(open({ bound: true, error: "Coffre verrouillé." }));
  assert.equal(sec().querySelectorAll(".verr").length, 1);
  p.act("vadd");
  p.state(open({ bound: true, error: "Il faut au moins le site et le mot de passe." }));
  assert.equal(sec().querySelectorAll(".verr").length, 0);
  assert.ok(p.q(".vadd + .verr"));
  p.q('[data-act="askdel"]').click();
  p.q('[data-act="del"]').click();
  p.state(open({ bound: true, error: "Écriture du coffre impossible." }));
  assert.equal(p.q(".vtools + .verr").textContent, "Écriture du coffre impossible.", "a delete's failure at the top");
  assert.deepEqual(p.errors, []);
});

test("import: the button, the explanation, then the notice that offers to delete the file", () => {
  const p = panel(open({ import: null }));
  p.act("vimport");
  assert.deepEqual(p.sent, [{ cmd: "vault.import" }]);
  const help = p.q('[data-tr]');
  assert.match(help.textContent, /^Un export CSV de Chrome.*site ; identifiant ; mot de passe.*restent connectés\.$/);
  assert.equal(p.qa(".vnotice").length, 0);

  const file = "/home/ana/Téléchargements/Chrome Passwords.csv";
  p.state(open({ import: { msg: "2 mots de passe importés. Connexion gardée sur 2 sites.", file } }));
  const notice = p.q(".vnotice");
  assert.equal(p.$("pbody").firstElementChild.querySelector(".vnotice") || p.$("pbody").querySelector(".card"), notice, "the notice comes first");
  assert.match(notice.textContent, /2 mots de passe importés/);
  assert.match(notice.textContent, /« Chrome Passwords\.csv » contient tes mots de passe en clair/);
  p.sent.length = 0;
  p.act("vimportdel");
  p.act("vimportok");
  assert.deepEqual(p.sent, [{ cmd: "vault.importdel" }, { cmd: "vault.importok" }]);
});

test("logins in pages: the offer, the save that waits for the unlock, filling, the never-offer list", () => {
  // Open: the offer first, "Remplir" only on the current site's logins, the never list.
  const p = panel(open({ never: ["jeux.fr"] }, { site: "wikipedia.org", login: { site: "wikipedia.org", user: "ana", update: true } }));
  const first = p.$("pbody").querySelector(".card");
  assert.equal(first.querySelector("p").textContent, "Mettre à jour ana sur wikipedia.org ?");
  const fills = p.qa('[data-act="vfill"]');
  assert.equal(fills.length, ENTRIES.filter((e) => e.site === "wikipedia.org").length);
  const fillId = fills[0].dataset.v;
  for (const a of ["vofferyes", "voffernot", "voffernever"]) p.act(a);
  p.act("vfill", fillId);
  p.act("vneverdel", "jeux.fr");
  assert.deepEqual(p.sent, [
    { cmd: "login.save" }, { cmd: "login.dismiss" }, { cmd: "login.never" },
    { cmd: "vault.fill", id: Number(fillId) }, { cmd: "login.neverdel", site: "jeux.fr" },
  ]);
  assert.match(p.text(), /Jamais proposés/);

  // No offer, no never list: neither section.
  const quiet = panel(open({ never: [] }, { site: "wikipedia.org", login: null }));
  assert.ok(!quiet.text().includes("Jamais proposés") && !quiet.text().includes("Pas maintenant"));

  // Locked with a save waiting: the page says what happens after opening.
  const locked = panel(snapshot({ pendingSave: true }, { login: { site: "wikipedia.org", user: "", update: false } }));
  assert.match(locked.text(), /Ensuite le mot de passe pour wikipedia\.org sera enregistré\./);
});

// Every text the page writes (not the user's own names) as it stands.
function pageTexts(p) {
  const out = new Set();
  const walk = (el) => {
    if (el.getAttribute("translate") === "no") return;
    for (const a of ["title", "placeholder"]) if (el.getAttribute(a)) out.add(el.getAttribute(a));
    // A text translated whole: its key has {0}, {1}… for the child elements.
    const whole = el.hasAttribute("data-tr");
    let key = "", kids = 0;
    for (const n of el.childNodes) {
      if (n.nodeType === 3 && whole) key += n.data;
      else if (n.nodeType === 3 && n.data.trim()) out.add(n.data.trim());
      else if (n.nodeType === 1) {
        if (whole) key += "{" + kids++ + "}";
        walk(n);
      }
    }
    if (whole) out.add(key);
  };
  walk(p.$("pbody"));
  return out;
}

test("every text of the vault page is a key of the localisation pack", async () => {
  const p = panel(snapshot({ exists: false }));
  const texts = new Set();
  const take = () => pageTexts(p).forEach((t) => texts.add(t));
  const coreErrors = new Set(["Mauvais mot de passe.", "Ancien mot de passe faux."]);
  take();
  p.act("vcreate");  // the length check
  take();
  for (const pw of ["a", "abcdefgh", "abcdefgH1", "abcdefghijkL1", "abcdefghijklmnoP1"]) { p.type(p.field("vnew1"), pw); take(); }
  p.type(p.field("vnew2"), "abcdefghijklmnoP2");
  p.act("vcreate");  // the sameness check
  take();
  p.state(snapshot({ bound: true, error: "Mauvais mot de passe." }));
  take();
  p.state(open({ error: "Ancien mot de passe faux." }, { site: "wikipedia.org" }));
  p.window.veskReveal(ID_A, "secret");
  p.q('[data-act="askdel"]').click();
  take();
  p.act("vbind");  // the confirmation check
  take();
  p.state(open({ bound: true, entries: [] }));
  take();
  p.state(open({ import: { msg: "2 mots de passe importés. Connexion gardée sur 2 sites.", file: "/tmp/export.csv" } }));
  take();
  p.state(open({ never: ["jeux.fr"] }, { site: "wikipedia.org", login: { site: "wikipedia.org", user: "ana", update: false } }));
  take();
  p.state(open({}, { site: "wikipedia.org", login: { site: "wikipedia.org", user: "", update: true } }));
  take();
  p.state(snapshot({ pendingSave: true }, { login: { site: "wikipedia.org", user: "", update: false } }));
  take();
  for (const e of coreErrors) texts.delete(e);

  // A text is found when it is a key, or a whole match of one of the patterns.
  const table = JSON.parse(read("i18n/en.json"));
  const patterns = Object.keys(table.p).map((pt) => new RegExp("^(?:" + pt + ")$"));
  const missing = [...texts].filter((t) => !Object.hasOwn(table.k, t) && !patterns.some((r) => r.test(t)));
  assert.deepEqual(missing, []);
  assert.ok(texts.has("Ajoute la protection de ta session : une clé gardée dans le trousseau du système. Si quelqu'un copie le fichier du coffre, il ne pourra pas l'ouvrir ailleurs, même avec ton mot de passe. Évite-le si tu utilises vesk sur une clé USB."));
  assert.ok(texts.has("rechercher (3)") && texts.has("Sûr ?") && texts.has("Très fort"));

  // And on screen: the English page shows the locked view in English.
  const en = panel(snapshot({}), { i18n: englishScript() });
  await settle();
  assert.equal(en.$("ptitle").textContent, "Password vault");
  assert.equal(en.field("vunlock").placeholder, "master password");
  assert.equal(en.q('[data-act="vunlock"]').textContent, "Open");
  assert.deepEqual(en.errors, []);
});
