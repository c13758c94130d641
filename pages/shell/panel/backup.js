// The backup page ("Sauvegarde"): make a backup, import one, open the
// folder, the vault switch (kept in the page) and the daily switch, and the
// list of restore points with restore, export and delete.
Object.assign(ICON, {
  backup: '<path d="M12 3.5a8.5 8.5 0 1 1-8.1 6"/><path d="M3.5 4.5v5h5"/><path d="M12 8v4.5l3 2"/>',
  export: '<path d="M12 15V4M7.5 8.5 12 4l4.5 4.5M5 14v4.5a1 1 0 0 0 1 1h12a1 1 0 0 0 1-1V14"/>',
});

let backupVault = true;      // include the vault in the next backup
let confirmRestore = "";     // archive whose restore choice is open

const backupList = () => arr(obj(S.backup).list).filter((b) => b && typeof b === "object" && str(b.name))
  .map((b) => ({ name: str(b.name), kind: str(b.kind), created: uint(b.created), size: uint(b.size),
                 vault: b.vault === true, exts: uint(b.exts), foreign: b.foreign === true }));

function backupKind(b) {
  if (b.name.startsWith("vesk-importee-")) return "Importée";
  if (b.kind === "auto") return "Automatique";
  if (b.kind === "avant") return "Avant restauration";
  return "Manuelle";
}

// The date and time in the page's language.
function backupDate(secs) {
  const d = new Date(secs * 1000);
  try {
    return d.toLocaleString(window.__veskLang || "fr", { dateStyle: "medium", timeStyle: "short" });
  } catch (err) {
    return d.toISOString().slice(0, 16).replace("T", " ");
  }
}

function backupRow(b) {
  const sub = [backupKind(b), byteText(b.size)];
  // Another account's vault would not open here: said, and not offered.
  if (b.vault) sub.push(b.foreign ? str(obj(S.backup).foreign_text) : "avec le coffre");
  if (b.exts) sub.push(b.exts + " extension(s)");
  const acts = confirmRestore === b.name
    ? [button("Restaurer", "primary", "bkrestore", b.name),
       b.vault && !b.foreign ? button("Avec le coffre", "", "bkrestorevault", b.name) : null,
       button("Annuler", "quiet", "cancel")]
    : [button("Restaurer", "", "bkaskrestore", b.name),
       iconButton(ICON.export, "Exporter…", "bkexport", b.name),
       deleteButton("bk:" + b.name, "backup.delete", { name: b.name })];
  return h("div", { class: "row bkrow", "data-name": b.name },
    h("span", { class: "gico", "aria-hidden": "true" }, svgEl(ICON.backup)),
    h("div", { class: "grow" },
      h("div", { class: "nm", dir: "auto", text: backupDate(b.created) }),
      h("div", { class: "sub" }, ...sub.flatMap((t, i) => (i ? [" · ", h("span", { text: t })] : [h("span", { text: t })])))),
    h("div", { class: "acts" }, ...acts));
}

panelPage("backup", {
  label: "Sauvegarde",
  icon: ICON.backup,
  count: () => String(backupList().length),
  render: (box) => {
    const st = obj(S.backup), list = backupList();
    const busy = st.busy === true;
    const create = button(busy ? "Sauvegarde en cours…" : "Créer une sauvegarde", "primary", "bkcreate");
    create.disabled = busy;
    box.appendChild(card("Sauvegarde",
      hint("Une sauvegarde garde tes réglages, ton thème, ton fond et ton logo, tes favoris, l'accueil, le panneau Gaming et la liste de tes extensions. Le coffre peut y être ajouté : il reste chiffré."),
      toggle("Inclure le coffre (il reste chiffré)", backupVault, "bkvault"),
      h("div", { class: "btns" }, create,
        button("Importer un fichier…", "", "bkimport"),
        button("Ouvrir le dossier", "quiet", "bkfolder")),
      toggle("Sauvegarde automatique chaque jour (les 7 dernières sont gardées)", st.auto !== false, "bkauto")));
    box.appendChild(card("Points de restauration",
      list.length ? h("div", { class: "rows" }, list.map(backupRow)) : h("div", { class: "empty", text: "Aucune sauvegarde pour l'instant." }),
      hint("Restaurer redémarre vesk. Une sauvegarde « Avant restauration » est faite juste avant, pour pouvoir revenir en arrière. « Avec le coffre » remplace aussi tes mots de passe actuels.")));
  },
});

EDIT_RESETS.push(() => { confirmRestore = ""; });
ACTIONS.bkvault = () => { backupVault = !backupVault; };
ACTIONS.bkcreate = () => ipc("backup.create", { vault: backupVault });
ACTIONS.bkauto = () => ipc("backup.auto", { on: obj(S.backup).auto === false });
ACTIONS.bkimport = () => ipc("backup.import");
ACTIONS.bkfolder = () => ipc("backup.folder");
ACTIONS.bkexport = (el) => ipc("backup.export", { name: el.dataset.v });
ACTIONS.bkaskrestore = (el) => { confirmRestore = el.dataset.v; };
ACTIONS.bkrestore = (el) => ipc("backup.restore", { name: el.dataset.v, vault: false });
ACTIONS.bkrestorevault = (el) => ipc("backup.restore", { name: el.dataset.v, vault: true });
