// Runs in the extension's own world: the page's globals are not seen here.
document.body.setAttribute("data-marker", "ran");
var seen = typeof window.pageVar;
chrome.runtime.sendMessage({ ping: 1 }).then(function (r) {
  return chrome.storage.local.set({ last: location.pathname }).then(function () {
    return chrome.storage.local.get("last");
  }).then(function (got) {
    document.title = "ext:" + seen + ":" + JSON.stringify(r) + ":" + got.last + ":" + chrome.i18n.getMessage("appName") +
      ":" + (chrome.runtime.getURL("/x.html") === "chrome-extension://" + chrome.runtime.id + "/x.html");
  });
}, function (e) { document.title = "ext-error:" + e; });
