// The password vault page ("Coffre").
// Three views of `vault`: no vault yet (create), locked (unlock), open (search,
// list, add form, security). A password reaches this page only when the user
// asks to see it (veskReveal) and leaves it 15 s later, or at once when the
// vault locks or the entry goes.
Object.assign(ICON, {
  lock: '<rect x="5" y="10.5" width="14" height="9.5" rx="2.2"/><path d="M8.5 10.5V8a3.5 3.5 0 0 1 7 0v2.5M12 14.3v2"/>',
  copy: '<rect x="8.5" y="8.5" width="11" height="11" rx="2"/><path d="M15.5 8.5V6a1.5 1.5 0 0 0-1.5-1.5H6A1.5 1.5 0 0 0 4.5 6v8A1.5 1.5 0 0 0 6 15.5h2.5"/>',
  eye: '<path d="M2.8 12s3.4-6.2 9.2-6.2 9.2 6.2 9.2 6.2-3.4 6.2-9.2 6.2S2.8 12 2.8 12z"/><circle cx="12" cy="12" r="2.8"/>',
  dice: '<rect x="4.5" y="4.5" width="15" height="15" rx="3"/><path d="M9 9h.01M15 9h.01M12 12h.01M9 15h.01M15 15h.01" stroke-width="2.6"/>',
  upload: '<path d="M12 15V4.5M7.5 9 12 4.5 16.5 9M5 19.5h14"/>',
});
const GEN_ALPHABET = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789-_!?@#%+=";
const LOCK_CHOICES = [1, 5, 10, 30, 60];  // minutes
const REVEAL_MS = 15000;
const WEAK_STARTS = ["1234", "azerty", "qwerty", "password", "motdepasse", "000"];
const STRENGTH = ["Très faible", "Faible", "Moyen", "Fort", "Très fort"];

let vaultAct = "";        // where the core's vault error is shown: "sec" (security), "add" (add form) or "" (top)
let vaultNote = null;     // a check made here before sending: {text, at} shown in place of the core's error
const revealed = new Map();  // entry id → {pass, timer}
let addGen = 0;           // bumped to give the add form empty fields after a save
let changeGen = 0, bindGen = 0;  // the same for the master-password fields, emptied once sent
let addSentOn = null;     // the snapshot current when vault.add was sent; the next one tells how it went
let genShown = false;     // the add form holds a generated password: shown in clear
let vaultSeq = -1;        // the page request the vault page last answered (focus on a new one)
let waitFor = null, waitDone = null, waitTimer = 0;  // the lock-out's end, counted from its snapshot

const vaultOf = () => obj(S.vault);
const vaultView = (v) => (v.unlocked === true ? "open" : v.exists === true ? "locked" : "new");
// Entries as sent, ids untouched: they go back to the core as the same numbers.
const vaultEntries = () => arr(vaultOf().entries).filter((e) => e && typeof e === "object" && typeof e.id === "number");
const entryIdOf = (el) => { const e = vaultEntries().find((x) => String(x.id) === el.dataset.v); return e ? e.id : null; };
// The text in a field of the body being replaced (the frame puts it back).
const typed = (k) => { const f = fieldOf(k); return f ? f.value : ""; };
const codePoints = (s) => Array.from(s).length;

