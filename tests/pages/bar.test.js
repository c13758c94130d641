// The shell page in bar mode: drawn only from snapshots, speaking only commands.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const { loadShell, key, pointer } = require("./harness");

const tab = (id, o = {}) => Object.assign({ id, title: "Page " + id, url: "https://s" + id + ".example/", loading: false, ghost: false, settings: false }, o);

function snapshot(o = {}) {
  return Object.assign({
    theme: "noir", vars: {},
    tabs: [tab(1), tab(2), tab(3)], active: 1,
    url: "https://s1.example/", site: "s1.example", kept: false, panel: false, ghost: false,
    vault: { exists: true, unlocked: false }, login: null, pinned: [],
    dl: { count: 0, running: 0, progress: -1 }, fav: { can: true, on: false },
  }, o);
}

function bar(snap = snapshot()) {
  const b = loadShell("bar");
  b.$ = (id) => b.document.getElementById(id);
  b.tabs = () => Array.from(b.document.querySelectorAll("#strip .tab"));
  b.state = (s) => { b.window.veskState(s); };
  b.state(snap);
  b.sent.length = 0;
  return b;
}

test("the page announces itself once loaded", () => {
  const b = loadShell("bar");
  assert.deepEqual(b.sent, [{ cmd: "ready", view: "bar" }]);
  assert.deepEqual(b.errors, []);
});

test("tabs, active tab and address come from the snapshot", () => {
  const b = bar(snapshot({
    tabs: [
      tab(4, { title: "Wiki", url: "https://wiki.example/a" }),
      tab(9, { title: "", url: "https://bare.example/" }),
      tab(2, { title: "", url: "" }),
      tab(7, { title: "Réglages", url: "http://vesk.localhost/reglages", settings: true }),
      tab(5, { title: "Secret", ghost: true, loading: true }),
    ],
    active: 9, url: "https://bare.example/",
  }));
  const tabs = b.tabs();
  assert.deepEqual(tabs.map((t) => t.dataset.id), ["4", "9", "2", "7", "5"]);
  assert.deepEqual(tabs.map((t) => t.querySelector(".tt").textContent),
    ["Wiki", "https://bare.example/", "Nouvel onglet", "Réglages", "Secret"]);
  assert.deepEqual(tabs.map((t) => t.classList.contains("on")), [false, true, false, false, false]);
  assert.equal(tabs[0].title, "Wiki\nhttps://wiki.example/a");
  assert.equal(tabs[1].title, "https://bare.example/");
  // Ghost: dashed, with its word; loading: the pulsing dot; panel: the gear.
  assert.ok(tabs[4].classList.contains("ghost"));
  assert.equal(tabs[4].querySelector(".tg").hidden, false);
  assert.equal(tabs[0].querySelector(".tg").hidden, true);
  assert.ok(tabs[4].querySelector(".ti .dot"));
  assert.ok(!tabs[0].querySelector(".ti .dot"));
  assert.ok(tabs[3].querySelector(".ti svg circle[stroke-dasharray]"));
  assert.equal(b.$("url").value, "https://bare.example/");
});

test("a new snapshot keeps existing tab elements and animates only new tabs", () => {
  const b = bar();
  const [one, , three] = b.tabs();
  assert.ok(b.tabs().every((t) => !t.classList.contains("enter")), "no entry animation on the first render");
  b.state(snapshot({ tabs: [tab(3), tab(1), tab(8)], active: 8, url: "https://s8.example/" }));
  const now = b.tabs();
  assert.deepEqual(now.map((t) => t.dataset.id), ["3", "1", "8"]);
  assert.equal(now[0], three);
  assert.equal(now[1], one);
  assert.ok(now[2].classList.contains("enter"));
  assert.ok(!now[0].classList.contains("enter"));
  assert.ok(now[2].classList.contains("on") && !now[1].classList.contains("on"));
});

