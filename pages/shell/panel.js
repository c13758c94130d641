// The settings: a navigation column, a head and the page shown. A page body
// is rebuilt whole from the snapshot; what the user is in the middle of
// (typed text, focus, an open name editor, a pending "Sûr ?", a slider or
// colour knob held) is kept by the page across those rebuilds.
const STAR_PATH = "M50 4 L60 40 L96 50 L60 60 L50 96 L40 60 L4 50 L40 40 Z";

// The pages, in the order they register (that of parts.json): each page's
// script calls panelPage with its navigation label, title, icon, counter and
// renderer, and adds its actions to ACTIONS.
const PAGES = [];
function panelPage(name, o) {
  PAGES.push({ name: name, label: o.label, title: o.title || o.label, icon: o.icon, count: o.count || (() => ""), render: o.render });
}
const ACTIONS = Object.create(null);  // data-act / data-enter name → function(element, event)
let page = "menu", seq = 0;
// The page shown and the last request obeyed outlive a reload of the panel
// (a language change reloads it), so it comes back where it was instead of
// on the last page asked for by a button.
const PLACE_KEY = "vesk.panel.place";
function keepPlace() {
  try { sessionStorage.setItem(PLACE_KEY, JSON.stringify([page, seq])); } catch (err) { /* no storage: starts on the menu */ }
}
try {
  const kept = JSON.parse(sessionStorage.getItem(PLACE_KEY) || "null");
  if (Array.isArray(kept) && typeof kept[0] === "string") { page = kept[0]; seq = uint(kept[1]); }
} catch (err) { /* nothing kept */ }

// Transient edit states; each lasts until the next action or page switch.
let confirmDel = null;          // key of the item showing "Sûr ?"
let editTheme = 0;              // custom theme whose name field is open
// A page's own transient states are ended by the functions it adds here.
const EDIT_RESETS = [];
// Lasting local choices.
let dragging = false;           // a slider or a colour knob is held: no redraw
let seeds = {};                 // values for inputs at the next drawing (an editor just opened)
let autoFocus = "";             // input to focus at the next drawing
let bodyKey = "";               // what the body was last drawn from
// The value a slider or knob was let go at, shown until the core's next
// snapshot (a slider's own moves are not answered with one).
let released = null;            // {slide, value} or {target, hex}

function svgEl(paths, cls) { return icon(paths, cls); }
function star(cls) {
  const s = document.createElementNS(SVGNS, "svg");
  s.setAttribute("viewBox", "0 0 100 100");
  s.setAttribute("class", cls || "star");
  s.setAttribute("aria-hidden", "true");
  const p = document.createElementNS(SVGNS, "path");
  p.setAttribute("d", STAR_PATH);
  s.appendChild(p);
  return s;
}
// A picture that is replaced by `fallback()` (or just removed) when it fails.
function picture(src, cls, fallback) {
  const im = h("img", { class: cls, src: src, alt: "", draggable: "false" });
  im.addEventListener("error", () => { if (fallback) im.replaceWith(fallback()); else im.remove(); });
  return im;
}
const card = (title, ...kids) => h("section", { class: "card" }, title ? h("h2", { text: title }) : null, ...kids);
const hint = (text) => h("p", { class: "hint", text: text });
const chip = (label, on, act, v, extra) => h("button", Object.assign({ type: "button", class: "chip" + (on ? " on" : ""), "data-act": act, "data-v": v }, extra || {}), label);
const button = (label, cls, act, v) => h("button", { type: "button", class: "btn" + (cls ? " " + cls : ""), "data-act": act, "data-v": v }, label);
// Icons more than one page uses.
Object.assign(ICON, {
  search: '<circle cx="11" cy="11" r="6.5"/><path d="M16 16l4 4"/>',
  pencil: '<path d="M5 19l1-4 9.5-9.5a2.1 2.1 0 0 1 3 3L9 18z"/><path d="M13.5 7.5l3 3"/>',
});
// An on/off switch; a disabled one cannot be turned (the page says why).
function toggle(label, on, act, disabled) {
  return h("button", { type: "button", class: "tgl", role: "switch", "aria-checked": on ? "true" : "false", "data-act": act, disabled: disabled === true },
    h("span", { class: "tt", text: label }), h("span", { class: "tk", "aria-hidden": "true" }));
}
const iconButton = (paths, title, act, v) => h("button", { type: "button", class: "ib sm", title: title, "data-act": act, "data-v": v }, svgEl(paths));

