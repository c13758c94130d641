// The browser's keyboard shortcuts, one table for the interface and for the
// content pages (the bridge), as the action each key press asks for. Shift
// is ignored unless a row names it; Ctrl rows count only without Alt.
// Content pages also reload on Ctrl+R and keep F5 and Alt+arrows under
// Ctrl+Alt (Ctrl+F5 is left to the page); the interface leaves every other
// Ctrl combination alone.
function keyAction(e, content) {
  var k = String(e.key || "").toLowerCase();
  if (e.ctrlKey && !e.altKey) {
    switch (k) {
      case "t": return e.shiftKey ? null : "newtab";
      case "n": return e.shiftKey ? "ghosttab" : null;
      case "w": return "closetab";
      case "l": return "focusurl";
      case "tab": return e.shiftKey ? "prevtab" : "nexttab";
      case "r": return content ? "reload" : null;
      case "d": return e.shiftKey ? null : "fav";
      default: return null;
    }
  }
  if (e.ctrlKey && !content) return null;
  if (k === "f5") return "reload";
  if (e.altKey && k === "arrowleft") return "back";
  if (e.altKey && k === "arrowright") return "forward";
  return null;
}
