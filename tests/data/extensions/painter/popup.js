// The tab the popup opened over, as extensions know it; the message goes to
// the content script in it.
document.getElementById("paint").addEventListener("click", function () {
  var out = document.getElementById("out");
  chrome.tabs.query({ active: true, currentWindow: true }).then(function (tabs) {
    return chrome.tabs.sendMessage(tabs[0].id, { paint: "#3366ff" });
  }).then(function (r) {
    out.textContent = "ok " + (r && r.painted);
  }, function (e) {
    out.textContent = "échec : " + e;
  });
});
