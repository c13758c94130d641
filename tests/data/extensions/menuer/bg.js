// The background: its menu items are made once, at install (the browser
// keeps them); what it hears is kept for test.html.
var heard = [];
chrome.runtime.onInstalled.addListener(function (details) {
  heard.push("installed:" + details.reason);
  chrome.contextMenus.create({ id: "top", title: "Outils" });
  chrome.contextMenus.create({ id: "sub", parentId: "top", title: "Sous-menu" });
  chrome.contextMenus.create({ id: "chk", parentId: "top", type: "checkbox", title: "Coché" });
  chrome.contextMenus.create({ id: "r1", type: "radio", title: "Un" });
  chrome.contextMenus.create({ id: "r2", type: "radio", title: "Deux", checked: true }, function () { heard.push("made"); });
});
chrome.runtime.onStartup.addListener(function () { heard.push("startup"); });
chrome.contextMenus.onClicked.addListener(function (info) {
  heard.push("menu:" + info.menuItemId + ":" + info.parentMenuItemId + ":" + info.checked + ":" + info.wasChecked);
});
chrome.action.onClicked.addListener(function (tab) { heard.push("clicked:" + (tab.url ? "url" : "nourl")); });
chrome.commands.onCommand.addListener(function (name) { heard.push("command:" + name); });

chrome.runtime.onMessage.addListener(function (msg, sender, sendResponse) {
  if (msg === "heard") sendResponse(heard);
  if (msg === "disable") {
    chrome.contextMenus.update("top", { enabled: false }).then(function () { sendResponse("done"); },
      function (e) { sendResponse(e.message); });
    return true;
  }
  // Scripts the active tab: allowed only while the person's gesture holds.
  if (msg === "script") {
    chrome.tabs.query({ active: true }).then(function (tabs) {
      var tab = tabs[0];
      return chrome.scripting.executeScript({ target: { tabId: tab.id }, func: function () { return document.title; } })
        .then(function (r) { return "ran:" + r[0].result + ":" + (tab.url ? "url" : "nourl"); },
              function (e) { return "refused:" + (tab.url ? "url" : "nourl") + ":" + e.message; });
    }).then(sendResponse);
    return true;
  }
});
