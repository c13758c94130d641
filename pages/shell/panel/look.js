// The look page ("Apparence"): theme, personal colours, the start page's logo
// and background, saved themes.
Object.assign(ICON, {
  palette: '<path d="M12 3.5a8.5 8.5 0 1 0 0 17c1.2 0 1.9-.8 1.9-1.8 0-1.1-1-1.6-1-2.6 0-.9.8-1.6 1.7-1.6h2a3.9 3.9 0 0 0 3.9-3.9c0-4-3.8-7.1-8.5-7.1z"/><circle cx="7.7" cy="11.2" r="1"/><circle cx="10" cy="7.6" r="1"/><circle cx="14.4" cy="7.6" r="1"/>',
  image: '<rect x="4" y="5" width="16" height="14" rx="2"/><circle cx="9" cy="10" r="1.6"/><path d="M20 15.5l-4.5-4.5L7 19"/>',
  video: '<rect x="3.5" y="6" width="12.5" height="12" rx="2"/><path d="M16 10.5l4.5-2.5v8L16 13.5"/>',
  dup: '<rect x="8.5" y="8.5" width="11" height="11" rx="2"/><path d="M15.5 8.5V6a1.5 1.5 0 0 0-1.5-1.5H6A1.5 1.5 0 0 0 4.5 6v8A1.5 1.5 0 0 0 6 15.5h2.5"/>',
});

SLIDERS.blur = { min: 0, max: 40, unit: "px", send: (v, commit) => ipc("bgfx", { blur: v, commit: commit }) };
SLIDERS.dim = { min: 0, max: 85, unit: "%", send: (v, commit) => ipc("bgfx", { dim: v, commit: commit }) };
SLIDERS.logo = { min: 32, max: 200, unit: "px", send: (v, commit) => ipc("logo.size", { v: v, commit: commit }) };

function secSwatches() {
  const mine = uint(S.myTheme), t = myThemes().find((x) => x.id === mine);
  const note = S.myDirty === true && t ? h("div", { class: "note" },
    h("span", { "data-tr": "" }, "Tu as modifié ", h("b", { translate: "no", text: t.name }), "."),
    button("Mettre à jour", "primary", "myupdate", t.id),
    button("Annuler", "", "myapply", t.id)) : null;
  return card("Thème", swatches(), note);
}
ACTIONS.myupdate = (el) => ipc("mytheme.update", { id: Number(el.dataset.v) });

function secLogo() {
  const L = obj(S.logo), own = L.custom === true;
  const prev = h("div", { class: "mprev" }, own ? picture("/logo?v=" + uint(L.v), "", () => star()) : star());
  return card("Logo de l'accueil", h("div", { class: "media" }, prev, h("div", { class: "grow" },
    h("div", { class: "btns" },
      button(own ? "Changer" : "Mettre mon image", own ? "" : "primary", "logopick"),
      own ? button("Remettre l'étoile", "quiet", "logoclear") : null),
    slider("logo", "Taille", clampInt(L.size, 32, 200, 84)))));
}
ACTIONS.logopick = () => ipc("logo.pick");
ACTIONS.logoclear = () => ipc("logo.clear");

function secBackground() {
  const B = obj(S.bg), on = B.image === true, video = on && B.video === true;
  const prev = h("div", { class: "mprev" }, on
    ? h("span", { class: "kind" }, svgEl(video ? ICON.video : ICON.image), h("span", { text: video ? "vidéo" : "image" }))
    : svgEl(ICON.image));
  return card("Fond de l'accueil",
    hint("Une image ou une vidéo (mp4, webm…). La vidéo tourne sans son et se met en pause quand l'onglet n'est pas affiché."),
    h("div", { class: "media" }, prev, h("div", { class: "grow" },
      h("div", { class: "btns" },
        button(on ? "Changer" : "Choisir une image ou une vidéo", on ? "" : "primary", "bgpick"),
        on ? button("Retirer", "quiet", "bgclear") : null),
      on ? slider("blur", "Flou", clampInt(B.blur, 0, 40, 0)) : null,
      on ? slider("dim", "Assombrir", clampInt(B.dim, 0, 85, 0)) : null)));
}
ACTIONS.bgpick = () => ipc("bgimage");
ACTIONS.bgclear = () => ipc("bgclear");