test("theme and personal colours follow each snapshot", () => {
  const b = bar(snapshot({ theme: "perso", vars: { "--bar": "#102030", "--accent": "#ff0000" } }));
  const root = b.document.documentElement;
  assert.equal(root.getAttribute("data-theme"), "perso");
  assert.equal(root.style.getPropertyValue("--bar"), "#102030");
  b.state(snapshot({ theme: "", vars: {} }));
  assert.equal(root.getAttribute("data-theme"), "noir");
  assert.equal(root.style.getPropertyValue("--bar"), "");
  assert.equal(root.style.getPropertyValue("--accent"), "");
});

test("ill-typed snapshots draw what they can and never throw", () => {
  const b = bar();
  for (const s of [null, 42, "x", [], { tabs: "no" }, { tabs: [null, 3, { id: "2" }, { id: -1 }, tab(6)], active: "6", dl: 5, vault: null, fav: [], pinned: {} }]) {
    b.window.veskState(s);
  }
  assert.deepEqual(b.tabs().map((t) => t.dataset.id), ["6"]);
  assert.ok(!b.tabs()[0].classList.contains("on"), "an active id given as text names no tab");
  assert.equal(b.$("favstar").hidden, true);
  assert.equal(b.$("dl").hidden, true);
  assert.deepEqual(b.errors, []);
  assert.deepEqual(b.sent, []);
});

test("buttons send their commands", () => {
  const cases = [
    ["menu", { cmd: "panel", page: "menu" }],
    ["newtab", { cmd: "key", a: "newtab" }],
    ["back", { cmd: "key", a: "back" }],
    ["fwd", { cmd: "key", a: "forward" }],
    ["reload", { cmd: "key", a: "reload" }],
    ["zoom", { cmd: "zoom.reset" }],
    ["favstar", { cmd: "fav.toggle" }],
    ["keep", { cmd: "keep" }],
    ["favs", { cmd: "panel", open: true, page: "favs" }],
    ["exts", { cmd: "panel", open: true, page: "ext" }],
    ["vault", { cmd: "panel", open: true, page: "coffre" }],
    ["dl", { cmd: "panel", open: true, page: "dl" }],
  ];
  for (const [id, want] of cases) {
    const b = bar(snapshot({ back: true, fwd: true, zoom: 150 }));
    b.$(id).click();
    assert.deepEqual(b.sent, [want], id);
  }
  // Every page these buttons open is built: none is left out of the bar.
  const b = bar();
  assert.deepEqual([b.$("favs").hidden, b.$("exts").hidden, b.$("vault").hidden], [false, false, false]);
});

test("the keep chip: hidden without a site, its text and command follow the site's state", () => {
  const cases = [
    [{ site: "" }, null, false],
    [{ site: "s1.example", kept: false }, "Rester connecté", true],
    [{ site: "s1.example", kept: true }, "Connexion gardée", true],
    [{ site: "s1.example", ghost: true }, "onglet fantôme", false],
    [{ site: "", ghost: true }, "onglet fantôme", false],
  ];
  for (const [o, text, sends] of cases) {
    const b = bar(snapshot(o));
    const k = b.$("keep");
    assert.equal(k.hidden, text === null, JSON.stringify(o));
    assert.equal(k.classList.contains("kept"), o.kept === true && !o.ghost, JSON.stringify(o));
    if (text) assert.equal(k.textContent, text);
    if (o.site && !o.ghost) assert.match(k.title, /s1\.example/);
    k.click();
    assert.deepEqual(b.sent, sends ? [{ cmd: "keep" }] : [], JSON.stringify(o));
  }
});

