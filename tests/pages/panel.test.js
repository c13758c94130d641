// The shell page in panel mode: the "Général" and "Apparence" pages, drawn
// from the panel snapshot and speaking only commands.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const { read, loadPanel, englishScript, settle, key, pointer } = require("./harness");

const THEMES = [
  { id: "noir", name: "Noir" }, { id: "graphite", name: "Graphite" }, { id: "minuit", name: "Minuit" },
  { id: "rose", name: "Rose nuit" }, { id: "papier", name: "Papier" },
];
const LANGS = [["fr", "Français"], ["en", "English"], ["de", "Deutsch"], ["ar", "العربية"]];
const ENGINES = [{ id: "ddg", name: "DuckDuckGo" }, { id: "brave", name: "Brave Search" }, { id: "google", name: "Google" }];
const mine = (id, name, o = {}) => Object.assign({ id, name, bg: "#101014", accent: "#8fb0ff", text: "", img: "", logo: "" }, o);

function snapshot(o = {}) {
  return Object.assign({
    theme: "noir", vars: {}, version: "3.0.0", dataDir: "/home/ana/.local/share/vesk",
    page: { seq: 1, name: "menu" }, lang: "", langs: LANGS, engine: "ddg", engines: ENGINES,
    themes: THEMES, custom: { bg: "#101014", accent: "#8fb0ff", text: "" },
    bg: { image: false, blur: 0, dim: 25, video: false }, logo: { custom: false, size: 84, v: 0 },
    myThemes: [], myTheme: 0, myDirty: false, site: "",
  }, o);
}

function panel(snap = snapshot(), opts) {
  const p = loadPanel(snap, opts);
  p.type = (input, text) => { input.focus(); input.value = text; };
  return p;
}
const look = (o = {}) => snapshot(Object.assign({ page: { seq: 1, name: "look" } }, o));

// A pointer drag on an element laid out at a given box.
function layOut(el, box) {
  el.getBoundingClientRect = () => ({ left: box.left, top: box.top, width: box.width, height: box.height, right: box.left + box.width, bottom: box.top + box.height });
}

test("Général: language chips from the snapshot send lang", () => {
  const p = panel(snapshot({ lang: "de" }));
  const chips = p.qa('[data-act="lang"]');
  assert.deepEqual(chips.map((c) => c.textContent), ["Automatique", "Français", "English", "Deutsch", "العربية"]);
  assert.deepEqual(chips.filter((c) => c.classList.contains("on")).map((c) => c.dataset.v), ["de"]);
  // Language names are shown as themselves, never translated.
  assert.ok(chips.slice(1).every((c) => c.getAttribute("translate") === "no"));
  p.act("lang", "en");
  p.act("lang", "");
  assert.deepEqual(p.sent, [{ cmd: "lang", id: "en" }, { cmd: "lang", id: "" }]);

  // Automatic is the choice shown for an empty or unknown stored language.
  for (const lang of ["", "xx"]) {
    p.state(snapshot({ lang }));
    assert.deepEqual(p.qa('[data-act="lang"].on').map((c) => c.textContent), ["Automatique"], JSON.stringify(lang));
  }
});

test("Général: engines, tools, theme link and footer", () => {
  const p = panel(snapshot({ engine: "brave", theme: "perso", bg: { image: true, video: true, blur: 0, dim: 0 }, logo: { custom: true, size: 90, v: 2 } }));
  const engines = p.qa('[data-act="engine"]');
  assert.deepEqual(engines.map((c) => c.textContent), ["DuckDuckGo", "Brave Search", "Google"]);
  assert.deepEqual(engines.map((c) => c.classList.contains("on")), [false, true, false]);
  p.act("engine", "google");
  for (const a of ["copyclean", "ghosttab", "devtools"]) p.act(a);
  assert.deepEqual(p.sent, [
    { cmd: "engine", id: "google" }, { cmd: "copyclean" }, { cmd: "key", a: "ghosttab" }, { cmd: "devtools" },
  ]);
  assert.match(p.q(".pfoot").textContent, /vesk 3\.0\.0/);
  assert.equal(p.q(".pfoot .path").textContent, "tes données : /home/ana/.local/share/vesk");
  // The link to the look page names what is set.
  const link = p.q(".golook");
  assert.deepEqual(Array.from(link.querySelectorAll(".tag")).map((t) => t.textContent), ["perso", "vidéo", "logo"]);
  p.sent.length = 0;
  link.click();
  assert.equal(p.$("ptitle").textContent, "Apparence");
  assert.deepEqual(p.sent, []);
});

