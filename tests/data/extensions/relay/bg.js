// Answers on ports, hears its start-up events and alarms, and notes them in
// storage.local for the pages to read.
chrome.runtime.onConnect.addListener(function (port) {
  // A tab that goes away closes its end: noted for the test page.
  port.onDisconnect.addListener(function () { chrome.storage.local.set({ gone: port.name }); });
  if (port.name === "held") chrome.storage.local.set({ heldTab: port.sender.tab.id });
  port.onMessage.addListener(function (m) {
    var fromTab = !!(port.sender && port.sender.tab && port.sender.tab.url.indexOf("http://127.0.0.1") === 0);
    port.postMessage({ n: m.n + 1, name: port.name, tab: fromTab });
    if (m.last) port.disconnect();
  });
});
chrome.runtime.onInstalled.addListener(function (details) { chrome.storage.local.set({ installed: details }); });
chrome.runtime.onStartup.addListener(function () { chrome.storage.local.set({ startup: true }); });
chrome.alarms.onAlarm.addListener(function (a) { chrome.storage.local.set({ rang: a.name }); });
