// The extensions page ("Extensions"): the store search and add field, the
// message line, the installed list with its switches, pins and details
// (what each extension may do, and on which sites), updates, loading an
// unpacked folder, and the suggestions.
Object.assign(ICON, {
  puzzle: '<path d="M9 4.5a2 2 0 0 1 4 0V6h4v4h1.5a2 2 0 0 1 0 4H17v4.5H6V14h1.5a2 2 0 0 0 0-4H6V6h3z"/>',
  pin: '<path d="M9 4h6l-1 5 3 3H7l3-3zM12 12v8"/>',
  gear: '<circle cx="12" cy="12" r="3"/><path d="M12 3v3M12 18v3M3 12h3M18 12h3M5.6 5.6l2.1 2.1M16.3 16.3l2.1 2.1M5.6 18.4l2.1-2.1M16.3 7.7l2.1-2.1"/>',
  info: '<circle cx="12" cy="12" r="8.5"/><path d="M12 11v5M12 8h.01"/>',
  left: '<path d="M14.5 6 8.5 12l6 6"/>',
  right: '<path d="M9.5 6l6 6-6 6"/>',
  open: ICON.open || '<path d="M14 5h5v5M19 5l-8 8"/>',
});

// What a permission lets an extension do, in words.
const PERM_LABELS = {
  tabs: "Voir tes onglets", storage: "Garder ses propres données", unlimitedStorage: "Stockage illimité",
  cookies: "Cookies des sites", webRequest: "Voir le trafic réseau", webRequestBlocking: "Bloquer des requêtes",
  declarativeNetRequest: "Bloquer des requêtes", declarativeNetRequestWithHostAccess: "Bloquer des requêtes",
  declarativeNetRequestFeedback: "Voir les requêtes bloquées", scripting: "Modifier les pages",
  activeTab: "Agir sur la page quand tu cliques", contextMenus: "Menu clic droit", notifications: "Notifications",
  alarms: "Tâches programmées", history: "Historique", downloads: "Téléchargements",
  clipboardRead: "Lire le presse-papiers", clipboardWrite: "Écrire dans le presse-papiers", bookmarks: "Favoris",
  management: "Gérer les autres extensions", privacy: "Réglages de confidentialité", proxy: "Proxy",
  nativeMessaging: "Parler aux programmes du PC", identity: "Ton compte Google", geolocation: "Ta position",
  webNavigation: "Suivre la navigation", offscreen: "Page cachée", sidePanel: "Panneau latéral",
  topSites: "Sites les plus visités", browsingData: "Effacer les données de navigation", sessions: "Onglets récents",
  idle: "Inactivité", tts: "Lecture vocale",
};

const extState = () => obj(S.ext);
const extList = () => arr(extState().installed).filter((x) => x && typeof x === "object" && str(x.id))
  .map((x) => ({ id: str(x.id), name: str(x.name), version: str(x.version), enabled: x.enabled === true,
                 popup: x.popup === true, options: x.options === true, live: x.live === true, pinned: x.pinned === true }));

function extPerms(d) {
  const chips = arr(d.perms).filter((p) => typeof p === "string").map((p) => h("span", { class: "chip static", text: PERM_LABELS[p] || p }));
  const sites = arr(d.sites).filter((p) => typeof p === "string");
  if (d.allSites === true) chips.push(h("span", { class: "chip static warn", text: "Lire et modifier tous les sites" }));
  else if (sites.length) chips.push(h("span", { class: "chip static", translate: "no", text: sites.slice(0, 6).join(", ") + (sites.length > 6 ? "…" : "") }));
  return chips.length ? h("div", { class: "chips" }, chips) : hint("Rien de spécial.");
}

function extSiteAccess(x, d) {
  const custom = Array.isArray(d.custom) ? d.custom.filter((p) => typeof p === "string") : null;
  if (d.allSites !== true && custom === null) return null;
  const box = [h("h3", { text: "Accès aux sites" }),
    h("div", { class: "chips" },
      chip("Tous les sites", custom === null, "extsites", x.id, { "data-all": "1" }),
      chip("Seulement certains sites", custom !== null, "extsites", x.id, { "data-all": "0" }))];
  if (custom !== null) {
    box.push(custom.length
      ? h("div", { class: "rows" }, custom.map((site) => h("div", { class: "row slim" },
          h("span", { class: "grow nm", translate: "no", text: site }),
          h("button", { type: "button", class: "ib sm", title: "Supprimer", "data-act": "extsitedel", "data-v": x.id, "data-site": site }, svgEl(ICON.close)))))
      : hint("Aucun site : l'extension ne touche à aucune page."));
    box.push(h("div", { class: "row slim" },
      h("input", { class: "in grow", "data-k": "extsite", "data-enter": "extsiteadd", "data-v": x.id, placeholder: "Ajouter un site", spellcheck: "false", dir: "ltr" }),
      button("Ajouter un site", "", "extsiteadd", x.id)));
  }
  return h("div", { class: "extsites" }, box);
}