function strength(p) {
  const n = codePoints(p);
  let score = (n >= 8) + (n >= 12) + (n >= 16);
  const classes = [/[a-z]/, /[A-Z]/, /[0-9]/, /[^a-zA-Z0-9]/].filter((r) => r.test(p)).length;
  if (classes >= 3) score++;
  const low = p.toLowerCase();
  if (new Set(Array.from(p)).size <= 1 || WEAK_STARTS.some((w) => low.startsWith(w))) score = 0;
  return Math.min(score, 4);
}
// The meter under a new master password; empty while its field is.
function paintMeter(m, p) {
  const s = strength(p);
  m.hidden = p === "";
  m.setAttribute("data-s", String(s));
  m.firstChild.firstChild.style.width = (s + 1) * 20 + "%";
  setText(m.lastChild, STRENGTH[s]);
}
function meterFor(input, k) {
  const m = h("div", { class: "meter", "aria-live": "polite" }, h("span", { class: "mbar" }, h("i")), h("span", { class: "ml" }));
  paintMeter(m, typed(k));
  input.addEventListener("input", () => paintMeter(m, input.value));
  return m;
}
function generatePassword() {
  const r = new Uint32Array(20);
  crypto.getRandomValues(r);
  let out = "";
  for (const x of r) out += GEN_ALPHABET[x % GEN_ALPHABET.length];
  r.fill(0);
  return out;
}
function secretField(k, placeholder, o) {
  return h("input", Object.assign({ class: "in", type: "password", "data-k": k, placeholder: placeholder, autocomplete: "off", autocapitalize: "off", spellcheck: "false", dir: "auto" }, o || {}));
}
const newPassProblem = (p, again) => (codePoints(p) < 8 ? "8 caractères minimum." : p !== again ? "Les deux mots de passe ne sont pas pareils." : "");

// The error line at one place: a local check's message, else the core's
// vault error where the last vault action belongs.
function errLine(at, view) {
  let m = vaultNote;
  if (!m) {
    const e = str(vaultOf().error);
    if (e) m = { text: e, at: view === "open" && (vaultAct === "sec" || vaultAct === "add") ? vaultAct : "" };
  }
  if (!m || (view === "open" ? m.at : "") !== at) return null;
  return h("p", { class: "verr", role: "alert", text: m.text });
}
function vaultSend(at, cmd, args) {
  vaultAct = at;
  vaultNote = null;
  ipc(cmd, args);
}

function vaultNew(v) {
  const first = secretField("vnew1", "mot de passe maître", { "data-enter": "vcreatenext" });
  return h("section", { class: "card vcard" },
    hint("Choisis un mot de passe maître. Il protège tous tes mots de passe et n'est enregistré nulle part : si tu l'oublies, le coffre est perdu."),
    h("div", { class: "vform" },
      first, meterFor(first, "vnew1"),
      secretField("vnew2", "encore une fois", { "data-enter": "vcreate" }),
      h("div", { class: "btns" }, button("Créer le coffre", "primary", "vcreate")),
      errLine("", "new")),
    // The sentence names the default delay; it is true only for that one.
    uint(v.lockMin) === 10 ? hint("Chiffré avec ton mot de passe maître (Argon2 + XChaCha20). Se reverrouille tout seul après 10 min.") : null);
}

// While a lock-out runs, "Ouvrir" waits; the snapshot gives the seconds left
// and none comes when they are over, so the page counts them itself.
function lockedOut(v) {
  if (v.wait === true) return true;
  const secs = uint(v.wait);
  if (!secs) return false;
  if (waitFor !== S) {
    waitFor = S;
    clearTimeout(waitTimer);
    const snap = S;
    waitTimer = setTimeout(() => { waitDone = snap; if (page === "coffre") renderPanel(true); }, secs * 1000);
  }
  return waitDone !== S;
}

function vaultLocked(v) {
  const out = lockedOut(v);
  // A login saved while locked waits for the vault to open: it says so.
  const waiting = v.pendingSave === true && S.login && typeof S.login === "object" ? str(S.login.site) : "";
  return h("section", { class: "card vcard vlock" },
    svgEl(ICON.lock, "vbig"),
    h("h2", { text: "Coffre verrouillé" }),
    h("div", { class: "vform" },
      h("div", { class: "vline" },
        secretField("vunlock", "mot de passe maître", { "data-enter": "vunlock" }),
        h("button", { type: "button", class: "btn primary", "data-act": "vunlock", disabled: out }, "Ouvrir")),
      errLine("", "locked")),
    waiting ? hint("Ensuite le mot de passe pour " + waiting + " sera enregistré.") : null,
    v.bound === true ? hint("Ce coffre est lié à ce PC.") : null);
}