// A list row's name editor: the field (keyed `key`, Enter sends `okAct`
// with the item's id, Escape cancels), OK and Annuler.
function nameEditor(key, okAct, id, max) {
  return h("div", { class: "grow edit" },
    h("input", { class: "in", "data-k": key, "data-enter": okAct, "data-v": id, "data-esc": "", maxlength: max, spellcheck: "false", placeholder: "Nom", dir: "auto" }),
    button("OK", "primary", okAct, id),
    button("Annuler", "quiet", "cancel"));
}
// Opens a name editor at the next drawing, holding the current name, focused.
function openNameEditor(key, name) {
  seeds[key] = name;
  autoFocus = key;
}
// The trimmed text of a name editor.
const editedName = (key) => { const f = fieldOf(key); return f ? f.value.trim() : ""; };

// Two-step deletion: a cross first, then "Sûr ?", which sends `cmd` with `args`.
function deleteButton(key, cmd, args, title) {
  if (confirmDel === key) {
    return h("button", { type: "button", class: "btn danger", "data-act": "del", "data-cmd": cmd, "data-args": JSON.stringify(args) }, "Sûr ?");
  }
  return iconButton(ICON.close, title || "Supprimer", "askdel", key);
}
ACTIONS.askdel = (el) => { confirmDel = el.dataset.v; };
ACTIONS.del = (el) => {
  let args = {};
  try { args = JSON.parse(el.dataset.args); } catch (err) { /* built by this page: always JSON */ }
  ipc(el.dataset.cmd, args);
};
ACTIONS.page = (el) => { showPage(el.dataset.v); return false; };

// ---- sliders -------------------------------------------------------------------
// While moving, the page keeps its own value and sends it with commit false at
// most once a frame; letting go sends it once more with commit true.
const SLIDERS = {};  // name → {min, max, unit, send(value, commit)}, added by the pages
const clampInt = (v, lo, hi, dflt) => (Number.isInteger(v) ? Math.min(hi, Math.max(lo, v)) : dflt);
const sliderText = (v, unit) => v + " " + unit;
function slider(name, label, value) {
  const d = SLIDERS[name];
  if (released && released.slide === name) value = released.value;
  const pc = ((value - d.min) / (d.max - d.min)) * 100;
  const input = h("input", { type: "range", min: d.min, max: d.max, step: 1, value: value, dir: "ltr", "data-slide": name, "data-k": "slide-" + name, style: "--p:" + pc + "%" });
  input.value = String(value);
  return h("label", { class: "slider" }, h("span", { class: "sl", text: label }), input,
    h("span", { class: "val", translate: d.unit === "%" ? null : "no", text: sliderText(value, d.unit) }));
}
let slide = null;  // the slider being moved: {el, name, start, value, moved, raf}
function startSlide(el) {
  if (slide && slide.el === el) return;
  if (slide) endSlide();
  slide = { el: el, name: el.dataset.slide, start: Number(el.value), value: Number(el.value), raf: 0 };
  dragging = true;
}
function moveSlide(el) {
  startSlide(el);
  const d = SLIDERS[slide.name];
  slide.value = Number(el.value);
  if (slide.value !== slide.start) slide.moved = true;
  el.style.setProperty("--p", ((slide.value - d.min) / (d.max - d.min)) * 100 + "%");
  const val = el.parentNode && el.parentNode.querySelector(".val");
  if (val) val.textContent = sliderText(slide.value, d.unit);
  if (!slide.raf) {
    const s = slide;
    s.raf = requestAnimationFrame(() => { s.raf = 0; if (slide === s) SLIDERS[s.name].send(s.value, false); });
  }
}
function endSlide() {
  const s = slide;
  if (!s) return;
  slide = null;
  if (s.raf) cancelAnimationFrame(s.raf);
  // Moved and brought back still ends with the value to keep.
  if (s.moved) {
    SLIDERS[s.name].send(s.value, true);
    released = { slide: s.name, value: s.value };
  }
  dragging = false;
  renderPanel(true);
}

