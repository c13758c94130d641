// The games page ("Gaming"): the side column switch, the shortcuts with
// their order and names, the platforms to add, a site and a program.
Object.assign(ICON, {
  pad: '<path d="M7.5 8h9a4.5 4.5 0 0 1 4.3 5.8l-1 3.4a2.2 2.2 0 0 1-3.8.8L14 16h-4l-2 2a2.2 2.2 0 0 1-3.8-.8l-1-3.4A4.5 4.5 0 0 1 7.5 8z"/><path d="M8 11v3M6.5 12.5h3"/><circle cx="15.5" cy="12" r=".6"/><circle cx="17" cy="13.5" r=".6"/>',
  up: '<path d="M12 18V6M6.5 11.5 12 6l5.5 5.5"/>',
  down: '<path d="M12 6v12M6.5 12.5 12 18l5.5-5.5"/>',
  plus: '<path d="M12 5v14M5 12h14"/>',
  pencil: '<path d="M5 19l1-4 9.5-9.5a2.1 2.1 0 0 1 3 3L9 18z"/><path d="M13.5 7.5l3 3"/>',
});

let editGame = 0;  // shortcut whose name field is open
EDIT_RESETS.push(() => { editGame = 0; });
let gameGen = 0;   // bumped after adding a site: fresh, empty fields

const gamesOf = () => obj(S.games);
const gameList = () => arr(gamesOf().list).filter((g) => g && typeof g === "object" && uint(g.id) > 0)
  .map((g) => ({ id: uint(g.id), name: str(g.name), kind: str(g.kind), installed: g.installed === true, icon: str(g.icon), path: str(g.path), url: str(g.url), web: g.web === true }));

function kindText(g) {
  if (g.kind === "prog") return g.installed ? "Jeu ou programme" : "Programme introuvable";
  if (g.kind === "app") return g.installed ? "Appli installée" : "Appli pas installée : ouvre le site";
  return "Site";
}
// An address shown without its scheme, "www." and trailing "/".
const gameAddress = (u) => u.replace(/^https?:\/\//i, "").replace(/^www\./i, "").replace(/\/$/, "");

function gameRow(g, i, count) {
  const pic = h("span", { class: "gico", "aria-hidden": "true" }, iconOrLetter(g.icon && "/ico/" + encodeURIComponent(g.icon), g.name));
  if (editGame === g.id) {
    return h("div", { class: "row" }, pic,
      nameEditor("grename-" + g.id, "grenameok", g.id, 40));
  }
  const where = g.kind === "prog" ? g.path : gameAddress(g.url);
  const choice = g.kind === "app" && g.installed
    ? h("div", { class: "chips gway" },
        chip("Appli", !g.web, "gweb", g.id, { "data-on": "0" }),
        chip("Site", g.web, "gweb", g.id, { "data-on": "1" }))
    : null;
  return h("div", { class: "row game-row", "data-id": g.id }, pic,
    h("div", { class: "grow" },
      h("div", { class: "nm", translate: "no", dir: "auto", title: g.name, text: g.name }),
      h("div", { class: "sub" }, h("span", { class: "kind", text: kindText(g) }),
        where ? h("span", { class: "where", translate: "no", dir: "ltr", title: where, text: where }) : null)),
    choice,
    h("div", { class: "acts" },
      i > 0 ? iconButton(ICON.up, "Monter", "gmove", g.id + ":-1") : null,
      i < count - 1 ? iconButton(ICON.down, "Descendre", "gmove", g.id + ":1") : null,
      iconButton(ICON.pencil, "Renommer", "grename", g.id),
      deleteButton("g" + g.id, "games.del", { id: g.id })));
}

function secGameSide() {
  return card("Réglages Gaming", toggle("Afficher le panneau Gaming à gauche", gamesOf().side !== false, "gside"));
}

function secGameList() {
  const list = gameList();
  return card("Tes raccourcis",
    hint("Un clic ouvre l'appli si elle est installée (Steam, Discord, Epic…), sinon son site. Ctrl+clic ou clic molette : toujours le site, dans un nouvel onglet."),
    list.length ? h("div", { class: "rows" }, list.map((g, i) => gameRow(g, i, list.length))) : hint("Aucun raccourci."));
}

function secCatalog() {
  const rows = arr(gamesOf().catalog).filter((c) => c && typeof c === "object" && str(c.key));
  if (!rows.length) return null;
  return card("Plateformes", h("div", { class: "chips" },
    rows.map((c) => h("button", { type: "button", class: "chip gchip", "data-act": "gadd", "data-v": str(c.key), translate: "no" },
      svgEl(ICON.plus), str(c.name) || str(c.key)))));
}

function secAddSite() {
  return card("Ajouter un site", h("div", { class: "saverow gsite" },
    h("input", { class: "in", "data-k": "gsite-name-" + gameGen, "data-enter": "gsite", maxlength: 40, spellcheck: "false", placeholder: "Nom", dir: "auto" }),
    h("input", { class: "in", "data-k": "gsite-url-" + gameGen, "data-enter": "gsite", spellcheck: "false", autocapitalize: "off", placeholder: "Adresse", dir: "ltr" }),
    button("Ajouter", "primary", "gsite")));
}

function secAddProgram() {
  return card("Ajouter un jeu",
    hint("Un programme, une AppImage, un script ou un raccourci d'application (.desktop) : il se lance d'un clic depuis le panneau."),
    h("div", { class: "saverow" }, h("button", { type: "button", class: "btn", "data-act": "gprog" }, svgEl(ICON.pad), "Choisir un jeu ou un programme…")));
}

ACTIONS.gside = () => ipc("games.side", { on: gamesOf().side === false });
ACTIONS.gweb = (el) => ipc("games.web", { id: Number(el.dataset.v), on: el.dataset.on === "1" });
ACTIONS.gmove = (el) => {
  const [id, dir] = el.dataset.v.split(":").map(Number);
  ipc("games.move", { id: id, dir: dir });
};
ACTIONS.grename = (el) => {
  const g = gameList().find((x) => x.id === Number(el.dataset.v));
  if (!g) return;
  editGame = g.id;
  openNameEditor("grename-" + g.id, g.name);
};
ACTIONS.grenameok = (el) => {
  const id = Number(el.dataset.v), name = editedName("grename-" + id);
  if (name) ipc("games.rename", { id: id, name: name });
};
ACTIONS.gadd = (el) => ipc("games.add", { key: el.dataset.v });
ACTIONS.gsite = () => {
  const name = fieldOf("gsite-name-" + gameGen), url = fieldOf("gsite-url-" + gameGen);
  const address = url ? url.value.trim() : "";
  if (!address) { if (url) { url.classList.add("bad"); url.focus(); } return false; }
  ipc("games.addsite", { name: name ? name.value.trim() : "", url: address });
  gameGen++;
};
ACTIONS.gprog = () => ipc("games.addprog");

panelPage("gaming", {
  label: "Gaming",
  icon: ICON.pad,
  count: () => String(gameList().length),
  render: (box) => {
    for (const f of [secGameSide, secGameList, secCatalog, secAddSite, secAddProgram]) { const el = f(); if (el) box.appendChild(el); }
  },
});