// What of its blocking rules the engine could not take, as the host noted it
// (technical lines, shown as written).
function extRuleNotes(d) {
  const notes = arr(d.rules).filter((n) => typeof n === "string");
  if (!notes.length) return null;
  const shown = notes.slice(0, 20).map((n) => h("div", { class: "sub", translate: "no", dir: "ltr", text: n }));
  if (notes.length > 20) shown.push(h("div", { class: "sub", translate: "no", text: "+ " + (notes.length - 20) }));
  return h("div", { class: "extrules" }, h("h3", { text: "Règles de blocage non appliquées" }), shown);
}

function extDetails(x) {
  const e = extState(), d = obj(e.detail);
  if (str(e.open) !== x.id || !e.detail) return null;
  const pins = arr(e.pins), at = pins.indexOf(x.id);
  const local = arr(e.local).includes(x.id);
  return h("div", { class: "extdetail" },
    str(d.desc) ? h("p", { class: "desc", dir: "auto", text: str(d.desc) }) : null,
    h("div", { class: "sub" }, h("span", { text: "Version" }), " ", h("span", { translate: "no", text: x.version }),
      " · ", h("span", { text: "Taille" }), " ", h("span", { text: byteText(uint(d.size)) }),
      " · ", h("span", { translate: "no", text: "ID " + x.id })),
    h("h3", { text: "Ce qu'elle peut faire" }), extPerms(d), extSiteAccess(x, d), extRuleNotes(d),
    h("div", { class: "btns" },
      local ? null : button("Vérifier les mises à jour", "", "extupdate", x.id),
      button("Ouvrir le dossier", "quiet", "extfolder", x.id),
      local ? null : button("Voir sur le Chrome Web Store", "quiet", "extstore", x.id),
      at >= 0 ? iconButton(ICON.left, "Déplacer à gauche", "extleft", x.id) : null,
      at >= 0 ? iconButton(ICON.right, "Déplacer à droite", "extright", x.id) : null));
}

function extRow(x) {
  const ready = obj(extState().ready);
  const sub = [h("span", { translate: "no", text: x.version })];
  if (!x.live && x.enabled) sub.push(" · ", h("span", { text: "au prochain lancement" }));
  if (typeof ready[x.id] === "string") sub.push(" · ", h("span", { class: "ok", text: "mise à jour prête" }));
  return h("div", { class: "extitem" + (str(extState().open) === x.id ? " open" : "") },
    h("div", { class: "row", "data-id": x.id },
      h("button", { type: "button", class: "tgl mini", style: "flex:0 0 auto;width:auto", role: "switch", "aria-checked": x.enabled ? "true" : "false",
        title: x.enabled ? "Désactiver" : "Activer", "data-act": "exttoggle", "data-v": x.id }, h("span", { class: "tk", "aria-hidden": "true" })),
      h("div", { class: "grow" },
        h("div", { class: "nm", translate: "no", dir: "auto", text: x.name }),
        h("div", { class: "sub" }, sub)),
      h("div", { class: "acts" },
        iconButton(ICON.info, "Détails et accès aux sites", "extdetails", x.id),
        iconButton(ICON.pin, x.pinned ? "Désépingler de la barre" : "Épingler dans la barre", "extpin", x.id),
        x.popup || x.options ? button("Ouvrir", "quiet", "extopen", x.id) : null,
        x.options ? iconButton(ICON.gear, "Réglages de l'extension", "extoptions", x.id) : null,
        deleteButton(x.id, "ext.del", { id: x.id }))),
    extDetails(x));
}

function extFound(e) {
  if (e.searching === true) return hint("Recherche sur le Chrome Web Store…");
  if (typeof e.found === "string") return hint(e.found);
  const hits = arr(e.found).filter((x) => x && typeof x === "object" && str(x.id));
  if (!hits.length) return null;
  return h("div", { class: "rows" }, hits.map((x) => h("div", { class: "row slim" },
    str(x.icon) ? picture(str(x.icon), "gico") : h("span", { class: "gico", "aria-hidden": "true" }, svgEl(ICON.puzzle)),
    h("span", { class: "grow nm", translate: "no", dir: "auto", text: str(x.name) }),
    x.installed === true ? h("span", { class: "sub", text: "installée" }) : button("Ajouter", "primary", "extinstall", str(x.id)))));
}