test("favourite star, vault and downloads buttons follow the snapshot", () => {
  const b = bar(snapshot({ fav: { can: true, on: true }, vault: { exists: true, unlocked: true } }));
  assert.equal(b.$("favstar").hidden, false);
  assert.ok(b.$("favstar").classList.contains("on"));
  assert.equal(b.$("favstar").title, "Retirer des favoris (Ctrl+D)");
  assert.equal(b.$("vault").title, "Coffre ouvert");
  b.state(snapshot({ fav: { can: true, on: false } }));
  assert.equal(b.$("favstar").title, "Ajouter aux favoris (Ctrl+D)");
  assert.equal(b.$("vault").title, "Coffre à mots de passe");

  const dl = b.$("dl"), fill = () => dl.querySelector(".bar i").style.width;
  assert.equal(dl.hidden, true);
  b.state(snapshot({ dl: { count: 2, running: 1, progress: 0.424 } }));
  assert.equal(dl.hidden, false);
  assert.equal(dl.title, "Téléchargement : 42 %");
  assert.equal(fill(), "42%");
  b.state(snapshot({ dl: { count: 2, running: 2, progress: -1 } }));
  assert.equal(dl.title, "Téléchargement en cours");
  assert.ok(dl.classList.contains("unknown"));
  b.state(snapshot({ dl: { count: 2, running: 0, progress: 1 } }));
  assert.equal(dl.title, "Téléchargements");
  assert.ok(dl.classList.contains("done"));
  b.clock.tick(1000);
  b.state(snapshot({ dl: { count: 2, running: 0, progress: 1 } }));
  assert.ok(dl.classList.contains("done"), "still marked done within 2500 ms");
  b.clock.tick(1600);
  assert.ok(!dl.classList.contains("done"));
});

test("the shell keyboard table", () => {
  const cases = [
    ["t", { ctrl: true }, "newtab"],
    ["T", { ctrl: true, shift: true }, "reopentab"],
    ["t", { ctrl: true, alt: true }, null],
    ["N", { ctrl: true, shift: true }, "ghosttab"],
    ["n", { ctrl: true }, null],
    ["w", { ctrl: true }, "closetab"],
    ["W", { ctrl: true, shift: true }, "closetab"],
    ["l", { ctrl: true }, "focusurl"],
    ["Tab", { ctrl: true }, "nexttab"],
    ["Tab", { ctrl: true, shift: true }, "prevtab"],
    ["d", { ctrl: true }, "fav"],
    ["D", { ctrl: true, shift: true }, null],
    ["r", { ctrl: true }, null],
    ["F5", {}, "reload"],
    ["F5", { ctrl: true }, null],
    ["ArrowLeft", { alt: true }, "back"],
    ["ArrowRight", { alt: true }, "forward"],
    ["ArrowLeft", {}, null],
    ["ArrowLeft", { ctrl: true, alt: true }, null],
    ["a", {}, null],
    ["f", { ctrl: true }, "find"],
    ["F3", {}, "findnext"],
    ["F3", { shift: true }, "findprev"],
    ["p", { ctrl: true }, "print"],
    ["F12", {}, "devtools"],
    ["+", { ctrl: true }, "zoomin"],
    ["=", { ctrl: true }, "zoomin"],
    ["-", { ctrl: true }, "zoomout"],
    ["0", { ctrl: true }, "zoomreset"],
    ["à", { ctrl: true, code: "Digit0" }, "zoomreset"],
    ["0", { ctrl: true, alt: true }, null],
  ];
  const b = bar();
  for (const [k, mods, action] of cases) {
    b.sent.length = 0;
    const e = key(b.window, b.document.body, k, mods);
    const label = k + " " + JSON.stringify(mods);
    assert.deepEqual(b.sent, action ? [{ cmd: "key", a: action }] : [], label);
    assert.equal(e.defaultPrevented, !!action, label);
  }
  b.sent.length = 0;
  const e = key(b.window, b.$("url"), "F12");
  assert.deepEqual(b.sent, [{ cmd: "key", a: "devtools" }]);
  assert.ok(e.defaultPrevented);
});

