// The general settings page ("Général"): language, sound, kept sites,
// clean-up, theme, search engine, tools, capture exclusion.
Object.assign(ICON, {
  sliders: '<path d="M4 7h9M17 7h3M4 17h3M11 17h9"/><circle cx="15" cy="7" r="2.2"/><circle cx="9" cy="17" r="2.2"/>',
  link: '<path d="M10 14a4 4 0 0 0 5.7 0l3-3a4 4 0 0 0-5.7-5.7l-1 1"/><path d="M14 10a4 4 0 0 0-5.7 0l-3 3a4 4 0 0 0 5.7 5.7l1-1"/>',
  ghost: '<path d="M6 19.5V11a6 6 0 0 1 12 0v8.5l-2-1.4-2 1.4-2-1.4-2 1.4-2-1.4z"/><path d="M10 10.5v1M14 10.5v1"/>',
  code: '<path d="M9 7l-5 5 5 5M15 7l5 5-5 5"/>',
  chevron: '<path d="M10 6l6 6-6 6"/>',
});

function secLang() {
  const cur = str(S.lang);
  const langs = arr(S.langs).filter((l) => Array.isArray(l) && str(l[0]));
  const known = langs.some((l) => l[0] === cur);
  return card("Langue", h("div", { class: "chips" },
    chip("Automatique", !known, "lang", ""),
    langs.map((l) => chip(str(l[1]) || l[0], l[0] === cur, "lang", l[0], { translate: "no", lang: l[0] }))));
}
ACTIONS.lang = (el) => ipc("lang", { id: el.dataset.v || "" });

// Sound: where vesk's pages play, how loud, and muted or not; only vesk's
// own sound, the rest of the desktop keeps its own. A chosen device that is
// unplugged stays chosen (the default plays meanwhile) and says so.
SLIDERS.volume = { min: 0, max: 100, unit: "%", send: (v, commit) => ipc("audio.vol", { v: v, commit: commit }) };
function secSound() {
  if (!S.audio || typeof S.audio !== "object") return null;
  const A = S.audio, dev = str(A.dev);
  const devices = arr(A.devices).filter((d) => d && typeof d === "object" && str(d.id));
  const gone = A.server !== false && dev !== "" && !devices.some((d) => d.id === dev);
  const name = (d) => str(d.name) || d.id;
  return card("Son",
    hint("vesk apparaît sous le nom « vesk » dans le mélangeur de volume du système. Choisis ici où sort son son, sans changer le reste du PC."),
    A.server === false ? hint("Aucun serveur de son : le réglage s'applique dès qu'il répond.") : null,
    h("div", { class: "chips" },
      chip("Suivre le système", dev === "", "audiodev", ""),
      devices.map((d) => chip(name(d), d.id === dev, "audiodev", d.id,
        { translate: "no", title: d.default === true ? "Sortie par défaut du système" : null })),
      gone ? chip("Sortie choisie débranchée", true, "audiodev", dev) : null),
    gone ? hint("Le son y retourne dès qu'elle est rebranchée.") : null,
    slider("volume", "Volume", clampInt(A.vol, 0, 100, 100)),
    toggle("Couper le son de vesk", A.mute === true, "audiomute"));
}
ACTIONS.audiodev = (el) => ipc("audio.dev", { id: el.dataset.v || "" });
ACTIONS.audiomute = () => ipc("audio.mute", { on: S.audio.mute !== true });

let keepGen = 0;  // bumped after adding a kept site: a fresh, empty field

function secKeep() {
  const site = str(S.site), on = S.siteKept === true;
  const kept = arr(S.kept).filter((k) => typeof k === "string" && k);
  return card("Rester connecté",
    hint("Ta session reste ouverte sur ces sites. Les cookies de tous les autres sites sont effacés quand tu fermes leurs onglets, et à la fermeture de vesk."),
    site ? h("div", { class: "saverow" }, button(on ? "Ne plus rester connecté sur " + site : "Rester connecté sur " + site, on ? "" : "primary", "keepsite")) : null,
    kept.length
      ? h("div", { class: "rows" }, kept.map((k) => h("div", { class: "row slim" },
          h("span", { class: "grow nm", text: k, translate: "no", dir: "ltr" }),
          iconButton(ICON.close, "Ne plus rester connecté", "unkeep", k))))
      : hint("Aucun site pour l'instant."),
    h("div", { class: "saverow" },
      h("input", { class: "in", "data-k": "keep-" + keepGen, "data-enter": "keepadd", maxlength: 2048, spellcheck: "false", autocapitalize: "off", placeholder: "wikipedia.org", translate: "no", dir: "ltr" }),
      button("Ajouter", "primary", "keepadd")));
}
ACTIONS.keepsite = () => ipc("keep", { site: str(S.site), on: S.siteKept !== true });
ACTIONS.unkeep = (el) => ipc("keep", { site: el.dataset.v, on: false });
ACTIONS.keepadd = () => {
  const f = fieldOf("keep-" + keepGen), site = f ? f.value.trim() : "";
  if (!site) { if (f) { f.classList.add("bad"); f.focus(); } return false; }
  ipc("keep", { site: site, on: true });
  keepGen++;
};

