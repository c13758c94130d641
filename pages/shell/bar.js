// The bar: the tab strip, navigation, the address field and the tool buttons.
const strip = $("strip"), urlEl = $("url");
const tabEls = new Map();      // tab id → element, kept across renders
let firstTabs = true;
let lastActive = 0;
let hold = null;               // the tab under a pressed pointer
let settling = false;          // a dropped tab is sliding into its slot
let orderSent = 0;             // timer: dropped order shown until the core's answer
let typedKept = 0;             // timer: submitted text shown until the core's answer

function tabTitle(t) {
  const title = str(t.title), url = str(t.url);
  const shown = title || url || "Nouvel onglet";
  // Texts of the program's own pages are translated; page titles never are.
  return (t.settings === true || isInternal(url) || !(title || url)) ? T(shown) : shown;
}

function makeTab(id) {
  const el = document.createElement("div");
  el.className = "tab";
  el.setAttribute("role", "tab");
  el.dataset.id = String(id);
  const ti = document.createElement("span"); ti.className = "ti";
  const tt = document.createElement("span"); tt.className = "tt";
  const tg = document.createElement("span"); tg.className = "tg"; tg.textContent = T("fantôme"); tg.hidden = true;
  const tx = document.createElement("span"); tx.className = "tx"; tx.title = T("Fermer (Ctrl+W)");
  tx.appendChild(icon(ICON.close));
  el.append(ti, tt, tg, tx);
  el._v = {};
  return el;
}

function updateTab(el, t, active) {
  const v = el._v;
  const title = tabTitle(t), url = str(t.url);
  const pic = str(t.icon).startsWith("data:image/png;base64,") ? str(t.icon) : "";
  const kind = t.loading === true ? "load" : t.settings === true ? "gear" : isInternal(url) ? "home" : pic ? "pic:" + pic : "globe";
  if (v.title !== title) { el.children[1].textContent = title; v.title = title; }
  const tip = url && url !== title ? title + "\n" + url : title;
  if (v.tip !== tip) { el.title = tip; v.tip = tip; }
  if (v.kind !== kind) {
    const ti = el.children[0];
    ti.textContent = "";
    if (kind === "load") { const d = document.createElement("span"); d.className = "dot"; ti.appendChild(d); }
    else if (pic) { const img = document.createElement("img"); img.alt = ""; img.src = pic; ti.appendChild(img); }
    else ti.appendChild(icon(kind === "gear" ? ICON.gear : kind === "home" ? ICON.star4 : ICON.globe));
    v.kind = kind;
  }
  const ghost = t.ghost === true;
  el.classList.toggle("ghost", ghost);
  el.children[2].hidden = !ghost;
  el.classList.toggle("on", active);
  el.setAttribute("aria-selected", active ? "true" : "false");
}

function renderTabs() {
  if (hold || settling || orderSent) return;  // redrawn once the tab is let go
  const active = uint(S.active);
  const seen = new Set();
  let prev = null, added = false;
  for (const t of arr(S.tabs)) {
    if (!t || typeof t !== "object") continue;
    const id = uint(t.id);
    if (!id || seen.has(id)) continue;
    seen.add(id);
    let el = tabEls.get(id);
    if (!el) {
      el = makeTab(id);
      tabEls.set(id, el);
      added = true;
      if (!firstTabs) {
        el.classList.add("enter");
        el.addEventListener("animationend", () => el.classList.remove("enter"), { once: true });
      }
    }
    updateTab(el, t, id === active);
    const want = prev ? prev.nextSibling : strip.firstChild;
    if (want !== el) strip.insertBefore(el, want);
    prev = el;
  }
  for (const [id, el] of tabEls) {
    if (!seen.has(id)) { el.remove(); tabEls.delete(id); }
  }
  if (added) unfreeze();
  firstTabs = false;
  if (active !== lastActive) { lastActive = active; revealTab(tabEls.get(active)); }
}