test("address field: focus selects, snapshots wait, Escape restores, Enter goes", () => {
  const b = bar();
  const url = b.$("url");
  b.window.focusUrl();
  assert.equal(b.document.activeElement, url);
  assert.equal(url.selectionStart, 0);
  assert.equal(url.selectionEnd, url.value.length);

  url.value = "wikipedia fr";
  b.state(snapshot({ url: "https://elsewhere.example/" }));
  assert.equal(url.value, "wikipedia fr", "typed text survives a snapshot");

  key(b.window, url, "Escape");
  assert.equal(url.value, "https://elsewhere.example/");
  assert.notEqual(b.document.activeElement, url);
  assert.deepEqual(b.sent, []);

  url.focus();
  url.value = "  lemonde.fr ";
  b.$("addr").requestSubmit();
  assert.deepEqual(b.sent, [{ cmd: "go", text: "  lemonde.fr " }]);
  assert.notEqual(b.document.activeElement, url);
  assert.equal(url.value, "  lemonde.fr ", "the typed address stays until the core answers");
  b.state(snapshot({ url: "https://lemonde.fr/" }));
  assert.equal(url.value, "https://lemonde.fr/");
});

test("a press selects without focus; a release without drag gives focus to the tab", () => {
  const b = bar();
  const t2 = b.tabs()[1];
  pointer(b.window, t2.querySelector(".tt"), "pointerdown", { clientX: 150 });
  pointer(b.window, t2, "pointermove", { clientX: 155 });
  pointer(b.window, t2, "pointerup", { clientX: 155 });
  b.clock.tick(1000);
  assert.deepEqual(b.sent, [{ cmd: "select", id: 2, focus: false }, { cmd: "tabfocus" }]);
});

test("middle button and the cross close the tab", () => {
  const b = bar();
  pointer(b.window, b.tabs()[2], "pointerdown", { button: 1 });
  pointer(b.window, b.tabs()[0].querySelector(".tx svg"), "pointerdown", { button: 0 });
  pointer(b.window, b.tabs()[0], "pointerup", { button: 0 });
  assert.deepEqual(b.sent, [{ cmd: "close", id: 3 }, { cmd: "close", id: 1 }]);
});

// The horizontal shift of a tab, in pixels.
const shift = (el) => { const m = /translateX\((-?[\d.]+)px\)/.exec(el.style.transform); return m ? Number(m[1]) : 0; };

// Three tabs 100 px wide, 4 px apart, from x = 40.
function layOut(b) {
  b.tabs().forEach((t, i) => {
    t.getBoundingClientRect = () => ({ left: 40 + i * 104, right: 140 + i * 104, width: 100, top: 4, bottom: 32, height: 28 });
  });
}

test("dragging a tab sends the new order after it settles, then focus", () => {
  const b = bar();
  layOut(b);
  const [t1, t2, t3] = b.tabs();
  pointer(b.window, t1, "pointerdown", { clientX: 60 });
  pointer(b.window, t1, "pointermove", { clientX: 64 });
  assert.equal(shift(t1), 0, "under 6 px the tab stays");
  pointer(b.window, t1, "pointermove", { clientX: 180 });
  assert.equal(shift(t1), 120);
  assert.equal(shift(t2), -104, "the neighbour slides to open the slot");
  assert.equal(shift(t3), 0);
  pointer(b.window, t1, "pointermove", { clientX: 900 });
  assert.equal(shift(t1), 208, "the tab stays inside the strip");
  assert.equal(shift(t3), -104);

  // A snapshot while the tab is held does not redraw the strip.
  b.state(snapshot({ tabs: [tab(1), tab(2), tab(3), tab(4)] }));
  assert.equal(b.tabs().length, 3);

  pointer(b.window, t1, "pointerup", { clientX: 900 });
  assert.deepEqual(b.sent, [{ cmd: "select", id: 1, focus: false }]);
  b.clock.tick(200);
  assert.equal(b.sent.length, 1, "the tab settles for 210 ms first");
  b.clock.tick(10);
  assert.deepEqual(b.sent.slice(1), [{ cmd: "tabs.order", ids: [2, 3, 1] }, { cmd: "tabfocus" }]);
  assert.deepEqual(b.tabs().map((t) => t.dataset.id), ["2", "3", "1"], "shown where it was dropped");
  assert.ok(b.tabs().every((t) => t.style.transform === ""));

  b.state(snapshot({ tabs: [tab(2), tab(3), tab(1), tab(4)], active: 1 }));
  assert.deepEqual(b.tabs().map((t) => t.dataset.id), ["2", "3", "1", "4"]);
});