// ---- colours: the theme previews and the colour editor -------------------------
const hexOf = (t) => { const m = /^#?([0-9a-fA-F]{6})$/.exec(String(t).trim()); return m ? "#" + m[1].toLowerCase() : null; };
const rgbOf = (x) => { const n = parseInt(x.slice(1), 16); return [(n >> 16) & 255, (n >> 8) & 255, n & 255]; };
const hexOfRgb = (c) => "#" + c.map((v) => Math.min(255, Math.max(0, Math.round(v))).toString(16).padStart(2, "0")).join("");
function rgbToHsv(c) {
  const [r, g, b] = c.map((v) => v / 255);
  const mx = Math.max(r, g, b), d = mx - Math.min(r, g, b);
  let hue = 0;
  if (d) {
    if (mx === r) hue = ((g - b) / d) % 6;
    else if (mx === g) hue = (b - r) / d + 2;
    else hue = (r - g) / d + 4;
    hue *= 60;
    if (hue < 0) hue += 360;
  }
  return { h: Math.min(hue, 359.9), s: mx ? d / mx : 0, v: mx };
}
function hsvToHex(c) {
  const f = (n) => { const k = (n + c.h / 60) % 6; return c.v - c.v * c.s * Math.max(0, Math.min(k, 4 - k, 1)); };
  return hexOfRgb([f(5) * 255, f(3) * 255, f(1) * 255]);
}
// The same luminance and mixing as the core's palette, for the previews.
function luminance(x) {
  const [r, g, b] = rgbOf(x).map((v) => { v /= 255; return v <= 0.04045 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4); });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}
const mixHex = (a, b, t) => { const x = rgbOf(a), y = rgbOf(b); return hexOfRgb(x.map((v, i) => (y[i] - v) * t + v)); };
// Custom properties that draw a preview of personal colours.
function previewVars(c) {
  const bg = hexOf(str(c.bg)) || "#101014", accent = hexOf(str(c.accent)) || "#8fb0ff";
  const light = luminance(bg) >= 0.22;
  const text = hexOf(str(c.text)) || mixHex(light ? "#161616" : "#f2f2f2", accent, 0.06);
  return "--bar:" + bg + ";--field:" + mixHex(bg, light ? "#ffffff" : "#000000", light ? 0.6 : 0.12) +
    ";--border:" + mixHex(bg, text, 0.15) + ";--accent:" + accent + ";--star:" + accent + ";--text:" + text;
}

// ---- theme swatches (Général and Apparence) ---------------------------------
const myThemes = () => arr(S.myThemes).filter((t) => t && typeof t === "object" && uint(t.id) > 0)
  .map((t) => ({ id: uint(t.id), name: str(t.name), bg: str(t.bg), accent: str(t.accent), text: str(t.text), img: str(t.img), logo: str(t.logo) }));