panelPage("ext", {
  label: "Extensions",
  icon: ICON.puzzle,
  count: () => String(extList().filter((x) => x.enabled).length),
  render: (box) => {
    const e = extState(), list = extList();
    box.appendChild(card("Ajouter une extension",
      h("div", { class: "row slim" },
        h("input", { class: "in grow", "data-k": "extq", "data-enter": "extsearch", placeholder: "Chercher : bloqueur de pub, mode sombre, traduction…", spellcheck: "false", dir: "auto" }),
        button("Chercher", "primary", "extsearch"),
        str(e.query) ? iconButton(ICON.close, "Effacer la recherche", "extclear") : null),
      extFound(e),
      str(e.msg) ? h("p", { class: "msg", dir: "auto", text: str(e.msg) }) : null,
      e.busy === true ? h("span", { class: "dlbar unknown" }, h("i")) : null,
      e.restart === true ? button("Redémarrer vesk", "primary", "extrestart") : null));
    box.appendChild(card("Installées",
      list.length ? h("div", { class: "rows" }, list.map(extRow)) : h("div", { class: "empty", text: "Aucune pour l'instant." }),
      hint("« Ouvrir » affiche le menu de l'extension juste sous la barre. L'épingle la met dans la barre pour l'avoir en un clic. Ses réglages : bouton engrenage."),
      h("div", { class: "btns" },
        list.length ? button(e.updating === true ? "Recherche de mises à jour…" : "Tout mettre à jour", "", "extupdateall") : null,
        button("Charger un dossier (développeur)…", "quiet", "extunpacked"))));
    const popular = arr(e.popular).filter((x) => x && typeof x === "object" && str(x.id));
    box.appendChild(card("Suggestions", h("div", { class: "rows" }, popular.map((x) => h("div", { class: "row slim" },
      h("span", { class: "gico", "aria-hidden": "true" }, svgEl(ICON.puzzle)),
      h("div", { class: "grow" }, h("div", { class: "nm", translate: "no", text: str(x.name) }), h("div", { class: "sub", text: str(x.desc) })),
      x.installed === true ? h("span", { class: "sub", text: "installée" }) : button("Ajouter", "", "extinstall", str(x.id)))))));
  },
});

const extId = (el) => ({ id: el.dataset.v });
ACTIONS.extsearch = () => {
  const f = fieldOf("extq"), q = f ? f.value.trim() : "";
  if (q) ipc("ext.search", { q: q });
};
ACTIONS.extclear = () => { const f = fieldOf("extq"); if (f) f.value = ""; ipc("ext.search", { q: "" }); };
ACTIONS.extinstall = (el) => ipc("ext.add", { input: el.dataset.v });
ACTIONS.exttoggle = (el) => ipc("ext.toggle", extId(el));
ACTIONS.extdetails = (el) => ipc("ext.details", extId(el));
ACTIONS.extpin = (el) => ipc("ext.pin", extId(el));
ACTIONS.extopen = (el) => ipc("ext.open", extId(el));
ACTIONS.extoptions = (el) => ipc("ext.options", extId(el));
ACTIONS.extupdate = (el) => ipc("ext.update", extId(el));
ACTIONS.extupdateall = () => ipc("ext.update", {});
ACTIONS.extfolder = (el) => ipc("ext.folder", extId(el));
ACTIONS.extstore = (el) => ipc("ext.store", extId(el));
ACTIONS.extleft = (el) => ipc("ext.move", { id: el.dataset.v, dir: -1 });
ACTIONS.extright = (el) => ipc("ext.move", { id: el.dataset.v, dir: 1 });
ACTIONS.extunpacked = () => ipc("ext.unpacked");
ACTIONS.extrestart = () => ipc("restart");
ACTIONS.extsites = (el) => ipc("ext.sites", { id: el.dataset.v, all: el.dataset.all === "1" });
ACTIONS.extsitedel = (el) => ipc("ext.sitedel", { id: el.dataset.v, site: el.dataset.site });
ACTIONS.extsiteadd = (el) => {
  const f = fieldOf("extsite"), site = f ? f.value.trim() : "";
  if (site) { f.value = ""; ipc("ext.siteadd", { id: el.dataset.v, site: site }); }
};
