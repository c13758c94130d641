// One step per address (test.html?<step>); its result goes in the title.
var step = location.search.slice(1);
function show(v) { document.title = step + ":" + JSON.stringify(v); }

if (step === "mv2") {
  // Without the tabs permission, only the tabs of its host show their address.
  chrome.tabs.query({}, function (tabs) {
    var shown = tabs.map(function (t) { return t.url === undefined ? "hidden" : new URL(t.url).hostname; });
    var within = tabs.filter(function (t) { return t.url; })[0];
    chrome.tabs.executeScript(within.id, { code: "document.title + ':' + typeof window.pageVar" }, function (res) {
      chrome.browserAction.setBadgeText({ text: "2" }, function () {
        show([shown, res, typeof chrome.action, typeof chrome.browserAction.setBadgeText]);
      });
    });
  });
}