const lookFile = (name) => "/look/" + encodeURIComponent(name);
// The theme applied now: a built-in id, "my" + custom theme id, or "perso".
function appliedTheme() {
  const theme = str(S.theme);
  if (theme !== "perso") return theme;
  const mine = uint(S.myTheme);
  return mine && myThemes().some((t) => t.id === mine) ? "my" + mine : "perso";
}
function themePreview(o) {
  return h("span", { class: "swp", "data-theme": o.theme || null, style: o.vars || null, "aria-hidden": "true" },
    o.img ? picture(lookFile(o.img), "swi") : null,
    o.logo ? picture(lookFile(o.logo), "swl", () => star()) : star(),
    h("span", { class: "swf" }));
}
function swatch(o, name, on, act, v, own) {
  return h("button", { type: "button", class: "sw" + (on ? " on" : ""), "data-act": act, "data-v": v, title: own ? name : null, translate: own ? "no" : null },
    themePreview(o), h("span", { class: "swn", text: name }));
}
function swatches() {
  const applied = appliedTheme();
  const list = [];
  for (const t of arr(S.themes)) {
    if (!t || typeof t !== "object" || !str(t.id)) continue;
    list.push(swatch({ theme: str(t.id) }, str(t.name) || str(t.id), applied === str(t.id), "theme", str(t.id)));
  }
  for (const t of myThemes()) {
    list.push(swatch({ vars: previewVars(t), img: t.img, logo: t.logo }, t.name, applied === "my" + t.id, "myapply", t.id, true));
  }
  list.push(swatch({ vars: previewVars(obj(S.custom)) }, "Perso", applied === "perso", "theme", "perso"));
  return h("div", { class: "swatches" }, list);
}
ACTIONS.theme = (el) => ipc("theme", { id: el.dataset.v });
ACTIONS.myapply = (el) => ipc("mytheme.apply", { id: Number(el.dataset.v) });

// ---- the frame ------------------------------------------------------------------
// A field of the body by its key.
const fieldOf = (k) => Array.from($("pbody").querySelectorAll("input[data-k]")).find((i) => i.dataset.k === k) || null;
// Only the pages that are built are listed and can be shown; another
// page asked for (by an address or a button) shows the general page.
const pageOrMenu = (name) => (PAGES.some((p) => p.name === name) ? name : "menu");
function renderNav() {
  const navKey = JSON.stringify([page, PAGES.map((p) => p.count())]);
  const list = $("pnav-list");
  if (list._k === navKey) return;
  list._k = navKey;
  list.textContent = "";
  for (const { name, label, icon: paths, count } of PAGES) {
    const ct = count();
    list.appendChild(h("button", { type: "button", class: "pn" + (name === page ? " on" : ""), "data-page": name, title: label },
      svgEl(paths), h("span", { class: "nm", text: label }), h("span", { class: "ct" + (ct === "0" ? " zero" : ""), text: ct })));
  }
}
function showPage(name) {
  page = pageOrMenu(name);
  keepPlace();
  confirmDel = null;
  editTheme = 0;
  for (const reset of EDIT_RESETS) reset();
  seeds = {};
  autoFocus = "";
  $("pbody").scrollTop = 0;
  renderPanel(true);
}

// What the user is in the middle of: typed values and the focused field.
function rememberInputs(box) {
  const vals = {};
  let focus = null;
  for (const i of box.querySelectorAll("input[data-k]")) {
    const focused = document.activeElement === i;
    if (focused) {
      focus = { k: i.dataset.k };
      try { focus.a = i.selectionStart; focus.b = i.selectionEnd; } catch (err) { /* no text selection here */ }
    }
    // A field showing a value of the snapshot keeps its own text only while typed in.
    if (i.type === "range" || (i.hasAttribute("data-live") && !focused)) continue;
    vals[i.dataset.k] = i.value;
  }
  return { vals: vals, focus: focus };
}
function restoreInputs(box, kept) {
  const byKey = new Map();
  for (const i of box.querySelectorAll("input[data-k]")) {
    byKey.set(i.dataset.k, i);
    if (i.type === "range") continue;
    const v = kept.vals[i.dataset.k];
    if (i.value === "" && typeof v === "string") i.value = v;
    if (i.value === "" && i.hasAttribute("data-live")) i.value = i.getAttribute("data-live");
  }
  const f = kept.focus && byKey.get(kept.focus.k);
  const target = f || (autoFocus && byKey.get(autoFocus));
  if (target) {
    target.focus();
    try {
      if (f && typeof kept.focus.a === "number") target.setSelectionRange(kept.focus.a, kept.focus.b);
      else if (!f) target.select();
    } catch (err) { /* not a text field */ }
  }
  autoFocus = "";
}