// "il y a 3 min", "à l'instant": from the seconds the snapshot gave and the
// time since that snapshot came, so that an open page does not show a stale
// age when it is drawn again.
let cleanSeen = { last: null, at: 0 };
function lastCleanLine(last) {
  if (!last || typeof last !== "object") return null;
  const n = uint(last.count), secs = uint(last.secs);
  if (cleanSeen.last !== last) cleanSeen = { last: last, at: Date.now() };
  const age = secs + Math.floor((Date.now() - cleanSeen.at) / 1000);
  const when = age < 60 ? "à l'instant" : "il y a " + Math.round(age / 60) + " min";
  return hint("Dernier ménage : " + n + " site" + (n > 1 ? "s" : "") + ", " + when);
}

function secClean() {
  const site = str(S.site);
  return card("Nettoyage",
    toggle("Effacer les cookies quand je ferme un onglet", S.autoclean === true, "autoclean"),
    h("div", { class: "saverow" },
      site ? button("Effacer " + site, "", "erasesite") : null,
      button("Nettoyer maintenant", "", "cleannow")),
    lastCleanLine(S.lastClean));
}
ACTIONS.autoclean = () => ipc("autoclean", { on: S.autoclean !== true });
ACTIONS.erasesite = () => ipc("erasesite");
ACTIONS.cleannow = () => ipc("cleannow");

function secTheme() {
  const tags = [];
  if (str(S.theme) === "perso") tags.push("perso");
  const bg = obj(S.bg);
  if (bg.image === true) tags.push(bg.video === true ? "vidéo" : "image");
  if (obj(S.logo).custom === true) tags.push("logo");
  return card("Thème", swatches(),
    h("button", { type: "button", class: "golook", "data-act": "page", "data-v": "look" },
      h("span", { text: "Couleurs, fond et logo de l'accueil" }),
      tags.map((t) => h("span", { class: "tag", text: t })),
      svgEl(ICON.chevron, "chev")));
}

function secEngine() {
  const cur = str(S.engine);
  const list = arr(S.engines).filter((e) => e && typeof e === "object" && str(e.id));
  return card("Moteur de recherche", h("div", { class: "chips" },
    list.map((e) => chip(str(e.name) || str(e.id), str(e.id) === cur, "engine", str(e.id), { translate: "no" }))));
}
ACTIONS.engine = (el) => ipc("engine", { id: el.dataset.v });

function secTools() {
  const tool = (paths, label, act) => h("button", { type: "button", class: "tool", "data-act": act }, svgEl(paths), h("span", { text: label }));
  return card("Outils",
    h("div", { class: "tools" },
      tool(ICON.link, "Copier le lien propre", "copyclean"),
      tool(ICON.ghost, "Onglet fantôme", "ghosttab"),
      tool(ICON.code, "Outils de dev (F12)", "devtools")),
    hint("Lien propre = sans les traqueurs (utm, fbclid, si=…). Onglet fantôme = rien n'est gardé, même pas les connexions (Ctrl+Maj+N)."));
}
ACTIONS.copyclean = () => ipc("copyclean");
ACTIONS.ghosttab = () => ipc("key", { a: "ghosttab" });
ACTIONS.devtools = () => ipc("devtools");

// Where the system gives no way to hide a window from capture, the switch
// stays off and says so.
function secStream() {
  const can = S.streamCan !== false;
  return card("Anti-stream",
    toggle("Invisible en stream et en partage d'écran", S.stream === true, "stream", !can),
    hint(can ? "Tu vois vesk normalement, mais OBS, Discord et les captures ne le voient pas. Aussi : clic droit sur la barre de titre."
             : "Anti-stream impossible sur ce système"));
}
ACTIONS.stream = () => ipc("stream", { on: S.stream !== true });

// The default browser: a check mark once the desktop names vesk, else the
// button that asks the desktop to (the status shown is always read back).
function secDefault() {
  if (typeof S.isDefault !== "boolean") return null;
  return card("Navigateur par défaut",
    S.isDefault ? h("p", { class: "hint", text: "\u2713 vesk est ton navigateur par défaut." })
                : h("div", { class: "saverow" }, button("Mettre par défaut", "", "dflt")));
}
ACTIONS.dflt = () => ipc("dflt.set");

function menuFooter() {
  return h("footer", { class: "pfoot" },
    h("span", { translate: "no", text: "vesk " + str(S.version) }),
    str(S.dataDir) ? h("span", { class: "path", text: "tes données : " + str(S.dataDir) }) : null);
}

// The sections of the Général page, in their order; a section returning
// null is left out.
const MENU_SECTIONS = [secLang, secSound, secKeep, secClean, secTheme, secEngine, secTools, secStream, secDefault];
panelPage("menu", {
  label: "Général",
  icon: ICON.sliders,
  render: (box) => {
    for (const f of MENU_SECTIONS) { const el = f(); if (el) box.appendChild(el); }
    box.appendChild(menuFooter());
  },
});

