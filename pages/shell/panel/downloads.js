// The downloads page ("Téléchargements"): where files go, the save dialog
// switch, the reputation check where the engine has one, this run's list
// with its progress and actions, and the diagnostic text for a bug report.
Object.assign(ICON, {
  download: '<path d="M12 4v11M7.5 10.5 12 15l4.5-4.5M5 19.5h14"/>',
  open: '<path d="M14 5h5v5M19 5l-8 8"/><path d="M17 14v4a1 1 0 0 1-1 1H6a1 1 0 0 1-1-1V8a1 1 0 0 1 1-1h4"/>',
  folder: '<path d="M3.5 7a1.5 1.5 0 0 1 1.5-1.5h4l2 2h8a1.5 1.5 0 0 1 1.5 1.5v8.5A1.5 1.5 0 0 1 19 19H5a1.5 1.5 0 0 1-1.5-1.5z"/>',
  retry: '<path d="M19 12a7 7 0 1 1-2.1-5"/><path d="M19 4.5V9h-4.5"/>',
});

const dlList = () => arr(S.dl).filter((d) => d && typeof d === "object" && uint(d.id) > 0)
  .map((d) => ({ id: uint(d.id), name: str(d.name), size: uint(d.size), total: uint(d.total), state: uint(d.state),
                 reason: str(d.reason), checking: d.checking === true, retry: d.retry === true }));

// "812 o", "1,5 Ko", "12 Mo", "1,2 Go": a comma before the one decimal, as
// the localisation patterns read it.
function byteText(n) {
  const units = ["o", "Ko", "Mo", "Go"];
  let v = n, u = 0;
  while (v >= 1024 && u < units.length - 1) { v /= 1024; u++; }
  const shown = u === 0 || v >= 100 ? String(Math.round(v)) : v.toFixed(1).replace(".", ",").replace(/,0$/, "");
  return shown + " " + units[u];
}

function dlStateLine(d) {
  if (d.state === 1) return h("span", { text: byteText(d.total || d.size) });
  if (d.state === 3) return h("span", { text: "annulé" });
  if (d.state === 2) return h("span", { class: "dlerr", text: d.reason || "échec" });
  if (d.checking) return h("span", { text: CHECKING_TEXT });
  if (d.size === 0) return h("span", { text: "démarrage…" });
  if (d.total === 0) return h("span", { text: byteText(d.size) + "…" });
  const pc = Math.min(100, Math.floor((d.size / d.total) * 100));
  return h("span", {}, h("span", { text: byteText(d.size) + " sur " + byteText(d.total) }), " · ", h("span", { text: pc + " %" }));
}

function dlRow(d) {
  const acts = [];
  if (d.state === 0) {
    acts.push(iconButton(ICON.close, "Annuler", "dlcancel", d.id));
  } else {
    if (d.state === 1) acts.push(iconButton(ICON.open, "Ouvrir", "dlopen", d.id));
    if (d.retry) acts.push(iconButton(ICON.retry, "Réessayer", "dlretry", d.id));
    if (d.state === 1) acts.push(iconButton(ICON.folder, "Afficher dans le dossier", "dlshow", d.id));
    acts.push(iconButton(ICON.close, "Retirer de la liste", "dlremove", d.id));
  }
  const bar = d.state === 0
    ? h("span", { class: "dlbar" + (d.total === 0 ? " unknown" : "") },
        h("i", { style: d.total ? "width:" + Math.min(100, (d.size / d.total) * 100) + "%" : "" }))
    : null;
  return h("div", { class: "row dlrow", "data-id": d.id, "data-state": d.state },
    h("span", { class: "gico", "aria-hidden": "true" }, svgEl(ICON.download)),
    h("div", { class: "grow" },
      h("div", { class: "nm", translate: "no", dir: "auto", title: d.name, text: d.name }),
      h("div", { class: "sub" }, dlStateLine(d)), bar),
    h("div", { class: "acts" }, ...acts));
}

// What the list says while the engine holds a file whose bytes are all in:
// Windows checks it there; elsewhere the engine is only finishing it.
const CHECKING_TEXT = "le moteur termine le fichier…";

panelPage("dl", {
  label: "Téléchargements",
  icon: ICON.download,
  count: () => String(dlList().length),
  render: (box) => {
    const cfg = obj(S.dlcfg), list = dlList();
    const ask = cfg.ask === true;
    box.appendChild(card("Où enregistrer",
      toggle("Demander où enregistrer chaque fichier", ask, "dlask"),
      h("div", { class: "row slim" },
        h("span", { class: "grow nm", translate: "no", dir: "ltr", title: str(cfg.dir), text: str(cfg.dir) }),
        button("Changer", "", "dldir"),
        cfg.custom === true ? iconButton(ICON.close, "Revenir à Téléchargements", "dldirreset") : null),
      hint(ask ? "La fenêtre « Enregistrer sous » s'ouvre dans ce dossier." : "Les fichiers vont directement dans ce dossier.")));
    // The reputation check exists only where the engine offers it.
    if (cfg.check === true) {
      const on = cfg.smartscreen === true;
      const held = on && list.some((d) => d.state === 0 && d.checking);
      box.appendChild(card("Vérification SmartScreen de Microsoft",
        toggle("Vérification SmartScreen de Microsoft", on, "dlsmart"),
        hint(on ? "Activée : Windows contrôle chaque fichier (l'adresse est envoyée à Microsoft). Il peut bloquer des fichiers sûrs mais peu connus, comme de petits .exe."
                : "Coupée : rien n'est envoyé à Microsoft et aucun fichier n'est bloqué. Ton antivirus vérifie quand même les fichiers."),
        held ? hint("Un fichier est retenu par la vérification de Windows. Coupe SmartScreen ci-dessus si tu as confiance, puis « Réessayer ».") : null));
    }
    const ended = list.some((d) => d.state !== 0);
    box.appendChild(card("Cette session",
      hint("Rien n'est gardé : cette liste disparaît quand tu fermes vesk."),
      list.length ? h("div", { class: "rows" }, list.map(dlRow)) : h("div", { class: "empty", text: "Aucun téléchargement pour l'instant." }),
      h("div", { class: "btns" },
        ended ? button("Vider la liste", "", "dlclear") : null,
        button("Copier les détails", "quiet", "dldiag")),
      hint("Pour aider k7mo si un téléchargement ne marche pas")));
  },
});

const dlId = (el) => ({ id: Number(el.dataset.v) });
ACTIONS.dlask = () => ipc("dl.ask", { on: obj(S.dlcfg).ask !== true });
ACTIONS.dlsmart = () => ipc("dl.smartscreen", { on: obj(S.dlcfg).smartscreen !== true });
ACTIONS.dldir = () => ipc("dl.dir");
ACTIONS.dldirreset = () => ipc("dl.dirreset");
ACTIONS.dlcancel = (el) => ipc("dl.cancel", dlId(el));
ACTIONS.dlopen = (el) => ipc("dl.open", dlId(el));
ACTIONS.dlshow = (el) => ipc("dl.show", dlId(el));
ACTIONS.dlretry = (el) => ipc("dl.retry", dlId(el));
ACTIONS.dlremove = (el) => ipc("dl.remove", dlId(el));
ACTIONS.dlclear = () => ipc("dl.clear");
ACTIONS.dldiag = () => ipc("dl.diag");