function entryRow(e, here) {
  const id = String(e.id), site = str(e.site), user = str(e.user), shown = revealed.get(e.id);
  return h("div", { class: "vrow" + (here ? " here" : ""), "data-id": id, "data-hay": (site + " " + user).toLowerCase() },
    h("span", { class: "vav", translate: "no", "aria-hidden": "true", text: (site.trim()[0] || "?").toUpperCase() }),
    h("div", { class: "grow" },
      h("div", { class: "vsite", translate: "no", title: site, text: site }),
      user ? h("button", { type: "button", class: "vuser", translate: "no", "data-act": "vcopyuser", "data-v": id }, h("span", { text: user }), svgEl(ICON.copy))
        : h("div", { class: "vuser", text: "(sans identifiant)" }),
      shown ? h("div", { class: "vpass", translate: "no", text: shown.pass }) : null),
    h("div", { class: "acts" },
      here ? h("button", { type: "button", class: "btn sm", "data-act": "vfill", "data-v": id }, "Remplir") : null,
      iconButton(ICON.copy, "Copier le mot de passe", "vcopy", id),
      h("button", { type: "button", class: "ib sm" + (shown ? " on" : ""), title: "Voir 15 s", "aria-pressed": shown ? "true" : "false", "data-act": "vreveal", "data-v": id }, svgEl(ICON.eye)),
      deleteButton(id, "vault.del", { id: e.id })));
}
// Rows stay built; the search only hides those that do not match.
function applyFilter(list, text) {
  if (!list) return;
  const f = text.trim().toLowerCase();
  let any = false;
  for (const r of list.querySelectorAll(".vrow")) {
    r.hidden = !!f && !r.dataset.hay.includes(f);
    if (!r.hidden) any = true;
  }
  const none = list.querySelector(".vnone");
  if (none) none.hidden = any;
}

function vaultList(v) {
  const site = str(S.site);
  const all = vaultEntries();
  // The current site's logins first, then by site name (stable: saved order within a site).
  const list = all.slice().sort((a, b) => {
    const ha = !!site && a.site === site, hb = !!site && b.site === site;
    if (ha !== hb) return ha ? -1 : 1;
    const sa = str(a.site), sb = str(b.site);
    return sa < sb ? -1 : sa > sb ? 1 : 0;
  });
  const search = h("input", { class: "in", type: "search", "data-k": "vfilter", placeholder: "rechercher (" + all.length + ")", autocomplete: "off", spellcheck: "false", dir: "auto" });
  const rows = h("div", { class: "vlist" },
    list.map((e) => entryRow(e, !!site && e.site === site)),
    all.length ? h("div", { class: "empty vnone", text: "Rien ne correspond." }) : h("div", { class: "empty", text: "Coffre vide. Connecte-toi sur un site : vesk te proposera de garder le mot de passe." }));
  applyFilter(rows, typed("vfilter"));
  search.addEventListener("input", () => applyFilter(rows, search.value));
  const pass = secretField("vadd-pass-" + addGen, "mot de passe", { type: genShown ? "text" : "password", "data-enter": "vadd" });
  return h("section", { class: "card vcard" },
    h("div", { class: "vtools" },
      h("label", { class: "vsearch" }, svgEl(ICON.search), search),
      h("button", { type: "button", class: "btn", "data-act": "vimport" }, svgEl(ICON.upload), "Importer"),
      h("button", { type: "button", class: "btn", "data-act": "vlock" }, svgEl(ICON.lock), "Verrouiller")),
    errLine("", "open"),
    rows,
    h("div", { class: "vadd" },
      h("input", { class: "in", "data-k": "vadd-site-" + addGen, "data-enter": "vadd", placeholder: "site (ex : wikipedia.org)", autocomplete: "off", autocapitalize: "off", spellcheck: "false", dir: "auto" }),
      h("input", { class: "in", "data-k": "vadd-user-" + addGen, "data-enter": "vadd", placeholder: "identifiant ou e-mail", autocomplete: "off", autocapitalize: "off", spellcheck: "false", dir: "auto" }),
      h("div", { class: "vpassbox" }, pass,
        h("button", { type: "button", class: "btn", "data-act": "vgen" }, svgEl(ICON.dice), "Générer"),
        button("Ajouter", "primary", "vadd"))),
    errLine("add", "open"));
}