// Keeps the active tab in view when the strip scrolls.
function revealTab(el) {
  if (!el || strip.scrollWidth <= strip.clientWidth) return;
  const l = el.offsetLeft, r = l + el.offsetWidth;
  if (l < strip.scrollLeft) strip.scrollLeft = l - 8;
  else if (r > strip.scrollLeft + strip.clientWidth) strip.scrollLeft = r - strip.clientWidth + 8;
}
strip.addEventListener("wheel", (e) => {
  if (strip.scrollWidth <= strip.clientWidth) return;
  strip.scrollLeft += Math.abs(e.deltaY) > Math.abs(e.deltaX) ? e.deltaY : e.deltaX;
  e.preventDefault();
}, { passive: false });

// Closing a tab keeps the widths of the others while the pointer stays on
// the strip, so that the next close button lands under the pointer.
function freeze(el) {
  const w = el.getBoundingClientRect().width;
  if (w > 0) { strip.style.setProperty("--tw", w + "px"); strip.classList.add("frozen"); }
}
function unfreeze() { strip.classList.remove("frozen"); }
$("row1").addEventListener("mouseleave", unfreeze);

strip.addEventListener("pointerdown", (e) => {
  const el = e.target.closest(".tab");
  if (!el || hold || settling) return;
  const id = Number(el.dataset.id);
  if (e.button === 1) {
    e.preventDefault();
    freeze(el);
    ipc("close", { id: id });
    return;
  }
  if (e.button !== 0) return;
  e.preventDefault();
  if (e.target.closest(".tx")) {
    freeze(el);
    ipc("close", { id: id });
    return;
  }
  ipc("select", { id: id, focus: false });
  hold = { el: el, id: id, x0: e.clientX, pid: e.pointerId, dragging: false };
  try { el.setPointerCapture(e.pointerId); } catch (err) { /* the window listeners still see it */ }
});
window.addEventListener("pointermove", (e) => {
  if (!hold || e.pointerId !== hold.pid) return;
  const dx = e.clientX - hold.x0;
  if (!hold.dragging) {
    if (Math.abs(dx) < 6) return;
    beginDrag();
  }
  moveDrag(dx);
});
window.addEventListener("pointerup", (e) => { if (hold && e.pointerId === hold.pid) endHold(true); });
window.addEventListener("pointercancel", (e) => { if (hold && e.pointerId === hold.pid) endHold(false); });
window.addEventListener("blur", () => { if (hold) endHold(false); });

function beginDrag() {
  const h = hold;
  h.dragging = true;
  h.els = Array.from(strip.querySelectorAll(".tab"));
  h.from = h.to = h.els.indexOf(h.el);
  h.box = h.els.map((x) => { const r = x.getBoundingClientRect(); return { l: r.left, w: r.width }; });
  const b = h.box;
  h.gap = b.length > 1 ? Math.max(0, b[1].l - (b[0].l + b[0].w)) : 0;
  unfreeze();
  strip.classList.add("dragging");
  h.el.classList.add("drag");
}
function dragOrder(h) {
  const o = h.els.map((_, i) => i).filter((i) => i !== h.from);
  o.splice(h.to, 0, h.from);
  return o;
}
// Left edge of each tab (by original index) when laid out in this order.
function slots(h, order) {
  const pos = [];
  let x = h.box[0].l;
  for (const i of order) { pos[i] = x; x += h.box[i].w + h.gap; }
  return pos;
}
function moveDrag(dx) {
  const h = hold, b = h.box[h.from], last = h.box[h.box.length - 1];
  const left = Math.min(Math.max(b.l + dx, h.box[0].l), last.l + last.w - b.w);
  h.el.style.transform = "translateX(" + (left - b.l) + "px)";
  const mid = left + b.w / 2;
  let to = 0;
  // A tie counts as passed: the dragged tab has reached that tab's middle.
  h.box.forEach((r, i) => {
    const m = r.l + r.w / 2;
    if (i < h.from ? m < mid : i > h.from && m <= mid) to++;
  });
  if (to === h.to) return;
  h.to = to;
  const pos = slots(h, dragOrder(h));
  h.els.forEach((x, i) => { if (i !== h.from) x.style.transform = "translateX(" + (pos[i] - h.box[i].l) + "px)"; });
}