function secMyThemes() {
  const applied = appliedTheme();
  const rows = myThemes().map((t) => {
    const on = applied === "my" + t.id;
    const prev = themePreview({ vars: previewVars(t), img: t.img, logo: t.logo });
    if (editTheme === t.id) {
      return h("div", { class: "row" + (on ? " on" : "") }, prev,
        nameEditor("rename-" + t.id, "renameok", t.id, 40));
    }
    return h("div", { class: "row" + (on ? " on" : "") }, prev,
      h("div", { class: "grow" }, h("div", { class: "nm", translate: "no", title: t.name, text: t.name }),
        on ? h("div", { class: "sub", text: "Utilisé en ce moment" }) : null),
      h("div", { class: "acts" },
        on ? null : button("Utiliser", "", "myapply", t.id),
        iconButton(ICON.pencil, "Renommer", "rename", t.id),
        iconButton(ICON.dup, "Dupliquer", "mydup", t.id),
        deleteButton("t" + t.id, "mytheme.del", { id: t.id })));
  });
  return card("Mes thèmes",
    hint("Un thème enregistré garde tes couleurs, ton fond et ton logo. Tu peux en avoir plusieurs et passer de l'un à l'autre en un clic."),
    rows.length ? h("div", { class: "rows" }, rows) : null,
    h("div", { class: "saverow" },
      h("input", { class: "in", "data-k": "newtheme", "data-enter": "mysave", maxlength: 40, spellcheck: "false", placeholder: "Nom du nouveau thème" }),
      button("Enregistrer comme nouveau thème", "primary", "mysave")));
}
ACTIONS.rename = (el) => {
  const t = myThemes().find((x) => x.id === Number(el.dataset.v));
  if (!t) return;
  editTheme = t.id;
  openNameEditor("rename-" + t.id, t.name);
};
ACTIONS.renameok = (el) => {
  const id = Number(el.dataset.v), name = editedName("rename-" + id);
  if (name) ipc("mytheme.rename", { id: id, name: name });
};
ACTIONS.mydup = (el) => ipc("mytheme.dup", { id: Number(el.dataset.v) });
ACTIONS.mysave = () => {
  const field = fieldOf("newtheme");
  ipc("mytheme.save", { name: field ? field.value : "" });
  if (field) { field.value = ""; field.blur(); }
};

panelPage("look", {
  label: "Apparence",
  icon: ICON.palette,
  render: (box) => {
    box.append(secSwatches(), colourEditor(), secLogo(), secBackground(), secMyThemes());
  },
});

// ---- the colour editor ----------------------------------------------------------
let pickTarget = "bg";  // colour being edited: "bg", "accent" or "text"

const PRESETS = {
  accent: ["#ffffff", "#8fb0ff", "#7dd3fc", "#6ee7b7", "#bef264", "#fde047", "#fdba74", "#f87171", "#ff9ccf", "#c4b5fd"],
  bg: ["#000000", "#0b0b0f", "#111827", "#0b1a14", "#1a0f14", "#150f1f", "#1c1c1c", "#2b2118", "#f5f4f0", "#eef2f7"],
  text: ["#ffffff", "#e7e7e7", "#cbd5e1", "#dbe3f2", "#f4e1ec", "#fde68a", "#bbf7d0", "#1b1b1b", "#1e293b", "#3b2f2f"],
};
// The colour being edited: the stored personal colour, or for an automatic
// text colour the one on screen.
function editColour() {
  if (released && released.target === pickTarget) return released.hex;
  const c = hexOf(str(obj(S.custom)[pickTarget]));
  if (c) return c;
  if (pickTarget === "text") {
    let v = "";
    try { v = getComputedStyle(root).getPropertyValue("--text").trim(); } catch (err) { /* no style: default */ }
    const short = /^#([0-9a-fA-F])([0-9a-fA-F])([0-9a-fA-F])$/.exec(v);
    return hexOf(short ? "#" + short[1] + short[1] + short[2] + short[2] + short[3] + short[3] : v) || "#e7e7e7";
  }
  return pickTarget === "bg" ? "#101014" : "#8fb0ff";
}
// Hue and saturation survive colours that cannot hold them (greys, black):
// colours the page itself made keep the knob positions they came from, even
// when the core's answer arrives after the redraw that follows a drag.
const hsvMemo = new Map();  // target + colour → {h, s, v}
function rememberHsv(target, hex, c) {
  hsvMemo.delete(target + hex);
  hsvMemo.set(target + hex, { h: c.h, s: c.s, v: c.v });
  if (hsvMemo.size > 16) hsvMemo.delete(hsvMemo.keys().next().value);
}
function editHsv(hex) {
  const known = hsvMemo.get(pickTarget + hex);
  return Object.assign({ hex: hex }, known || rgbToHsv(rgbOf(hex)));
}
const hueCss = (hue) => "hsl(" + hue + ",100%,50%)";