test("a drag ended by pointer cancel or window blur orders without focusing", () => {
  for (const end of ["pointercancel", "blur"]) {
    const b = bar();
    layOut(b);
    const t3 = b.tabs()[2];
    pointer(b.window, t3, "pointerdown", { clientX: 260 });
    pointer(b.window, t3, "pointermove", { clientX: 140 });
    if (end === "blur") b.window.dispatchEvent(new b.window.Event("blur"));
    else pointer(b.window, t3, "pointercancel", { clientX: 140 });
    b.clock.tick(210);
    assert.deepEqual(b.sent, [{ cmd: "select", id: 3, focus: false }, { cmd: "tabs.order", ids: [1, 3, 2] }], end);
  }
});

test("without an answer the strip falls back to the last snapshot", () => {
  const b = bar();
  layOut(b);
  const t1 = b.tabs()[0];
  pointer(b.window, t1, "pointerdown", { clientX: 60 });
  pointer(b.window, t1, "pointermove", { clientX: 170 });
  pointer(b.window, t1, "pointerup", { clientX: 170 });
  b.clock.tick(210);
  assert.deepEqual(b.tabs().map((t) => t.dataset.id), ["2", "1", "3"]);
  b.clock.tick(1000);
  assert.deepEqual(b.tabs().map((t) => t.dataset.id), ["1", "2", "3"]);
});

test("toasts show the text and hide 2.6 s after the last one", () => {
  const b = bar();
  const t = b.$("toast");
  b.window.veskToast("Lien propre copié");
  assert.equal(t.textContent, "Lien propre copié");
  assert.ok(t.classList.contains("show"));
  b.clock.tick(2000);
  b.window.veskToast("<b>Ajouté aux favoris</b>");
  assert.equal(t.textContent, "<b>Ajouté aux favoris</b>", "shown as text, never as markup");
  assert.equal(t.children.length, 0);
  b.clock.tick(2000);
  assert.ok(t.classList.contains("show"));
  b.clock.tick(700);
  assert.ok(!t.classList.contains("show"));
});

test("the login offer covers the row with its message and buttons", () => {
  const b = bar(snapshot({ login: { site: "forum.example", user: "<img src=x onerror=alert(1)>", update: false } }));
  const offer = b.$("offer");
  assert.equal(offer.hidden, false);
  assert.equal(b.$("offer-msg").textContent, "Enregistrer le mot de passe de <img src=x onerror=alert(1)> pour forum.example ?");
  assert.equal(b.$("offer-msg").querySelectorAll("b").length, 2);
  assert.equal(b.$("offer-msg").querySelector("img"), null);
  assert.equal(b.$("offer-save").textContent, "Enregistrer");
  assert.equal(b.$("offer-never").hidden, false);
  for (const [id, cmd] of [["offer-save", "login.save"], ["offer-later", "login.dismiss"], ["offer-never", "login.never"]]) {
    b.$(id).click();
    assert.deepEqual(b.sent.pop(), { cmd });
  }
  b.state(snapshot({ login: { site: "forum.example", user: "", update: true } }));
  assert.equal(b.$("offer-msg").textContent, "Mettre à jour le mot de passe pour forum.example ?");
  assert.equal(b.$("offer-save").textContent, "Mettre à jour");
  assert.equal(b.$("offer-never").hidden, true);
  b.state(snapshot({ login: null }));
  assert.equal(offer.hidden, true);
});