function endHold(up) {
  const h = hold;
  hold = null;
  try { h.el.releasePointerCapture(h.pid); } catch (err) { /* already released */ }
  if (!h.dragging) {
    if (up) ipc("tabfocus");
    renderBar(false);
    return;
  }
  const order = dragOrder(h);
  const pos = slots(h, order);
  settling = true;
  h.el.classList.add("settle");
  h.el.style.transform = "translateX(" + (pos[h.from] - h.box[h.from].l) + "px)";
  setTimeout(() => {
    const ids = order.map((i) => Number(h.els[i].dataset.id));
    ipc("tabs.order", { ids: ids });
    if (up) ipc("tabfocus");
    // Put the elements where they were dropped; the core's answer redraws
    // the strip (or, should it not come, the last snapshot does).
    for (const i of order) strip.appendChild(h.els[i]);
    for (const x of h.els) { x.style.transform = ""; x.classList.remove("drag", "settle"); }
    strip.classList.remove("dragging");
    settling = false;
    orderSent = setTimeout(() => { orderSent = 0; renderBar(false); }, 400);
    renderBar(false);
  }, 210);
}

// ---- address field ----
// The field shows the readable form of the address (host in its own script,
// letters decoded); copying it whole gives the exact address.
function shownUrl() { return S ? (str(S.shown) || str(S.url)) : ""; }
function showUrl() {
  if (document.activeElement === urlEl || typedKept) return;
  const u = shownUrl();
  if (urlEl.value !== u) urlEl.value = u;
}
function copyExact(e) {
  const exact = S ? str(S.url) : "";
  const whole = urlEl.selectionStart === 0 && urlEl.selectionEnd === urlEl.value.length;
  if (!exact || !whole || urlEl.value !== shownUrl()) return;
  e.clipboardData.setData("text/plain", exact);
  e.preventDefault();
  if (e.type === "cut") urlEl.value = "";
}
urlEl.addEventListener("copy", copyExact);
urlEl.addEventListener("cut", copyExact);
window.focusUrl = function () {
  urlEl.focus();
  urlEl.select();
};
urlEl.addEventListener("focus", () => urlEl.select());
// A click into the field selects it all, the way a browser's address does.
urlEl.addEventListener("mousedown", (e) => {
  if (document.activeElement !== urlEl && e.button === 0) { e.preventDefault(); window.focusUrl(); }
});
urlEl.addEventListener("keydown", (e) => {
  if (e.key === "Escape") {
    e.preventDefault();
    urlEl.value = shownUrl();
    urlEl.blur();
  }
});
urlEl.addEventListener("blur", showUrl);
$("addr").addEventListener("submit", (e) => {
  e.preventDefault();
  ipc("go", { text: urlEl.value });
  clearTimeout(typedKept);
  typedKept = setTimeout(() => { typedKept = 0; showUrl(); }, 1500);
  urlEl.blur();
});

// ---- buttons ----
click("menu", () => ipc("panel", { page: "menu" }));
click("newtab", () => ipc("key", { a: "newtab" }));
click("back", () => ipc("key", { a: "back" }));
click("fwd", () => ipc("key", { a: "forward" }));
click("reload", () => ipc("key", { a: $("reload").classList.contains("stop") ? "stop" : "reload" }));
click("zoom", () => ipc("zoom.reset"));
click("favstar", () => ipc("fav.toggle"));
click("keep", () => {
  if (S && str(S.site) && S.ghost !== true) ipc("keep");
});
click("dl", () => ipc("panel", { open: true, page: "dl" }));
click("favs", () => ipc("panel", { open: true, page: "favs" }));
click("exts", () => ipc("panel", { open: true, page: "ext" }));
click("vault", () => ipc("panel", { open: true, page: "coffre" }));
click("offer-save", () => ipc("login.save"));
click("offer-later", () => ipc("login.dismiss"));
click("offer-never", () => ipc("login.never"));
$("pins").addEventListener("click", (e) => {
  const b = e.target.closest(".pin");
  if (!b) return;
  ipc("ext.popup", { id: b.dataset.id, x: Math.round(b.getBoundingClientRect().right) });
});

function renderKeep() {
  const k = $("keep"), site = str(S.site);
  const ghost = S.ghost === true, kept = S.kept === true;
  k.hidden = !ghost && !site;
  k.classList.toggle("ghost", ghost);
  k.classList.toggle("kept", !ghost && kept);
  if (ghost) {
    setText(k, "onglet fantôme");
    setTip(k, "Rien n'est gardé dans cet onglet");
  } else if (site && kept) {
    setText(k, "Connexion gardée");
    setTip(k, "Tu restes connecté sur " + site + ". Clique pour arrêter.");
  } else if (site) {
    setText(k, "Rester connecté");
    setTip(k, "Garder ta connexion sur " + site + " (sinon ses cookies sont effacés à la fermeture de l'onglet)");
  }
}