function colourEditor() {
  const cur = editColour(), c = editHsv(cur);
  const targets = h("div", { class: "chips" },
    [["bg", "Fond"], ["accent", "Accent"], ["text", "Texte"]].map(([t, label]) => chip(label, pickTarget === t, "target", t)),
    pickTarget === "text" ? chip("Auto", str(obj(S.custom).text) === "", "autotext", null, { class: "chip aside" + (str(obj(S.custom).text) === "" ? " on" : "") }) : null);
  const sv = h("div", { class: "svsq", dir: "ltr", "data-drag": "sv", style: "--hue:" + hueCss(c.h) },
    h("i", { class: "knob", style: "left:" + c.s * 100 + "%;top:" + (1 - c.v) * 100 + "%;--c:" + cur }));
  const hue = h("div", { class: "huebar", dir: "ltr", "data-drag": "hue" },
    h("i", { class: "knob", style: "left:" + (c.h / 360) * 100 + "%;--c:" + hueCss(c.h) }));
  const presets = h("div", { class: "presets" }, PRESETS[pickTarget].map((p) =>
    h("button", { type: "button", class: "cdot" + (p === cur ? " on" : ""), style: "--c:" + p, title: p, translate: "no", "data-act": "preset", "data-v": p })));
  const hexRow = h("div", { class: "hexrow" },
    h("span", { class: "cur", style: "--c:" + cur }),
    h("input", { class: "in", "data-k": "hex", "data-live": cur, "data-enter": "hex", maxlength: 7, spellcheck: "false", autocomplete: "off", translate: "no", dir: "ltr" }),
    button("OK", "", "hex"));
  return card("Couleurs perso", targets,
    h("div", { class: "picker" }, h("div", { class: "pickl" }, sv, hue), h("div", { class: "pickr" }, presets, hexRow)),
    hint("Le reste (onglets, champs, texte) est calculé tout seul pour que ça reste lisible."));
}
const sendColour = (hex, commit) => ipc("custom", { [pickTarget]: hex, commit: commit });
ACTIONS.target = (el) => { if (PRESETS[el.dataset.v]) pickTarget = el.dataset.v; };
ACTIONS.autotext = () => { ipc("custom", { text: "", commit: true }); };
ACTIONS.preset = (el) => { sendColour(el.dataset.v, true); };
ACTIONS.hex = (el) => {
  const field = $("pbody").querySelector('input[data-k="hex"]');
  if (!field) return;
  const hex = hexOf(field.value);
  if (!hex) { field.classList.add("bad"); return false; }
  field.value = hex;
  field.blur();
  sendColour(hex, true);
};

// Dragging a knob: the colour follows at once on the page, goes to the core
// with commit false once a frame, and with commit true when let go.
let knob = null;  // {el, kind, pid, target, hsv, hex, raf}
function knobMove(e) {
  const k = knob, r = k.el.getBoundingClientRect();
  const x = r.width > 0 ? Math.min(1, Math.max(0, (e.clientX - r.left) / r.width)) : 0;
  const y = r.height > 0 ? Math.min(1, Math.max(0, (e.clientY - r.top) / r.height)) : 0;
  if (k.kind === "sv") { k.hsv.s = x; k.hsv.v = 1 - y; }
  else k.hsv.h = Math.min(359.9, x * 360);
  k.hex = hsvToHex(k.hsv);
  rememberHsv(k.target, k.hex, k.hsv);
  // Follow on the page without a redraw.
  const box = k.el.closest(".card");
  if (box) {
    const sv = box.querySelector(".svsq"), hue = box.querySelector(".huebar");
    sv.style.setProperty("--hue", hueCss(k.hsv.h));
    const ks = sv.firstChild.style;
    ks.left = k.hsv.s * 100 + "%"; ks.top = (1 - k.hsv.v) * 100 + "%"; ks.setProperty("--c", k.hex);
    hue.firstChild.style.left = (k.hsv.h / 360) * 100 + "%";
    hue.firstChild.style.setProperty("--c", hueCss(k.hsv.h));
    box.querySelector(".hexrow .cur").style.setProperty("--c", k.hex);
    const field = box.querySelector('input[data-k="hex"]');
    if (field) { field.value = k.hex; field.classList.remove("bad"); }
    for (const d of box.querySelectorAll(".cdot")) d.classList.toggle("on", d.dataset.v === k.hex);
  }
  if (!k.raf) k.raf = requestAnimationFrame(() => { k.raf = 0; if (knob === k) ipc("custom", { [k.target]: k.hex, commit: false }); });
}
function knobEnd() {
  const k = knob;
  if (!k) return;
  knob = null;
  if (k.raf) cancelAnimationFrame(k.raf);
  try { k.el.releasePointerCapture(k.pid); } catch (err) { /* already released */ }
  dragging = false;
  ipc("custom", { [k.target]: k.hex, commit: true });
  released = { target: k.target, hex: k.hex };
  renderPanel(true);
}

// The knobs are held with the pointer.
pbody.addEventListener("pointerdown", (e) => {
  const el = e.target.closest && e.target.closest("[data-drag]");
  if (!el || e.button !== 0 || knob) return;
  e.preventDefault();
  const start = editHsv(editColour());
  knob = { el: el, kind: el.dataset.drag, pid: e.pointerId, target: pickTarget, hsv: { h: start.h, s: start.s, v: start.v }, hex: start.hex, raf: 0 };
  dragging = true;
  try { el.setPointerCapture(e.pointerId); } catch (err) { /* the window listeners still see it */ }
  knobMove(e);
});
window.addEventListener("pointermove", (e) => { if (knob && e.pointerId === knob.pid) knobMove(e); });
const letGo = (e) => { if (knob && e.pointerId === knob.pid) knobEnd(); };
window.addEventListener("pointerup", letGo);
window.addEventListener("pointercancel", letGo);
window.addEventListener("blur", () => { if (knob) knobEnd(); });