ACTIONS.vfill = (el) => ipc("vault.fill", { id: Number(el.dataset.v) });

// The login the bar offers to save, asked here too.
function vaultOffer() {
  const o = S.login;
  if (!o || typeof o !== "object" || !str(o.site)) return null;
  const site = str(o.site), user = str(o.user), verb = o.update === true ? "Mettre à jour" : "Enregistrer";
  return h("section", { class: "card vcard vnotice" },
    h("p", { text: user ? verb + " " + user + " sur " + site + " ?" : verb + " pour " + site + " ?" }),
    h("div", { class: "btns" },
      button(o.update === true ? "Mettre à jour" : "Enregistrer", "primary", "vofferyes"),
      button("Pas maintenant", "quiet", "voffernot"),
      button("Jamais ici", "quiet", "voffernever")));
}
ACTIONS.vofferyes = () => ipc("login.save");
ACTIONS.voffernot = () => ipc("login.dismiss");
ACTIONS.voffernever = () => ipc("login.never");

// Sites where no login is ever offered, each to be offered again.
function vaultNever(v) {
  const list = arr(v.never).filter((x) => typeof x === "string" && x);
  if (!list.length) return null;
  return h("section", { class: "card vcard" },
    h("h2", { text: "Jamais proposés" }),
    hint("vesk ne propose pas d'enregistrer les mots de passe sur ces sites."),
    h("div", { class: "rows" }, list.map((site) => h("div", { class: "row slim" },
      h("span", { class: "grow nm", translate: "no", dir: "ltr", text: site }),
      button("Proposer à nouveau", "quiet", "vneverdel", site)))));
}
ACTIONS.vneverdel = (el) => ipc("login.neverdel", { site: el.dataset.v });

// The import's summary, its parts apart so that each is translated:
// "3 mots de passe importés · 1 déjà là. Connexion gardée sur 2 sites."
function importSummary(msg) {
  const m = /^(.*)\. (Connexion gardée sur .*)\.$/.exec(msg);
  const sep = (t) => h("span", { text: t, translate: "no" });
  const parts = (m ? m[1] : msg).split(" · ").map((t, i) => [i ? sep(" · ") : null, h("span", { text: t })]);
  return h("p", { class: "vsummary" }, parts, m ? [sep(". "), h("span", { text: m[2] }), sep(".")] : null);
}

// After an import: what came in, and a reminder that the file still holds
// every password in clear, with a one-click delete.
function vaultImportNotice(v) {
  const r = obj(v.import);
  if (!str(r.msg)) return null;
  const name = str(r.file).split(/[\\/]/).pop();
  return h("section", { class: "card vcard vnotice" },
    importSummary(str(r.msg)),
    hint("« " + name + " » contient tes mots de passe en clair : mieux vaut le supprimer maintenant qu'ils sont dans le coffre."),
    h("div", { class: "btns" },
      button("Supprimer le fichier", "danger", "vimportdel"),
      button("Garder le fichier", "quiet", "vimportok")));
}

function vaultImportHelp() {
  return h("p", { class: "hint", "data-tr": "" },
    "Un export ", h("b", { text: "CSV", translate: "no" }), " de Chrome, Edge, Brave, Firefox, Bitwarden, 1Password, KeePass, Proton Pass… ou un ",
    h("b", { text: ".txt", translate: "no" }), " avec une ligne par compte : ", h("code", { text: "site ; identifiant ; mot de passe" }),
    " (ou ", h("code", { text: "site:identifiant:mot de passe" }), "). Les sites importés restent connectés.");
}
ACTIONS.vimport = () => { vaultAct = ""; ipc("vault.import"); };
ACTIONS.vimportok = () => ipc("vault.importok");
ACTIONS.vimportdel = () => ipc("vault.importdel");

