// The side column: one button per game shortcut, and the gaming settings.
let sideKey = "";
function renderSide() {
  const games = arr(S.games).filter((g) => g && typeof g === "object");
  const key = JSON.stringify(games.map((g) => [uint(g.id), str(g.name), str(g.icon), g.on === true]));
  if (key === sideKey) return;  // unchanged: no repaint
  sideKey = key;
  const box = $("games");
  box.textContent = "";
  for (const g of games) {
    const b = document.createElement("button");
    b.type = "button";
    b.className = "game" + (g.on === true ? " on" : "");
    b.dataset.id = String(uint(g.id));
    b.title = str(g.name);
    b.setAttribute("translate", "no");
    b.appendChild(iconOrLetter(str(g.icon) && "/ico/" + encodeURIComponent(str(g.icon)), str(g.name)));
    box.appendChild(b);
  }
}
const gameOf = (e) => e.target.closest && e.target.closest(".game");
$("games").addEventListener("click", (e) => {
  const b = gameOf(e);
  if (b) ipc("games.open", { id: Number(b.dataset.id), site: e.ctrlKey || e.shiftKey });
});
$("games").addEventListener("auxclick", (e) => {
  const b = gameOf(e);
  if (b && e.button === 1) { e.preventDefault(); ipc("games.open", { id: Number(b.dataset.id), site: true }); }
});
click("game-add", () => ipc("panel", { open: true, page: "gaming" }));
click("game-cfg", () => ipc("panel", { open: true, page: "gaming" }));

drawView = renderSide;
