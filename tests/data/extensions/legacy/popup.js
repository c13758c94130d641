// A notification shown, listed and cleared; the background page reached
// only from itself.
var heardClosed = "";
chrome.notifications.onClicked.addListener(function (id) { document.title = "clicked:" + id; });
chrome.notifications.onClosed.addListener(function (id, byUser) { heardClosed = id + "/" + byUser; });
chrome.runtime.sendMessage({}).then(function (bg) {
  return chrome.notifications.create("n1", { type: "basic", title: "<b>Titre</b>", message: "a & b", iconUrl: "icon.svg" })
    .then(function (id) {
      return chrome.notifications.getAll().then(function (all) {
        return chrome.notifications.clear(id).then(function (cleared) {
          return new Promise(function (ok) { setTimeout(ok, 200); }).then(function () {
            document.title = "legacy:" + JSON.stringify(bg) + ":" + (chrome.extension.getBackgroundPage() === null) + ":" +
              id + ":" + JSON.stringify(all) + ":" + cleared + ":" + heardClosed;
          });
        });
      });
    });
}).catch(function (e) { document.title = "legacy:error:" + (e && e.message || e); });