function vaultSecurity(v) {
  const min = uint(v.lockMin), bound = v.bound === true;
  const fresh = secretField("vchg1-" + changeGen, "nouveau mot de passe", { "data-enter": "vchange" });
  return h("section", { class: "card vcard" },
    h("h2", { text: "Sécurité" }),
    h("div", { class: "vsub" },
      h("h3", { text: "Verrouillage automatique" }),
      h("div", { class: "chips" }, LOCK_CHOICES.map((m) => chip(m === 60 ? "1 h" : m + " min", min === m, "vlockmin", m))),
      toggle("Verrouiller dès que vesk est réduit", v.lockHidden === true, "vlockhidden")),
    h("div", { class: "vsub" },
      h("h3", { text: "Changer le mot de passe maître" }),
      h("div", { class: "vgrid" },
        secretField("vold-" + changeGen, "mot de passe actuel", { "data-enter": "vchange" }),
        fresh, meterFor(fresh, "vchg1-" + changeGen),
        secretField("vchg2-" + changeGen, "encore une fois", { "data-enter": "vchange" })),
      h("div", { class: "btns" }, button("Changer", "", "vchange"))),
    h("div", { class: "vsub" },
      h("h3", { text: bound ? "Coffre lié à ce PC" : "Lier le coffre à ce PC" }),
      // On this system the binding is a key in the session's keyring.
      hint(bound
        ? "Le coffre est aussi verrouillé par le trousseau de ta session : copié sur un autre PC, il ne s'ouvre pas, même avec le bon mot de passe."
        : "Ajoute la protection de ta session : une clé gardée dans le trousseau du système. Si quelqu'un copie le fichier du coffre, il ne pourra pas l'ouvrir ailleurs, même avec ton mot de passe. Évite-le si tu utilises vesk sur une clé USB."),
      h("div", { class: "vline" },
        secretField("vbind-" + bindGen, "mot de passe maître", { "data-enter": "vbind" }),
        button(bound ? "Détacher de ce PC" : "Lier à ce PC", "", "vbind"))),
    errLine("sec", "open"),
    hint("Chiffré avec Argon2id (128 Mo) et XChaCha20-Poly1305. Après 3 erreurs de mot de passe, vesk impose une attente. Les mots de passe sont effacés de la mémoire au verrouillage."));
}

function dropReveals(keep) {
  for (const [id, r] of revealed) {
    if (keep && keep.has(id)) continue;
    clearTimeout(r.timer);
    revealed.delete(id);
  }
}

// Sections of the open vault, in their order.
const VAULT_OPEN_SECTIONS = [vaultOffer, vaultImportNotice, vaultList, vaultImportHelp, vaultNever, vaultSecurity];
panelPage("coffre", {
  label: "Coffre",
  title: "Coffre à mots de passe",
  icon: ICON.lock,
  count: () => (obj(S.vault).unlocked === true ? "ouvert" : ""),
  render: (box) => drawVault(box),
});
function drawVault(box) {
  const v = vaultOf(), view = vaultView(v);
  const before = $("pbody").firstElementChild;
  const sameView = !!before && before.getAttribute("data-vault") === view;
  // A page request (vault button, vesk://coffre, an unlock asked by a page)
  // or a new view puts the keyboard in the password to type.
  const fresh = !sameView || seq !== vaultSeq;
  vaultSeq = seq;
  if (!sameView) vaultNote = null;
  box.setAttribute("data-vault", view);

  if (view === "open") dropReveals(new Set(vaultEntries().map((e) => e.id)));
  else dropReveals();
  // The first snapshot after vault.add tells whether it was saved.
  if (addSentOn && S !== addSentOn) {
    if (view === "open" && v.error == null && !vaultNote) {
      addGen++;
      genShown = false;
      autoFocus = "vadd-site-" + addGen;
    }
    addSentOn = null;
  }

  if (view === "new") {
    box.appendChild(vaultNew(v));
    if (fresh) autoFocus = "vnew1";
  } else if (view === "locked") {
    box.appendChild(vaultLocked(v));
    if (fresh) autoFocus = "vunlock";
  } else {
    for (const f of VAULT_OPEN_SECTIONS) { const el = f(v); if (el) box.appendChild(el); }
  }
}

