// A port to the background: two messages, then the background closes it.
if (location.pathname === "/chat") {
  var got = [];
  var port = chrome.runtime.connect({ name: "chat" });
  port.onMessage.addListener(function (m) {
    got.push(m);
    if (got.length === 1) port.postMessage({ n: 10, last: true });
  });
  port.onDisconnect.addListener(function () {
    document.title = "port:" + JSON.stringify(got) + ":closed:" + (chrome.runtime.lastError ? "error" : "clean");
  });
  port.postMessage({ n: 1 });
}
// What a content script may not do: storage.session and alarms, even asked for by hand.
if (location.pathname === "/refused") {
  var h = window.webkit.messageHandlers["veskext_" + chrome.runtime.id];
  var ask = function (m, a) {
    return h.postMessage(JSON.stringify({ m: m, a: a })).then(function () { return "answered"; },
      function (e) { return String(e && e.message || e); });
  };
  Promise.all([ask("alarms.create", { name: "x", info: { delayInMinutes: 1 } }),
               ask("storage.get", { area: "session", keys: null }), ask("runtime.openOptionsPage", null)]).then(function (r) {
    document.title = "refused:" + typeof chrome.alarms + ":" + typeof chrome.storage.session + ":" +
      typeof chrome.runtime.openOptionsPage + ":" + r.join("|");
  });
}
// A port held open until the tab goes elsewhere.
if (location.pathname === "/hold") {
  var held = chrome.runtime.connect({ name: "held" });
  held.onMessage.addListener(function (m) { document.title = "held:" + m.n; });
  held.onDisconnect.addListener(function () { document.title = "held:closed"; });
  held.postMessage({ n: 4 });
  // The extension's pages reach this tab's content script with tabs.connect.
  chrome.runtime.onConnect.addListener(function (port) {
    port.onMessage.addListener(function (m) { port.postMessage({ echo: m, name: port.name }); });
  });
}