test("pinned extensions open their popup at the button's right edge", () => {
  const b = bar(snapshot({ pinned: [
    { id: "abcdefghijklmnopabcdefghijklmnop", name: "uBlock", icon: "data:image/png;base64,iVBORw0KGgo=", open: true },
    { id: "ponmlkjihgfedcbaponmlkjihgfedcba", name: "dark", icon: "", open: false },
  ] }));
  const pins = b.document.querySelectorAll("#pins .pin");
  assert.equal(pins.length, 2);
  assert.ok(pins[0].classList.contains("open"));
  assert.ok(pins[0].querySelector("img"));
  assert.equal(pins[1].textContent, "D");
  pins[1].getBoundingClientRect = () => ({ left: 1100.2, right: 1132.6, width: 32.4 });
  pins[1].click();
  assert.deepEqual(b.sent, [{ cmd: "ext.popup", id: "ponmlkjihgfedcbaponmlkjihgfedcba", x: 1133 }]);
});

test("a pinned button shows the badge and title its extension set", () => {
  const b = bar(snapshot({ pinned: [
    { id: "abcdefghijklmnopabcdefghijklmnop", name: "Counter", icon: "", title: "3 blocked", badge: "12345", badgeColor: "#00ff00ff" },
    { id: "ponmlkjihgfedcbaponmlkjihgfedcba", name: "Plain", icon: "", badge: "x", badgeColor: "red;background:url(//evil)" },
    { id: "aaaabbbbccccddddeeeeffffgggghhhh", name: "Quiet", icon: "" },
  ] }));
  const pins = b.document.querySelectorAll("#pins .pin");
  assert.equal(pins.length, 3);
  assert.equal(pins[0].title, "3 blocked");
  const badge = pins[0].querySelector(".badge");
  assert.equal(badge.textContent, "1234", "four characters at most");
  assert.equal(badge.style.background.replace(/\s/g, ""), "rgb(0,255,0)");
  assert.equal(pins[1].title, "Plain");
  assert.equal(pins[1].querySelector(".badge").style.background, "", "a colour that is not one is not applied");
  assert.equal(pins[2].querySelector(".badge"), null);
  // A new badge text is drawn at the next snapshot.
  b.state(snapshot({ pinned: [{ id: "aaaabbbbccccddddeeeeffffgggghhhh", name: "Quiet", icon: "", badge: "7" }] }));
  assert.equal(b.document.querySelector("#pins .pin .badge").textContent, "7");
  assert.deepEqual(b.errors, []);
});

test("the context menu is kept only in text fields", () => {
  const b = bar();
  const ctx = (el) => { const e = new b.window.MouseEvent("contextmenu", { bubbles: true, cancelable: true }); el.dispatchEvent(e); return e.defaultPrevented; };
  assert.equal(ctx(b.tabs()[0]), true);
  assert.equal(ctx(b.$("url")), false);
});

test("a page without the ipc channel still works", () => {
  const b = bar();
  b.window.ipc = undefined;
  assert.doesNotThrow(() => b.$("newtab").click());
  assert.deepEqual(b.errors, []);
});

test("back, forward, reload/stop, the security mark and the zoom follow the snapshot", () => {
  const b = bar(snapshot({ back: true, fwd: false, security: "secure", zoom: 100 }));
  assert.deepEqual([b.$("back").disabled, b.$("fwd").disabled], [false, true]);
  assert.ok(b.$("sec").classList.contains("secure"));
  assert.equal(b.$("sectext").hidden, true);
  assert.equal(b.$("zoom").hidden, true);
  b.state(snapshot({ tabs: [tab(1, { loading: true })], security: "insecure", zoom: 125 }));
  assert.deepEqual([b.$("back").disabled, b.$("fwd").disabled], [true, true]);
  assert.ok(b.$("reload").classList.contains("stop"));
  b.$("reload").click();
  assert.deepEqual(b.sent, [{ cmd: "key", a: "stop" }]);
  assert.equal(b.$("sectext").hidden, false);
  assert.equal(b.$("sectext").textContent, "Non sécurisé");
  assert.equal(b.$("zoom").hidden, false);
  assert.equal(b.$("zoom").textContent, "125 %");
});