function renderFavStar() {
  const f = obj(S.fav), b = $("favstar");
  b.hidden = f.can !== true;
  b.classList.toggle("on", f.on === true);
  setTip(b, f.on === true ? "Retirer des favoris (Ctrl+D)" : "Ajouter aux favoris (Ctrl+D)");
}

let pinsKey = "";
function renderPins() {
  const list = arr(S.pinned).filter((p) => p && typeof p === "object");
  const key = JSON.stringify(list.map((p) => [str(p.id), str(p.name), str(p.icon), p.open === true, str(p.title),
    str(p.badge), str(p.badgeColor)]));
  if (key === pinsKey) return;
  pinsKey = key;
  const box = $("pins");
  box.textContent = "";
  for (const p of list) {
    const b = document.createElement("button");
    b.className = "ib pin" + (p.open === true ? " open" : "");
    b.type = "button";
    b.dataset.id = str(p.id);
    b.title = str(p.title) || str(p.name);
    b.setAttribute("translate", "no");
    b.appendChild(iconOrLetter(str(p.icon), str(p.name)));
    // The badge the extension set: a few characters over the icon.
    const badge = str(p.badge);
    if (badge) {
      const t = document.createElement("span");
      t.className = "badge";
      t.textContent = Array.from(badge).slice(0, 4).join("");
      const color = str(p.badgeColor);
      if (/^#[0-9a-f]{8}$/i.test(color) || /^[a-z]{1,24}$/i.test(color)) t.style.background = color;
      b.appendChild(t);
    }
    box.appendChild(b);
  }
}

let dlRunningBefore = 0, dlDoneTimer = 0;
function renderDownloads() {
  const d = obj(S.dl), b = $("dl");
  const count = uint(d.count), running = uint(d.running);
  const p = typeof d.progress === "number" && isFinite(d.progress) ? d.progress : -1;
  b.hidden = count === 0;
  b.classList.toggle("running", running > 0);
  b.classList.toggle("unknown", running > 0 && p < 0);
  const fill = b.querySelector(".bar i");
  if (running > 0) {
    const pc = Math.round(Math.min(1, p) * 100);
    fill.style.width = p < 0 ? "" : pc + "%";
    setTip(b, p < 0 ? "Téléchargement en cours" : "Téléchargement : " + pc + " %");
  } else {
    setTip(b, "Téléchargements");
  }
  if (dlRunningBefore > 0 && running === 0) {
    b.classList.add("done");
    clearTimeout(dlDoneTimer);
    dlDoneTimer = setTimeout(() => b.classList.remove("done"), 2500);
  } else if (running > 0) {
    b.classList.remove("done");
  }
  dlRunningBefore = running;
}

function renderVault() {
  const open = obj(S.vault).unlocked === true, b = $("vault");
  setTip(b, open ? "Coffre ouvert" : "Coffre à mots de passe");
  b.classList.toggle("unlocked", open);
  $("shackle").setAttribute("d", open ? "M8.5 10.5V8a3.5 3.5 0 0 1 6.8-1.2" : "M8.5 10.5V8a3.5 3.5 0 0 1 7 0v2.5");
}

let offerKey = null;
function renderOffer() {
  const L = S.login && typeof S.login === "object" ? S.login : null;
  const box = $("offer");
  if (!L) { box.hidden = true; offerKey = null; return; }
  const upd = L.update === true, user = str(L.user), site = str(L.site);
  const key = JSON.stringify([upd, user, site]);
  box.hidden = false;
  if (key === offerKey) return;
  offerKey = key;
  const msg = $("offer-msg");
  msg.textContent = "";
  const bold = (s) => { const b = document.createElement("b"); b.setAttribute("translate", "no"); b.textContent = s; return b; };
  msg.append(upd ? "Mettre à jour le mot de passe" : "Enregistrer le mot de passe");
  if (user) msg.append(" de ", bold(user));
  msg.append(" pour ", bold(site), " ?");
  setText($("offer-save"), upd ? "Mettre à jour" : "Enregistrer");
  $("offer-never").hidden = upd;
}

// Back and forward greyed out when there is nowhere to go, reload turned
// into stop while the page loads, the lock or "not secure" mark, the zoom.
function renderNav() {
  const active = arr(S.tabs).find((t) => t && uint(t.id) === uint(S.active));
  const loading = !!active && active.loading === true && S.panel !== true;
  $("back").disabled = S.back !== true;
  $("fwd").disabled = S.fwd !== true;
  const r = $("reload");
  r.classList.toggle("stop", loading);
  setTip(r, loading ? "Arrêter le chargement" : "Recharger (F5)");
  const sec = $("sec"), kind = str(S.security);
  sec.classList.toggle("secure", kind === "secure");
  sec.classList.toggle("insecure", kind === "insecure");
  $("sectext").hidden = kind !== "insecure";
  setTip(sec, kind === "secure" ? "Connexion sécurisée" : kind === "insecure" ? "Non sécurisé" : "");
  const z = $("zoom"), pc = uint(S.zoom);
  z.hidden = !pc || pc === 100;
  if (!z.hidden) { z.textContent = pc + " %"; setTip(z, "Taille normale (Ctrl+0)"); }
}

// ---- find box ----
const findEl = $("find"), findText = $("findtext");
let findShown = false;
function renderFind() {
  const f = S.find && typeof S.find === "object" ? S.find : null;
  findEl.hidden = !f;
  if (!f) { findShown = false; return; }
  if (!findShown || document.activeElement !== findText) findText.value = str(f.text);
  findShown = true;
  const n = uint(f.matches), text = str(f.text);
  findEl.classList.toggle("none", text !== "" && n === 0);
  setText($("findcount"), text === "" ? "" : n === 0 ? "Aucun résultat" : n === 1 ? "1 résultat" : n + " résultats");
}
window.focusFind = function () {
  findEl.hidden = false;
  findText.focus();
  findText.select();
};
findText.addEventListener("input", () => ipc("find.text", { text: findText.value }));
findText.addEventListener("keydown", (e) => {
  if (e.key === "Enter") { e.preventDefault(); ipc(e.shiftKey ? "find.prev" : "find.next"); }
  else if (e.key === "Escape") { e.preventDefault(); ipc("find.close"); }
});
click("findprev", () => ipc("find.prev"));
click("findnext", () => ipc("find.next"));
click("findclose", () => ipc("find.close"));

// ---- dropped links and texts ----
// A link or text dropped on the address field opens it in the tab; on the
// tab strip, in a new tab.
function droppedText(e) {
  const d = e.dataTransfer;
  if (!d) return "";
  const list = str(d.getData("text/uri-list")).split(/\r?\n/).find((l) => l && !l.startsWith("#"));
  return (list || str(d.getData("text/plain"))).trim();
}
function dropTarget(el, open) {
  el.addEventListener("dragover", (e) => {
    if (hold) return;
    e.preventDefault();
    el.classList.add("drop");
  });
  el.addEventListener("dragleave", () => el.classList.remove("drop"));
  el.addEventListener("drop", (e) => {
    el.classList.remove("drop");
    if (hold) return;
    e.preventDefault();
    const text = droppedText(e);
    if (text) open(text);
  });
}
dropTarget($("addr"), (text) => ipc("go", { text: text }));
dropTarget(strip, (text) => ipc("go", { text: text, newtab: true }));

function renderBar(fresh) {
  if (!S) return;
  if (fresh && orderSent) { clearTimeout(orderSent); orderSent = 0; }
  if (fresh && typedKept) { clearTimeout(typedKept); typedKept = 0; }
  renderTabs();
  showUrl();
  renderNav();
  renderFind();
  renderKeep();
  renderFavStar();
  renderPins();
  renderDownloads();
  renderVault();
  renderOffer();
}

// Controls of features that are not built yet are left out of the bar: the
// favourites and extensions buttons until their settings pages exist.
$("favs").hidden = !PANEL_PAGES.includes("favs");
$("exts").hidden = !PANEL_PAGES.includes("ext");

drawView = () => renderBar(true);