function renderPanel(force) {
  if (!S) return;
  // A new snapshot: the core's values count again.
  if (!force && released) { released = null; force = true; }
  const ps = obj(S.page);
  if (uint(ps.seq) > seq) {
    seq = uint(ps.seq);
    const name = str(ps.name);
    page = pageOrMenu(name);
    keepPlace();
    confirmDel = null; editTheme = 0; seeds = {}; autoFocus = "";
    $("pbody").scrollTop = 0;
    force = true;
  }
  if (dragging) return;  // a slider or knob is held; redrawn when let go
  page = pageOrMenu(page);
  renderNav();
  const shown = PAGES.find((p) => p.name === page);
  const title = shown ? shown.title : "";
  setText($("ptitle"), title);
  $("pback").hidden = page === "menu";
  document.title = T(title) + " · vesk";
  setText($("pver"), "vesk " + str(S.version));

  const key = JSON.stringify([page, S]);
  if (!force && key === bodyKey) return;
  bodyKey = key;
  const body = $("pbody");
  const kept = rememberInputs(body);
  Object.assign(kept.vals, seeds);
  seeds = {};
  const top = body.scrollTop;
  const wrap = h("div", { class: "pwrap" });
  if (shown) shown.render(wrap);
  body.replaceChildren(wrap);
  body.scrollTop = top;
  restoreInputs(wrap, kept);
}

// One handler for every action of the pages. Each action ends the transient
// edit states (unless it opens one); the page is then drawn again.
ACTIONS.cancel = () => {};
function runAction(name, el, e) {
  const f = ACTIONS[name];
  if (!f) return;
  confirmDel = null;
  editTheme = 0;
  for (const reset of EDIT_RESETS) reset();
  if (f(el, e) !== false) renderPanel(true);
}

$("pnav-list").addEventListener("click", (e) => {
  const b = e.target.closest(".pn");
  if (b) showPage(b.dataset.page);
});
click("pback", () => showPage("menu"));
// Closing the settings closes their tab, like Ctrl+W.
click("pclose", () => ipc("key", { a: "closetab" }));

const pbody = $("pbody");
pbody.addEventListener("click", (e) => {
  const el = e.target.closest && e.target.closest("[data-act]");
  if (el && pbody.contains(el) && !el.disabled) runAction(el.dataset.act, el, e);
});
pbody.addEventListener("keydown", (e) => {
  const el = e.target;
  if (!el || el.tagName !== "INPUT") return;
  if (e.key === "Enter" && el.dataset.enter) {
    e.preventDefault();
    runAction(el.dataset.enter, el, e);
  } else if (e.key === "Escape" && el.hasAttribute("data-esc")) {
    e.preventDefault();
    runAction("cancel", el, e);
  } else if (el.classList.contains("bad")) {
    el.classList.remove("bad");
  }
});

// Sliders.
pbody.addEventListener("pointerdown", (e) => {
  if (e.target.matches && e.target.matches("input[data-slide]")) startSlide(e.target);
});
pbody.addEventListener("input", (e) => {
  if (e.target.matches && e.target.matches("input[data-slide]")) moveSlide(e.target);
});
pbody.addEventListener("change", (e) => {
  if (slide && slide.el === e.target) endSlide();
});

window.addEventListener("pointerup", () => { if (slide) endSlide(); });
window.addEventListener("pointercancel", () => { if (slide) endSlide(); });
window.addEventListener("blur", () => { if (slide) endSlide(); });

drawView = () => renderPanel();