test("the address field shows the readable address and copies the exact one", () => {
  const b = bar(snapshot({ url: "https://xn--bcher-kva.example/caf%C3%A9", shown: "https://bücher.example/café" }));
  const u = b.$("url");
  assert.equal(u.value, "https://bücher.example/café");
  u.setSelectionRange(0, u.value.length);
  const copied = {};
  const e = new b.window.Event("copy", { bubbles: true, cancelable: true });
  e.clipboardData = { setData: (type, text) => { copied[type] = text; } };
  u.dispatchEvent(e);
  assert.deepEqual(copied, { "text/plain": "https://xn--bcher-kva.example/caf%C3%A9" });
  assert.ok(e.defaultPrevented);
  // Part of it, or an edited text, copies what is selected, as any field.
  u.setSelectionRange(0, 5);
  const part = new b.window.Event("copy", { bubbles: true, cancelable: true });
  part.clipboardData = { setData: () => assert.fail("the field's own copy") };
  u.dispatchEvent(part);
  assert.ok(!part.defaultPrevented);
});

test("the find box: shown for the tab's search, typing searches, keys step and close", () => {
  const b = bar();
  assert.equal(b.$("find").hidden, true);
  b.state(snapshot({ find: { text: "", matches: 0 } }));
  b.window.focusFind();
  assert.equal(b.$("find").hidden, false);
  assert.equal(b.document.activeElement, b.$("findtext"));
  b.$("findtext").value = "vesk";
  b.$("findtext").dispatchEvent(new b.window.Event("input", { bubbles: true }));
  key(b.window, b.$("findtext"), "Enter");
  key(b.window, b.$("findtext"), "Enter", { shift: true });
  key(b.window, b.$("findtext"), "Escape");
  assert.deepEqual(b.sent, [{ cmd: "find.text", text: "vesk" }, { cmd: "find.next" }, { cmd: "find.prev" }, { cmd: "find.close" }]);
  const counts = [[0, "Aucun résultat"], [1, "1 résultat"], [12, "12 résultats"]];
  for (const [n, text] of counts) {
    b.state(snapshot({ find: { text: "vesk", matches: n } }));
    assert.equal(b.$("findcount").textContent, text);
    assert.equal(b.$("find").classList.contains("none"), n === 0);
  }
  assert.equal(b.$("findtext").value, "vesk", "the typed text stays while the field has the focus");
  b.state(snapshot({ find: null }));
  assert.equal(b.$("find").hidden, true);
});

test("a link dropped on the address field opens it, on the strip in a new tab", () => {
  const b = bar();
  const drop = (el, data) => {
    const e = new b.window.Event("drop", { bubbles: true, cancelable: true });
    e.dataTransfer = { getData: (type) => data[type] || "" };
    el.dispatchEvent(e);
    return e;
  };
  assert.ok(drop(b.$("addr"), { "text/uri-list": "# comment\r\nhttps://dropped.example/\r\n" }).defaultPrevented);
  drop(b.$("strip"), { "text/plain": "  some words  " });
  drop(b.$("strip"), {});
  assert.deepEqual(b.sent, [{ cmd: "go", text: "https://dropped.example/" }, { cmd: "go", text: "some words", newtab: true }]);
});

test("tabs show the page's icon once known", () => {
  const png = "data:image/png;base64,iVBORw0KGgo=";
  const b = bar(snapshot({ tabs: [tab(1, { icon: png }), tab(2, { icon: "javascript:alert(1)" }), tab(3, { icon: png, loading: true })] }));
  const [one, two, three] = b.tabs();
  assert.equal(one.querySelector(".ti img").getAttribute("src"), png);
  assert.ok(!two.querySelector(".ti img") && two.querySelector(".ti svg"), "only a PNG data address is shown");
  assert.ok(three.querySelector(".ti .dot"), "loading shows the dot");
});
