// The general settings page ("Général"): language, theme, search engine, tools.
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

function menuFooter() {
  return h("footer", { class: "pfoot" },
    h("span", { translate: "no", text: "vesk " + str(S.version) }),
    str(S.dataDir) ? h("span", { class: "path", text: "tes données : " + str(S.dataDir) }) : null);
}

// The sections of the Général page, in their order. Sound, "Rester
// connecté", "Nettoyage", "Anti-stream" and "Navigateur par défaut" join this
// list with the features they control; a section returning null is left out.
const MENU_SECTIONS = [secLang, secTheme, secEngine, secTools];
panelPage("menu", {
  label: "Général",
  icon: ICON.sliders,
  render: (box) => {
    for (const f of MENU_SECTIONS) { const el = f(); if (el) box.appendChild(el); }
    box.appendChild(menuFooter());
  },
});

