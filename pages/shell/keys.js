// The browser's keyboard shortcuts, one table for the interface and for the
// content pages (the bridge), as the action each key press asks for. Shift
// is ignored unless a row names it; Ctrl rows count only without Alt.
// Content pages also reload on Ctrl+R and keep F5 and Alt+arrows under
// Ctrl+Alt (Ctrl+F5 is left to the page); the interface leaves every other
// Ctrl combination alone. Zoom keys are read by position too, so that they
// work where "+", "-" and "0" need Shift (AZERTY keyboards).
function keyAction(e, content) {
  var k = String(e.key || "").toLowerCase(), code = String(e.code || "");
  if (e.ctrlKey && !e.altKey) {
    if (k === "+" || k === "=" || code === "NumpadAdd") return "zoomin";
    if (k === "-" || k === "_" || code === "NumpadSubtract") return "zoomout";
    if (k === "0" || code === "Digit0" || code === "Numpad0") return "zoomreset";
    switch (k) {
      case "t": return e.shiftKey ? "reopentab" : "newtab";
      case "n": return e.shiftKey ? "ghosttab" : null;
      case "w": return "closetab";
      case "l": return "focusurl";
      case "f": return e.shiftKey ? null : "find";
      case "p": return e.shiftKey ? null : "print";
      case "tab": return e.shiftKey ? "prevtab" : "nexttab";
      case "r": return content ? "reload" : null;
      case "d": return e.shiftKey ? null : "fav";
      default: return null;
    }
  }
  if (k === "f12") return "devtools";
  if (k === "f3") return e.shiftKey ? "findprev" : "findnext";
  if (e.ctrlKey && !content) return null;
  if (k === "f5") return "reload";
  if (e.altKey && k === "arrowleft") return "back";
  if (e.altKey && k === "arrowright") return "forward";
  return null;
}

// A key press as an extension's shortcut names it ("Ctrl+Shift+Y",
// "Alt+P"), for the presses the table above leaves alone: Ctrl with Shift,
// or Alt, and one key; read by position so that the layout does not matter.
// Null for anything else.
function keyCombo(e) {
  if (!e.isTrusted || e.metaKey || e.ctrlKey === e.altKey || (e.ctrlKey && !e.shiftKey)) return null;
  var code = String(e.code || ""), key = null;
  if (/^Key[A-Z]$/.test(code)) key = code.slice(3);
  else if (/^Digit[0-9]$/.test(code)) key = code.slice(5);
  else if (/^Arrow(Up|Down|Left|Right)$/.test(code)) key = code.slice(5);
  else if (["Comma", "Period", "Home", "End", "PageUp", "PageDown", "Space", "Insert", "Delete"].indexOf(code) >= 0) key = code;
  if (!key) return null;
  return (e.ctrlKey ? "Ctrl+" : "Alt+") + (e.shiftKey ? "Shift+" : "") + key;
}