test("Général: the default browser is a button until the desktop names vesk", () => {
  const p = panel(snapshot({ isDefault: false, audio: { devices: [], vol: 50, mute: false } }));
  const titles = p.qa("h2").map((x) => x.textContent);
  assert.deepEqual(titles, ["Langue", "Son", "Rester connecté", "Nettoyage", "Thème", "Moteur de recherche", "Outils", "Anti-stream", "Navigateur par défaut"]);
  assert.ok(!p.text().includes("Suivre Windows"));
  p.sent.length = 0;
  p.act("dflt");
  assert.deepEqual(p.sent.map((m) => m.cmd), ["dflt.set"]);
  const q = panel(snapshot({ isDefault: true }));
  assert.ok(q.text().includes("vesk est ton navigateur par défaut."));
  assert.ok(!q.text().includes("Mettre par défaut"));
  assert.ok(!panel(snapshot({})).text().includes("Navigateur par défaut"));
});

test("Général: kept sites are listed, kept, let go and added", () => {
  const p = panel(snapshot({ site: "news.example", siteKept: false, kept: ["a.example", "b.example"] }));
  assert.deepEqual(p.qa(".row .nm").map((x) => x.textContent), ["a.example", "b.example"]);
  p.act("keepsite");
  p.act("unkeep", "b.example");
  const field = p.q('input[data-enter="keepadd"]');
  p.type(field, "   ");
  p.act("keepadd");  // an empty field sends nothing
  p.type(field, "  wikipedia.org ");
  p.act("keepadd");
  assert.deepEqual(p.sent, [
    { cmd: "keep", site: "news.example", on: true },
    { cmd: "keep", site: "b.example", on: false },
    { cmd: "keep", site: "wikipedia.org", on: true },
  ]);
  assert.equal(p.q('input[data-enter="keepadd"]').value, "", "a fresh field after adding");

  p.state(snapshot({ site: "news.example", siteKept: true, kept: [] }));
  assert.match(p.text(), /Ne plus rester connecté sur news\.example/);
  assert.match(p.text(), /Aucun site pour l'instant\./);
  p.state(snapshot({ site: "", kept: [] }));
  assert.equal(p.qa('[data-act="keepsite"]').length, 0, "no button without a site");
});

test("Général: clean-up switch, erase, clean now and the last clean-up line", () => {
  const cases = [
    [null, null],
    [{ count: 0, secs: 0 }, "Dernier ménage : 0 site, à l'instant"],
    [{ count: 1, secs: 5 }, "Dernier ménage : 1 site, à l'instant"],
    [{ count: 3, secs: 150 }, "Dernier ménage : 3 sites, il y a 3 min"],
  ];
  for (const [last, line] of cases) {
    const p = panel(snapshot({ site: "news.example", autoclean: true, lastClean: last }));
    const hints = p.qa(".hint").map((x) => x.textContent).filter((t) => t.startsWith("Dernier"));
    assert.deepEqual(hints, line ? [line] : [], JSON.stringify(last));
  }
  const p = panel(snapshot({ site: "news.example", autoclean: true }));
  assert.equal(p.q('[data-act="autoclean"]').getAttribute("aria-checked"), "true");
  assert.equal(p.q('[data-act="erasesite"]').textContent, "Effacer news.example");
  for (const a of ["autoclean", "erasesite", "cleannow"]) p.act(a);
  assert.deepEqual(p.sent, [{ cmd: "autoclean", on: false }, { cmd: "erasesite" }, { cmd: "cleannow" }]);
  p.state(snapshot({ site: "" }));
  assert.equal(p.qa('[data-act="erasesite"]').length, 0, "nothing to erase without a site");
});

test("Général: anti-stream where the system cannot hide the window is off and says why", () => {
  const p = panel(snapshot({ stream: false, streamCan: false }));
  const sw = p.q('[data-act="stream"]');
  assert.equal(sw.disabled, true);
  assert.equal(sw.getAttribute("aria-checked"), "false");
  assert.match(p.text(), /Anti-stream impossible sur ce système/);
  const can = panel(snapshot({ stream: true, streamCan: true }));
  assert.equal(can.q('[data-act="stream"]').disabled, false);
  can.act("stream");
  assert.deepEqual(can.sent, [{ cmd: "stream", on: false }]);
});

test("theme swatches: built-in, saved, then Perso, each marked when applied", () => {
  const themes = [mine(3, "Soir", { img: "fond-2.jpg", logo: "logo-1.png" }), mine(5, "Matin", { bg: "#f5f4f0", accent: "#111111" })];
  const cases = [
    [{ theme: "minuit" }, "minuit"],
    [{ theme: "perso", myTheme: 5 }, "5"],
    [{ theme: "perso", myTheme: 0 }, "perso"],
    [{ theme: "perso", myTheme: 9 }, "perso"],  // the applied one was deleted
    [{ theme: "bleu" }, null],                   // unknown stored id: nothing is marked
  ];
  for (const [o, marked] of cases) {
    const p = panel(look(Object.assign({ myThemes: themes }, o)));
    const sw = p.qa(".card:first-child .sw");
    assert.deepEqual(sw.map((s) => s.querySelector(".swn").textContent), ["Noir", "Graphite", "Minuit", "Rose nuit", "Papier", "Soir", "Matin", "Perso"]);
    assert.deepEqual(sw.filter((s) => s.classList.contains("on")).map((s) => s.dataset.v), marked ? [marked] : [], JSON.stringify(o));
    // Built-in previews take the theme's own colours; saved ones show their files.
    assert.equal(sw[2].querySelector(".swp").getAttribute("data-theme"), "minuit");
    assert.equal(sw[5].querySelector(".swi").getAttribute("src"), "/look/fond-2.jpg");
    assert.equal(sw[5].querySelector(".swl").getAttribute("src"), "/look/logo-1.png");
    assert.equal(sw[5].getAttribute("translate"), "no");
  }
  const p = panel(look({ myThemes: themes }));
  p.act("theme", "papier");
  p.act("myapply", 3);
  p.act("theme", "perso");
  assert.deepEqual(p.sent, [{ cmd: "theme", id: "papier" }, { cmd: "mytheme.apply", id: 3 }, { cmd: "theme", id: "perso" }]);
  // A saved logo that fails to load gives the star back.
  const logo = p.q('.sw[data-v="3"] .swl');
  logo.dispatchEvent(new p.window.Event("error"));
  assert.ok(p.q('.sw[data-v="3"] .swp svg.star'));
});

test("colour knob: commit false at most once a frame, no redraw while held, commit true on release", () => {
  const p = panel(look({ custom: { bg: "#ff0000", accent: "#8fb0ff", text: "" } }));
  const sv = p.q(".svsq");
  layOut(sv, { left: 100, top: 50, width: 200, height: 100 });
  pointer(p.window, sv, "pointerdown", { clientX: 300, clientY: 50 });   // s 1, v 1: pure red of the hue
  pointer(p.window, sv, "pointermove", { clientX: 200, clientY: 50 });   // s 0.5
  assert.deepEqual(p.sent, [], "nothing before the next frame");
  p.clock.tick(16);
  assert.deepEqual(p.sent, [{ cmd: "custom", bg: "#ff8080", commit: false }], "one message, the last value");

  // A snapshot during the drag restyles but does not rebuild the page.
  p.state(look({ vars: { "--text": "#eeeeee" }, custom: { bg: "#ff8080", accent: "#8fb0ff", text: "" } }));
  assert.equal(p.q(".svsq"), sv);
  pointer(p.window, sv, "pointermove", { clientX: 200, clientY: 100 }); // v 0.5
  assert.equal(p.field("hex").value, "#804040", "the field follows the knob");
  p.clock.tick(16);
  pointer(p.window, sv, "pointermove", { clientX: 400, clientY: 200 }); // clamped to s 1, v 0
  pointer(p.window, sv, "pointerup", { clientX: 400, clientY: 200 });
  p.clock.tick(100);
  assert.deepEqual(p.sent.slice(1), [
    { cmd: "custom", bg: "#804040", commit: false },
    { cmd: "custom", bg: "#000000", commit: true },
  ]);
  assert.notEqual(p.q(".svsq"), sv, "redrawn once let go");
  assert.equal(p.field("hex").value, "#000000", "with the colour let go at, until the core answers");
  p.state(look({ custom: { bg: "#000000", accent: "#8fb0ff", text: "" } }));
  assert.deepEqual(p.qa(".cdot.on").map((d) => d.dataset.v), ["#000000"]);
});

test("hue strip keeps saturation and value; the hue survives a black colour", () => {
  const p = panel(look({ custom: { bg: "#101014", accent: "#408040", text: "" } }));
  p.act("target", "accent");
  const hue = p.q(".huebar");
  layOut(hue, { left: 0, top: 0, width: 360, height: 14 });
  pointer(p.window, hue, "pointerdown", { clientX: 240, clientY: 7 });
  pointer(p.window, hue, "pointerup", { clientX: 240, clientY: 7 });
  assert.deepEqual(p.sent, [{ cmd: "custom", accent: "#404080", commit: true }]);

  // Pulled down to black and back up: the hue chosen before is still there.
  p.state(look({ custom: { bg: "#101014", accent: "#404080", text: "" } }));
  p.sent.length = 0;
  const sv = p.q(".svsq");
  layOut(sv, { left: 0, top: 0, width: 100, height: 100 });
  pointer(p.window, sv, "pointerdown", { clientX: 50, clientY: 100 });
  pointer(p.window, sv, "pointerup", { clientX: 50, clientY: 100 });
  p.state(look({ custom: { bg: "#101014", accent: "#000000", text: "" } }));
  const sv2 = p.q(".svsq");
  layOut(sv2, { left: 0, top: 0, width: 100, height: 100 });
  pointer(p.window, sv2, "pointerdown", { clientX: 100, clientY: 0 });
  pointer(p.window, sv2, "pointerup", { clientX: 100, clientY: 0 });
  assert.deepEqual(p.sent.map((m) => m.accent), ["#000000", "#0000ff"]);
});

test("colour targets, presets, Auto and the hex field", () => {
  const p = panel(look({ custom: { bg: "#0b0b0f", accent: "#8fb0ff", text: "" } }));
  assert.deepEqual(p.qa('[data-act="target"]').map((c) => [c.textContent, c.classList.contains("on")]),
    [["Fond", true], ["Accent", false], ["Texte", false]]);
  assert.equal(p.qa(".cdot").length, 10);
  assert.deepEqual(p.qa(".cdot.on").map((d) => d.dataset.v), ["#0b0b0f"], "the stored colour is marked");
  assert.equal(p.field("hex").value, "#0b0b0f");
  assert.equal(p.q('[data-act="autotext"]'), null, "Auto only for the text colour");
  p.act("preset", "#f5f4f0");
  assert.deepEqual(p.sent.pop(), { cmd: "custom", bg: "#f5f4f0", commit: true });

  p.act("target", "text");
  assert.equal(p.qa(".cdot")[0].dataset.v, "#ffffff");
  const auto = p.q('[data-act="autotext"]');
  assert.ok(auto.classList.contains("on"), "an empty text colour is automatic");
  auto.click();
  assert.deepEqual(p.sent.pop(), { cmd: "custom", text: "", commit: true });

  // Six hex digits with or without "#", by Enter or by OK; anything else is refused.
  const cases = [["A1b2C3", "enter", "#a1b2c3"], ["#00ff7f", "ok", "#00ff7f"], ["abc", "enter", null], ["#12345g", "ok", null]];
  for (const [typed, how, sent] of cases) {
    p.sent.length = 0;
    const field = p.field("hex");
    p.type(field, typed);
    if (how === "enter") p.enter(field); else p.act("hex");
    assert.deepEqual(p.sent, sent ? [{ cmd: "custom", text: sent, commit: true }] : [], typed);
    if (!sent) assert.ok(p.field("hex").classList.contains("bad"), typed);
  }
  // The target chosen stays across snapshots.
  p.state(look());
  assert.ok(p.q('[data-act="target"][data-v="text"]').classList.contains("on"));
});

test("sliders: blur, dim and logo size send commit false while moving, true on release", () => {
  const p = panel(look({ bg: { image: true, video: false, blur: 4, dim: 30 }, logo: { custom: true, size: 84, v: 7 } }));
  assert.equal(p.q(".mprev img").getAttribute("src"), "/logo?v=7");
  const cases = [
    ["blur", 12, 20, (v, commit) => ({ cmd: "bgfx", blur: v, commit })],
    ["dim", 50, 85, (v, commit) => ({ cmd: "bgfx", dim: v, commit })],
    ["logo", 120, 150, (v, commit) => ({ cmd: "logo.size", v, commit })],
  ];
  for (const [name, mid, end, msg] of cases) {
    p.sent.length = 0;
    const r = p.q(`input[data-slide="${name}"]`);
    pointer(p.window, r, "pointerdown");
    r.value = String(mid);
    r.dispatchEvent(new p.window.Event("input", { bubbles: true }));
    r.value = String(mid + 1);
    r.dispatchEvent(new p.window.Event("input", { bubbles: true }));
    p.clock.tick(16);
    // A snapshot while held leaves the slider alone.
    p.state(look({ bg: { image: true, video: false, blur: 4, dim: 30 }, logo: { custom: true, size: 84, v: 7 } }));
    assert.equal(p.q(`input[data-slide="${name}"]`), r, name);
    assert.equal(r.parentNode.querySelector(".val").textContent.startsWith(String(mid + 1)), true, name);
    r.value = String(end);
    r.dispatchEvent(new p.window.Event("input", { bubbles: true }));
    r.dispatchEvent(new p.window.Event("change", { bubbles: true }));
    pointer(p.window, r, "pointerup");
    p.clock.tick(100);
    assert.deepEqual(p.sent, [msg(mid + 1, false), msg(end, true)], name);
    const after = p.q(`input[data-slide="${name}"]`);
    assert.notEqual(after, r, name + ": redrawn once let go");
    assert.equal(after.value, String(end), name + ": at the value let go at until the next snapshot");
    p.state(look({ bg: { image: true, video: false, blur: 4, dim: 30 }, logo: { custom: true, size: 84, v: 7 } }));
    assert.equal(p.q(`input[data-slide="${name}"]`).value, String({ blur: 4, dim: 30, logo: 84 }[name]), name);
  }
  // Grabbed and let go without a move: nothing to say.
  p.sent.length = 0;
  const r = p.q('input[data-slide="blur"]');
  pointer(p.window, r, "pointerdown");
  pointer(p.window, r, "pointerup");
  assert.deepEqual(p.sent, []);
});

test("background and logo buttons follow what is set", () => {
  const p = panel(look());
  assert.equal(p.q('input[data-slide="blur"]'), null, "no blur or dim without a background");
  p.act("bgpick");
  p.act("logopick");
  assert.equal(p.q('[data-act="bgclear"]'), null);
  assert.equal(p.q('[data-act="logoclear"]'), null);
  assert.deepEqual(p.qa('[data-act="bgpick"], [data-act="logopick"]').map((b) => b.textContent), ["Mettre mon image", "Choisir une image ou une vidéo"]);
  p.state(look({ bg: { image: true, video: true, blur: 0, dim: 0 }, logo: { custom: true, size: 10, v: 1 } }));
  assert.equal(p.q('input[data-slide="logo"]').value, "32", "a stored size below the range shows the least");
  assert.ok(p.q('input[data-slide="dim"]'));
  p.act("bgclear");
  p.act("logoclear");
  assert.deepEqual(p.sent, [{ cmd: "bgimage" }, { cmd: "logo.pick" }, { cmd: "bgclear" }, { cmd: "logo.clear" }]);
});

test("my themes: save, rename, duplicate, two-step delete, modified notice", () => {
  const snap = look({ theme: "perso", myTheme: 2, myDirty: true, myThemes: [mine(2, "Soir"), mine(4, "Matin")] });
  const p = panel(snap);
  // The modified notice, with the name as a child element of one sentence.
  const note = p.q(".note [data-tr]");
  assert.equal(note.textContent, "Tu as modifié Soir.");
  assert.equal(note.querySelector("b").getAttribute("translate"), "no");
  p.act("myupdate", 2);
  p.q('.note [data-act="myapply"]').click();
  assert.deepEqual(p.sent.splice(0), [{ cmd: "mytheme.update", id: 2 }, { cmd: "mytheme.apply", id: 2 }]);
  assert.deepEqual(p.qa(".row .sub").map((x) => x.textContent), ["Utilisé en ce moment"]);
  assert.deepEqual(p.qa('.row [data-act="myapply"]').map((x) => x.dataset.v), ["4"], "no Utiliser on the applied one");

  // Save, by Enter and by the button; the field is emptied once sent.
  const name = p.field("newtheme");
  p.type(name, "Forêt");
  p.enter(name);
  assert.equal(p.field("newtheme").value, "");
  p.act("mysave");
  assert.deepEqual(p.sent.splice(0), [{ cmd: "mytheme.save", name: "Forêt" }, { cmd: "mytheme.save", name: "" }]);

  // Rename: the editor opens with the name, focused; Enter sends, Escape cancels.
  p.act("rename", 4);
  let field = p.field("rename-4");
  assert.equal(field.value, "Matin");
  assert.equal(p.document.activeElement, field);
  p.state(snap);  // a snapshot keeps the editor open
  field = p.field("rename-4");
  p.type(field, "  Aube ");
  p.enter(field);
  assert.equal(p.field("rename-4"), null, "closed once sent");
  p.act("rename", 2);
  p.enter(p.field("rename-2"), "Escape");
  assert.equal(p.field("rename-2"), null);
  p.act("mydup", 2);
  assert.deepEqual(p.sent.splice(0), [{ cmd: "mytheme.rename", id: 4, name: "Aube" }, { cmd: "mytheme.dup", id: 2 }]);

  // Delete: a cross, then "Sûr ?"; any other action in between withdraws it.
  p.act("askdel", "t4");
  assert.deepEqual(p.sent, []);
  assert.equal(p.q('[data-act="del"]').textContent, "Sûr ?");
  p.state(snap);
  assert.ok(p.q('[data-act="del"]'), "a snapshot keeps the question");
  p.act("target", "accent");
  assert.equal(p.q('[data-act="del"]'), null);
  p.act("askdel", "t4");
  p.act("del");
  assert.deepEqual(p.sent, [{ cmd: "mytheme.del", id: 4 }]);
  assert.equal(p.q('[data-act="del"]'), null);
});

test("a newer page request switches the page, an old one never does", () => {
  const p = panel(snapshot({ page: { seq: 5, name: "look" } }));
  assert.equal(p.$("ptitle").textContent, "Apparence");
  assert.equal(p.document.title, "Apparence · vesk");
  p.document.querySelector('.pn[data-page="menu"]').click();
  p.state(snapshot({ page: { seq: 5, name: "look" } }));
  assert.equal(p.$("ptitle").textContent, "Général");
  assert.ok(p.q('[data-act="lang"]'));
  // A request during a drag is obeyed once the knob is let go.
  p.act("page", "look");
  const sv = p.q(".svsq");
  pointer(p.window, sv, "pointerdown");
  p.state(snapshot({ page: { seq: 6, name: "menu" } }));
  assert.equal(p.q(".svsq"), sv);
  pointer(p.window, sv, "pointerup");
  assert.equal(p.$("ptitle").textContent, "Général");
  assert.equal(p.q(".svsq"), null);
  // The head: back to Général, and closing the settings tab.
  p.act("page", "look");
  p.sent.length = 0;
  p.$("pback").click();
  assert.equal(p.$("ptitle").textContent, "Général");
  p.$("pclose").click();
  assert.deepEqual(p.sent.filter((m) => m.cmd !== "custom"), [{ cmd: "key", a: "closetab" }]);
  assert.deepEqual(p.errors, []);
});

test("typed text and focus survive a redraw; a field emptied by the user stays empty", () => {
  const p = panel(look({ myThemes: [mine(2, "Soir")] }));
  const field = p.field("newtheme");
  p.type(field, "Nuit bleue");
  field.setSelectionRange(2, 4);
  p.state(look({ myThemes: [mine(2, "Soir"), mine(3, "Autre")] }));
  const again = p.field("newtheme");
  assert.notEqual(again, field, "the page was rebuilt");
  assert.equal(again.value, "Nuit bleue");
  assert.equal(p.document.activeElement, again);
  assert.deepEqual([again.selectionStart, again.selectionEnd], [2, 4]);
  // The hex field shows the snapshot's colour unless it is being typed in.
  const hex = p.field("hex");
  p.type(hex, "12");
  p.state(look({ custom: { bg: "#222222", accent: "#8fb0ff", text: "" } }));
  assert.equal(p.field("hex").value, "12");
  p.field("hex").blur();
  p.state(look({ custom: { bg: "#333333", accent: "#8fb0ff", text: "" } }));
  assert.equal(p.field("hex").value, "#333333");
});

test("toasts sit in the panel too and go away after 2.6 s", () => {
  const p = panel(snapshot());
  const t = p.$("toast");
  p.window.veskToast("Logo changé");
  assert.equal(t.textContent, "Logo changé");
  assert.ok(t.classList.contains("show"));
  p.clock.tick(2000);
  p.window.veskToast("Image de fond appliquée");
  p.clock.tick(2000);
  assert.ok(t.classList.contains("show"), "the last call restarts the delay");
  p.clock.tick(700);
  assert.ok(!t.classList.contains("show"));
  assert.match(read("shell/shell.css"), /\[data-mode="panel"\] #toast[^{]*\{[^}]*bottom:[^}]*max-width: 420px/);
});


test("English panel: page texts translated, names the user gave kept", async () => {
  const p = panel(look({ theme: "perso", myTheme: 2, myDirty: true, myThemes: [mine(2, "Rose nuit")] }), { i18n: englishScript() });
  await settle();
  assert.equal(p.$("ptitle").textContent, "Appearance");
  assert.equal(p.q(".note [data-tr]").textContent, "You changed Rose nuit.");
  const names = p.qa(".card:first-child .swn").map((x) => x.textContent);
  assert.deepEqual(names, ["Black", "Graphite", "Midnight", "Night pink", "Paper", "Rose nuit", "Custom"]);
  assert.equal(p.q(".row .nm").textContent, "Rose nuit");
  p.document.querySelector('.pn[data-page="menu"]').click();
  await settle();
  assert.equal(p.q(".pfoot .path").textContent, "your data: /home/ana/.local/share/vesk");
  assert.equal(p.q('[data-act="lang"]').textContent, "Automatic");
  assert.deepEqual(p.errors, []);
});

test("a reload (a language change) brings the panel back on the page it showed", () => {
  const first = panel(snapshot({ page: { seq: 4, name: "menu" } }));
  first.document.querySelector('.pn[data-page="look"]').click();
  assert.equal(first.$("ptitle").textContent, "Apparence");
  const kept = {};
  for (let i = 0; i < first.window.sessionStorage.length; i++) {
    const k = first.window.sessionStorage.key(i);
    kept[k] = first.window.sessionStorage.getItem(k);
  }
  // The same view loaded again: its session storage is still there; the
  // core's last request (seq 4, the menu) was already obeyed.
  const again = panel(snapshot({ page: { seq: 4, name: "menu" } }), {
    before: (w) => { for (const [k, v] of Object.entries(kept)) w.sessionStorage.setItem(k, v); },
  });
  assert.equal(again.$("ptitle").textContent, "Apparence");
  again.state(snapshot({ page: { seq: 5, name: "menu" } }));
  assert.equal(again.$("ptitle").textContent, "Général", "a new request still moves it");
});
