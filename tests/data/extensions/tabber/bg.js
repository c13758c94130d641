// The background: relays test.html's asks to the tabs and the button, and
// keeps the tab events it hears.
var heard = [];
chrome.tabs.onCreated.addListener(function (tab) { heard.push("created:" + tab.id); });
chrome.tabs.onUpdated.addListener(function (id, change) {
  if (change.status === "complete") heard.push("complete:" + id);
});
chrome.tabs.onRemoved.addListener(function (id) { heard.push("removed:" + id); });
chrome.windows.onFocusChanged.addListener(function (id) {
  chrome.windows.getCurrent().then(function (w) { heard.push("focus:" + id + ":" + w.focused); });
});

// Context menu items: one for selections, one for links, one for the page;
// the checks the browser makes answer in `menuErrors`.
var menuErrors = [];
function noted(e) { menuErrors.push(String(e && e.message || e)); }
chrome.contextMenus.removeAll().then(function () {
  chrome.contextMenus.create({ id: "sel", title: "Chercher « %s »", contexts: ["selection"] });
  chrome.contextMenus.create({ id: "lnk", title: "Lien", contexts: ["link"] });
  var n = chrome.contextMenus.create({ title: "Page", contexts: ["page"] });
  chrome.contextMenus.create({ id: "sel", title: "again" }, function () { noted(chrome.runtime.lastError.message); });
  chrome.contextMenus.update("nothing", { title: "x" }).catch(noted);
  chrome.contextMenus.update(n, { contexts: ["nowhere"] }).catch(noted);
});
chrome.contextMenus.onClicked.addListener(function (info, tab) {
  heard.push("menu:" + info.menuItemId + ":" + (info.selectionText || "") + ":" + (info.linkUrl ? "link" : "") +
             ":" + (tab && tab.id === undefined ? "" : "tab"));
});

chrome.commands.onCommand.addListener(function (name, tab) {
  chrome.commands.getAll().then(function (all) {
    heard.push("command:" + name + ":" + all[0].shortcut + ":" + (tab ? "tab" : ""));
  });
});

function ask(tabId, tries) {
  return chrome.tabs.sendMessage(tabId, { ping: 5 }).catch(function (e) {
    if (tries <= 0) throw e;
    return new Promise(function (r) { setTimeout(r, 100); }).then(function () { return ask(tabId, tries - 1); });
  });
}

chrome.runtime.onMessage.addListener(function (msg, sender, sendResponse) {
  if (msg === "relay") {
    chrome.tabs.query({ url: "http://127.0.0.1/*", currentWindow: true }).then(function (tabs) {
      return ask(tabs[0].id, 50).then(function (reply) {
        sendResponse({ n: tabs.length, url: new URL(tabs[0].url).pathname, reply: reply });
      });
    }).catch(function (e) { sendResponse({ error: String(e.message || e) }); });
    return true;
  }
  if (msg === "badge") {
    chrome.action.setBadgeText({ text: "7" })
      .then(function () { return chrome.action.setBadgeBackgroundColor({ color: "#00ff00" }); })
      .then(function () { return chrome.action.getBadgeText({}); })
      .then(function (t) { sendResponse(t); });
    return true;
  }
  if (msg === "tabbadge") {
    chrome.tabs.query({ active: true }).then(function (tabs) {
      var id = tabs[0].id;
      return chrome.action.setBadgeText({ text: "9", tabId: id })
        .then(function () { return Promise.all([chrome.action.getBadgeText({ tabId: id }), chrome.action.getBadgeText({})]); });
    }).then(function (both) { sendResponse(both); });
    return true;
  }
  if (msg === "heard") sendResponse(heard);
  if (msg === "menuErrors") sendResponse(menuErrors);
});