ACTIONS.vcreatenext = () => {
  const again = fieldOf("vnew2");
  if (again && again.value === "") { again.focus(); return false; }
  return ACTIONS.vcreate();
};
ACTIONS.vcreate = () => {
  const p = typed("vnew1"), problem = newPassProblem(p, typed("vnew2"));
  if (problem) { vaultNote = { text: problem, at: "" }; return; }
  vaultSend("", "vault.create", { pass: p });
};
ACTIONS.vunlock = () => {
  if (lockedOut(vaultOf())) return false;
  const pass = typed("vunlock");
  // A wrong password is typed again from an empty field, never corrected.
  const field = fieldOf("vunlock");
  if (field) field.value = "";
  vaultSend("", "vault.unlock", { pass: pass });
};
ACTIONS.vlock = () => ipc("vault.lock");
ACTIONS.vcopy = (el) => { const id = entryIdOf(el); if (id !== null) ipc("vault.copy", { id: id, vesk: "pass" }); };
ACTIONS.vcopyuser = (el) => { const id = entryIdOf(el); if (id !== null) ipc("vault.copy", { id: id, vesk: "user" }); };
ACTIONS.vreveal = (el) => {
  const id = entryIdOf(el);
  if (id === null) return;
  // A second click hides the password before its time.
  const r = revealed.get(id);
  if (r) { clearTimeout(r.timer); revealed.delete(id); return; }
  ipc("vault.reveal", { id: id });
};
ACTIONS.vgen = () => {
  const f = fieldOf("vadd-pass-" + addGen);
  if (!f) return;
  f.value = generatePassword();
  genShown = true;
};
ACTIONS.vadd = () => {
  addSentOn = S;
  vaultSend("add", "vault.add", { site: typed("vadd-site-" + addGen), user: typed("vadd-user-" + addGen), pass: typed("vadd-pass-" + addGen) });
};
ACTIONS.vlockmin = (el) => ipc("vault.lockmin", { min: Number(el.dataset.v) });
ACTIONS.vlockhidden = () => ipc("vault.lockhidden", { on: vaultOf().lockHidden !== true });
// Master-password fields are emptied once sent: they hold the key to everything.
ACTIONS.vchange = () => {
  const g = changeGen, p = typed("vchg1-" + g), problem = newPassProblem(p, typed("vchg2-" + g));
  if (problem) { vaultNote = { text: problem, at: "sec" }; return; }
  vaultSend("sec", "vault.change", { old: typed("vold-" + g), pass: p });
  changeGen++;
};
ACTIONS.vbind = () => {
  const p = typed("vbind-" + bindGen);
  if (!p) { vaultNote = { text: "Tape ton mot de passe maître pour confirmer.", at: "sec" }; return; }
  vaultSend("sec", "vault.bind", { pass: p, on: vaultOf().bound !== true });
  bindGen++;
};
// Deleting an entry reports its failure at the top, like the list it came from.
const deleteAny = ACTIONS.del;
ACTIONS.del = (el, e) => {
  if (el.dataset.cmd === "vault.del") { vaultAct = ""; vaultNote = null; }
  return deleteAny(el, e);
};

window.veskReveal = function (id, pass) {
  if (typeof id !== "number" || typeof pass !== "string" || !S || vaultOf().unlocked !== true) return;
  const old = revealed.get(id);
  if (old) clearTimeout(old.timer);
  const r = { pass: pass, timer: 0 };
  r.timer = setTimeout(() => {
    if (revealed.get(id) !== r) return;
    revealed.delete(id);
    if (page === "coffre") renderPanel(true);
  }, REVEAL_MS);
  revealed.set(id, r);
  if (page === "coffre") renderPanel(true);
};
