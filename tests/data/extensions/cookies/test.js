// One step per address ("test.html?set&http://127.0.0.1:port"): its result in the title.
var parts = location.search.slice(1).split("&");
var step = parts[0], base = decodeURIComponent(parts[1] || "");
function show(text) { document.title = step + ":" + text; }
function failed(e) { return "error:" + (e && e.message || e); }
var other = base.replace("127.0.0.1", "localhost");
if (step === "set") {
  var out = [];
  chrome.cookies.set({ url: base + "/", name: "k", value: "v1" }).then(function (c) {
    out.push(c.name + "=" + c.value + "@" + c.domain + c.path + (c.hostOnly ? ":host" : ""));
    return chrome.cookies.get({ url: base + "/any/page", name: "k" });
  }).then(function (c) {
    out.push(c ? c.value : "none");
    return chrome.cookies.set({ url: other + "/", name: "k", value: "x" }).then(function () { out.push("set elsewhere"); },
      function (e) { out.push(/No host permissions/.test(e.message) ? "refused" : failed(e)); });
  }).then(function () { show(out.join("|")); }, function (e) { show(failed(e)); });
} else if (step === "read") {
  chrome.cookies.getAll({ domain: "127.0.0.1" }).then(function (all) {
    show(all.map(function (c) { return c.name + "=" + c.value; }).sort().join(","));
  }, function (e) { show(failed(e)); });
} else if (step === "remove") {
  chrome.cookies.remove({ url: base + "/", name: "k" }).then(function (r) {
    return chrome.cookies.get({ url: base + "/", name: "k" }).then(function (c) { show(r.name + ":" + (c ? c.value : "gone")); });
  }, function (e) { show(failed(e)); });
} else if (step === "watch") {
  // Every change it hears, in order.
  var seen = [];
  chrome.cookies.onChanged.addListener(function (info) {
    seen.push((info.removed ? "-" : "+") + info.cookie.name + "=" + info.cookie.value + "@" + info.cookie.domain + "/" + info.cause);
    show(seen.join(","));
  });
  show("ready");
}
