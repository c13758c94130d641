// One step per address ("test.html?get&http://127.0.0.1:port"): its result in the title.
var parts = location.search.slice(1).split("&");
var step = parts[0], base = decodeURIComponent(parts[1] || "");
function show(text) { document.title = step + ":" + text; }
function message(e) { return String(e && e.message || e); }

if (step === "get") {
  // Downloads a file, follows its events to the end, then finds it.
  var created = [], states = [], id = null;
  var finish = function () {
    chrome.downloads.search({ id: id }).then(function (found) {
      var d = found[0];
      var name = d.filename.split("/").pop();
      return chrome.downloads.search({ query: ["got"], state: "complete", orderBy: ["-startTime"] }).then(function (all) {
        show([created.join(","), states.join(">"), name, d.state, d.exists, d.bytesReceived, d.mime, d.danger,
              typeof d.startTime, typeof d.endTime, all.length, d.byExtensionId === chrome.runtime.id].join("|"));
      });
    }).catch(function (e) { show("error:" + message(e)); });
  };
  chrome.downloads.onCreated.addListener(function (d) { created.push(d.url.replace(base, "") + "@" + d.state); });
  chrome.downloads.onChanged.addListener(function (delta) {
    if (!delta.state) return;
    states.push(delta.state.previous + "-" + delta.state.current);
    if (delta.id === id && delta.state.current !== "in_progress") finish();
  });
  chrome.downloads.download({ url: base + "/file.txt", filename: "sub/got.txt" }).then(function (n) {
    id = n;
  }, function (e) { show("error:" + message(e)); });
} else if (step === "refuse") {
  // What is refused, each with its message.
  var out = [];
  var attempt = function (p) { return p.then(function () { out.push("accepted"); }, function (e) { out.push(message(e)); }); };
  attempt(chrome.downloads.download({ url: "file:///etc/passwd" }))
    .then(function () { return attempt(chrome.downloads.download({ url: base + "/file.txt", filename: "../out.txt" })); })
    .then(function () { return attempt(chrome.downloads.download({ url: base + "/file.txt", filename: "/tmp/out.txt" })); })
    .then(function () { return attempt(chrome.downloads.download({ url: base + "/file.txt", method: "POST" })); })
    .then(function () { return chrome.downloads.search({ state: "complete" }); })
    .then(function (all) {
      var first = all.length ? all[0].id : 1;
      return attempt(chrome.downloads.pause(first))
        .then(function () { return attempt(chrome.downloads.open(first)); })
        .then(function () { return attempt(chrome.downloads.cancel(9999)); });
    })
    .then(function () { return attempt(chrome.downloads.search({ urlRegex: ".*" })); })
    .then(function () { show(out.join("|")); }, function (e) { show("error:" + message(e)); });
} else if (step === "erase") {
  // Erases what the query picks; the event names each (it may come before
  // or after the answer).
  var erased = [], ids = null, left = null;
  var report = function () {
    if (ids && left && erased.length >= ids.length) show(ids.length + "|" + erased.length + "|" + left.length);
  };
  chrome.downloads.onErased.addListener(function (n) { erased.push(n); report(); });
  chrome.downloads.erase({ state: "complete" }).then(function (gone) {
    ids = gone;
    return chrome.downloads.search({}).then(function (rest) { left = rest; report(); });
  }, function (e) { show("error:" + message(e)); });
}
