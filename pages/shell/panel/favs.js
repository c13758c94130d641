// The favourites page ("Favoris"): the starred pages, opened with a click
// (Ctrl+click or the middle button: in a new tab), put on the start page,
// renamed or removed.
Object.assign(ICON, {
  bookmark: '<path d="M7 4h10a1 1 0 0 1 1 1v15l-6-4-6 4V5a1 1 0 0 1 1-1z"/>',
  house: '<path d="M4 11l8-7 8 7"/><path d="M6 9.5V20h12V9.5"/>',
});

let editFav = 0;  // the favourite whose name field is open
EDIT_RESETS.push(() => { editFav = 0; });

const favList = () => arr(S.favs).filter((f) => f && typeof f === "object" && uint(f.id) > 0)
  .map((f) => ({ id: uint(f.id), name: str(f.name), url: str(f.url), icon: str(f.icon), home: f.home === true }));
// The address as a person reads it: no scheme, no "www.", no trailing "/".
const shortUrl = (u) => u.replace(/^[a-z][a-z0-9+.-]*:\/\//i, "").replace(/^www\./i, "").replace(/\/+$/, "");

function favRow(f) {
  const pic = h("span", { class: "favic" },
    iconOrLetter(f.icon && "/ico/" + encodeURIComponent(f.icon), f.name || shortUrl(f.url)));
  if (editFav === f.id) {
    return h("div", { class: "row" }, pic,
      nameEditor("favname-" + f.id, "favrenameok", f.id, 60));
  }
  return h("div", { class: "row favrow", "data-hay": (f.name + " " + f.url).toLowerCase() },
    h("button", { type: "button", class: "favopen grow", "data-act": "favopen", "data-v": f.id, title: f.url },
      pic,
      h("span", { class: "favtext" },
        h("span", { class: "nm", translate: "no", dir: "auto", text: f.name }),
        h("span", { class: "sub", translate: "no", dir: "ltr", text: shortUrl(f.url) }))),
    h("div", { class: "acts" },
      h("button", { type: "button", class: "ib sm" + (f.home ? " on" : ""), title: f.home ? "Retirer de l'accueil" : "Mettre sur l'accueil",
                    "aria-pressed": f.home ? "true" : "false", "data-act": "favhome", "data-v": f.id }, svgEl(ICON.house)),
      iconButton(ICON.pencil, "Renommer", "favrename", f.id),
      iconButton(ICON.close, "Retirer des favoris", "favdel", f.id)));
}

function filterFavs(rows, text) {
  const t = text.trim().toLowerCase();
  for (const r of rows.querySelectorAll(".favrow")) r.hidden = !!t && !r.dataset.hay.includes(t);
}

panelPage("favs", {
  label: "Favoris",
  icon: ICON.bookmark,
  count: () => String(favList().length),
  render: (box) => {
    const list = favList(), fav = obj(S.fav);
    const addOpen = fav.can === true && fav.on !== true;
    const rows = h("div", { class: "rows" }, list.map(favRow));
    const parts = [];
    if (addOpen) parts.push(h("div", { class: "btns" }, button("☆ Ajouter la page ouverte", "primary", "favadd")));
    if (list.length > 6) {
      const search = h("input", { class: "in", type: "search", "data-k": "favfilter", placeholder: "chercher dans les favoris", autocomplete: "off", spellcheck: "false", dir: "auto" });
      search.addEventListener("input", () => filterFavs(rows, search.value));
      // The typed filter survives redraws (the frame puts the value back).
      queueMicrotask(() => filterFavs(rows, search.value));
      parts.push(h("label", { class: "vsearch" }, svgEl(ICON.search), search));
    }
    if (list.length) {
      parts.push(rows);
      parts.push(hint("Clic = ouvrir ici, Ctrl+clic = nouvel onglet. La maison met le lien sur la page d'accueil."));
    } else {
      parts.push(h("div", { class: "empty", text: "Aucun favori. Clique sur ☆ dans la barre d'adresse (ou Ctrl+D) pour en ajouter." }));
    }
    box.appendChild(card("", ...parts));
  },
});

ACTIONS.favadd = () => ipc("fav.toggle");
ACTIONS.favopen = (el, e) => ipc("fav.open", { id: Number(el.dataset.v), newtab: !!(e && (e.ctrlKey || e.metaKey)) });
ACTIONS.favhome = (el) => {
  const f = favList().find((x) => x.id === Number(el.dataset.v));
  if (f) ipc("fav.home", { id: f.id, on: !f.home });
};
ACTIONS.favdel = (el) => ipc("fav.del", { id: Number(el.dataset.v) });
ACTIONS.favrename = (el) => {
  const f = favList().find((x) => x.id === Number(el.dataset.v));
  if (!f) return;
  editFav = f.id;
  openNameEditor("favname-" + f.id, f.name);
};
ACTIONS.favrenameok = (el) => {
  const id = Number(el.dataset.v);
  ipc("fav.edit", { id: id, name: editedName("favname-" + id) });
};
// The middle button opens in a new tab too.
pbody.addEventListener("auxclick", (e) => {
  const el = e.button === 1 && e.target.closest && e.target.closest("[data-act='favopen']");
  if (!el) return;
  e.preventDefault();
  ipc("fav.open", { id: Number(el.dataset.v), newtab: true });
});
