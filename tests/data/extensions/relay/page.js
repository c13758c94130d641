// One step per address ("page.html?write"): its result goes in the title.
var step = location.search.slice(1);
function show(text) { document.title = step + ":" + text; document.getElementById("out").textContent = text; }
function fail(e) { show("error:" + (e && e.message || e)); }
// storage.local values the background writes, as soon as they are there.
function waitLocal(key, tries) {
  return chrome.storage.local.get(key).then(function (r) {
    if (key in r || tries <= 0) return r[key];
    return new Promise(function (ok) { setTimeout(ok, 50); }).then(function () { return waitLocal(key, tries - 1); });
  });
}
var steps = {
  write: function () {
    var big = "x".repeat(9000);
    var heard = [];
    chrome.storage.onChanged.addListener(function (changes, area) { heard.push(area + "=" + Object.keys(changes).join("+")); });
    chrome.storage.sync.onChanged.addListener(function (changes) { heard.push("sync-only=" + Object.keys(changes).join("+")); });
    return chrome.storage.sync.set({ a: 1 }).then(function () {
      return chrome.storage.session.set({ b: 2 });
    }).then(function () {
      return chrome.storage.sync.set({ big: big, c: 3 }).then(function () { return "kept"; },
        function (e) { return String(e && e.message || e); });
    }).then(function (quota) {
      var lastError = "";
      return new Promise(function (ok) {
        chrome.storage.sync.set({ big: big }, function () { lastError = chrome.runtime.lastError.message; ok(); });
      }).then(function () {
        return Promise.all([chrome.storage.sync.get(null), chrome.storage.session.get(null),
                            chrome.storage.sync.getBytesInUse(null), waitLocal("installed", 100)]);
      }).then(function (r) {
        show(JSON.stringify(r[0]) + JSON.stringify(r[1]) + r[2] + ":" + quota + ":" + lastError + ":" + JSON.stringify(r[3]) +
             ":" + heard.filter(function (h) { return h.indexOf("installed") < 0; }).join(","));
      });
    });
  },
  read: function () {
    return Promise.all([chrome.storage.sync.get(null), chrome.storage.session.get(null), waitLocal("startup", 100),
                        chrome.storage.local.get("installed")]).then(function (r) {
      show(JSON.stringify(r[0]) + JSON.stringify(r[1]) + ":" + r[2] + ":" + JSON.stringify(r[3].installed));
    });
  },
  alarm: function () {
    var heard = "";
    chrome.alarms.onAlarm.addListener(function (a) { heard = a.name; });
    return chrome.alarms.create("tick", { when: Date.now() + 300 }).then(function () {
      return chrome.alarms.get("tick");
    }).then(function (a) {
      var listed = a && a.name === "tick" && typeof a.scheduledTime === "number";
      return waitLocal("rang", 200).then(function (rang) {
        return chrome.alarms.getAll().then(function (all) {
          show("listed=" + listed + ",page=" + heard + ",background=" + rang + ",left=" + all.length);
        });
      });
    });
  },
  // A port from this page to the background, and one into the tab the
  // background saw a port from.
  pageport: function () {
    return new Promise(function (ok) {
      var port = chrome.runtime.connect({ name: "from-page" });
      port.onMessage.addListener(function (m) { ok(m); });
      port.postMessage({ n: 40 });
    }).then(function (m) {
      return waitLocal("heldTab", 0).then(function (tab) {
        if (tab === undefined) return JSON.stringify(m);
        return new Promise(function (ok) {
          var port = chrome.tabs.connect(tab, { name: "into-tab" });
          port.onMessage.addListener(function (r) { ok(JSON.stringify(m) + JSON.stringify(r)); });
          port.postMessage("hi");
        });
      });
    }).then(function (text) {
      // Nobody at the other end: the port closes at once, lastError says why.
      return new Promise(function (ok) {
        var none = chrome.tabs.connect(999999, { name: "nobody" });
        none.onDisconnect.addListener(function () { ok(text + ":" + chrome.runtime.lastError.message); });
      });
    }).then(show);
  },
  // What the background heard last at its start, once it says "update".
  updated: function () {
    function look(tries) {
      return chrome.storage.local.get("installed").then(function (r) {
        if ((r.installed && r.installed.reason === "update") || tries <= 0) return r.installed;
        return new Promise(function (ok) { setTimeout(ok, 50); }).then(function () { return look(tries - 1); });
      });
    }
    return look(100).then(function (i) { show(JSON.stringify(i)); });
  },
  notyet: function () {
    return waitLocal("gone", 0).then(function (g) { show(String(g)); });
  },
  gone: function () {
    return waitLocal("gone", 200).then(function (g) { show(String(g)); });
  },
  // An alarm for later, and whether it is still there after a restart.
  plan: function () {
    return chrome.alarms.create("later", { delayInMinutes: 60 }).then(function () { show("planned"); });
  },
  planned: function () {
    return chrome.alarms.getAll().then(function (all) {
      show(all.map(function (a) { return a.name + (a.scheduledTime > Date.now() + 59 * 60000); }).join(","));
    });
  },
  refused: function () {
    var h = window.webkit.messageHandlers["veskext_" + chrome.runtime.id];
    return h.postMessage(JSON.stringify({ m: "notifications.create", a: { id: "n", options: { title: "t", message: "m" } } }))
      .then(function () { return "answered"; }, function (e) { return String(e && e.message || e); })
      .then(function (r) { show(typeof chrome.notifications + ":" + r); });
  },
  extras: function () {
    return Promise.all([
      chrome.permissions.contains({ origins: ["http://127.0.0.1/*"] }),
      chrome.permissions.request({ origins: ["https://optional.example/*"] }),
      chrome.permissions.request({ permissions: ["tabs"] }).then(function () { return "granted"; }, function (e) { return String(e && e.message || e); }),
      chrome.runtime.openOptionsPage(),
    ]).then(function (r) {
      show(r[0] + "," + r[1] + "," + r[2] + ",bg=" + chrome.extension.getBackgroundPage());
    });
  },
};
(steps[step] || function () { return Promise.reject("no step"); })().catch(fail);
