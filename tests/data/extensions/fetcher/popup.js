// Downloads /paquet.zip of the tab the popup opened over; the button turns
// blue once onCreated and onChanged told of it to the end and search finds
// it complete, red on any failure.
var button = document.getElementById("fetch"), out = document.getElementById("out");
var id = null, created = false;
function done(ok, text) {
  button.style.background = ok ? "#3366ff" : "#cc0000";
  out.textContent = text;
}
chrome.downloads.onCreated.addListener(function (d) { if (d.url.endsWith("/paquet.zip")) created = true; });
chrome.downloads.onChanged.addListener(function (delta) {
  if (delta.id !== id || !delta.state || delta.state.current === "in_progress") return;
  chrome.downloads.search({ id: id }).then(function (found) {
    var d = found[0];
    var ok = created && d && d.state === "complete" && d.exists && /\/pris\.zip$/.test(d.filename);
    done(ok, (d ? d.state + " " + d.filename : "not found") + (created ? "" : " (no onCreated)"));
  }, function (e) { done(false, String(e)); });
});
button.addEventListener("click", function () {
  chrome.tabs.query({ active: true, currentWindow: true }).then(function (tabs) {
    var origin = new URL(tabs[0].url).origin;
    return chrome.downloads.download({ url: origin + "/paquet.zip", filename: "fetcher/pris.zip", saveAs: false });
  }).then(function (n) { id = n; out.textContent = "#" + n; }, function (e) { done(false, String(e)); });
});
