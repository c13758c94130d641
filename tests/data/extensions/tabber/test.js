// One step per address (test.html?<step>); its result goes in the title.
var step = location.search.slice(1);
function show(v) { document.title = step + ":" + JSON.stringify(v); }
function failed(e) { return "error:" + String(e && e.message || e); }

if (step === "relay" || step === "badge" || step === "heard" || step === "menuErrors" || step === "tabbadge") {
  chrome.runtime.sendMessage(step).then(show, function (e) { show(failed(e)); });
} else if (step === "exec") {
  chrome.tabs.query({}).then(function (tabs) {
    var within = tabs.filter(function (t) { return t.url.indexOf("http://127.0.0.1") === 0; })[0];
    var outside = tabs.filter(function (t) { return t.url.indexOf("http://localhost") === 0; })[0];
    var run = function (tab) {
      return chrome.scripting.executeScript({
        target: { tabId: tab.id },
        func: function (suffix) { return document.title + suffix + ":" + typeof window.pageVar; },
        args: ["!"],
      }).then(function (r) { return r[0].result; }, failed);
    };
    return Promise.all([run(within), run(outside)]);
  }).then(show, function (e) { show(failed(e)); });
} else if (step === "css") {
  // A style put in and taken back, as the page's body shows it each time.
  var css = "body { outline: 3px solid rgb(0, 0, 255); }";
  var outline = function (tabId) {
    return chrome.scripting.executeScript({ target: { tabId: tabId }, func: function () { return getComputedStyle(document.body).outlineColor; } })
      .then(function (r) { return r[0].result; });
  };
  chrome.tabs.query({ active: true }).then(function (tabs) {
    var id = tabs[0].id, seen = [];
    return chrome.scripting.insertCSS({ target: { tabId: id }, css: css })
      .then(function () { return outline(id); }).then(function (c) { seen.push(c); })
      .then(function () { return chrome.scripting.removeCSS({ target: { tabId: id }, css: css }); })
      .then(function () { return outline(id); }).then(function (c) { seen.push(c); return seen; });
  }).then(show, function (e) { show(failed(e)); });
} else if (step === "windows") {
  // One window holding the tabs; a new window is a new tab in it; neither
  // a private window nor closing the browser's is granted.
  var out = [];
  chrome.windows.getCurrent({ populate: true }).then(function (w) {
    out.push(w.id + "/" + w.tabs.length + "/" + w.tabs.every(function (t) { return t.windowId === w.id; }));
    return chrome.windows.create({ url: new URL("/page", w.tabs[0].url).href });
  }).then(function (w) {
    out.push("made/" + w.tabs.length);
    return chrome.windows.remove(1).then(function () { out.push("closed"); }, function (e) { out.push(e.message); });
  }).then(function () {
    return chrome.windows.create({ incognito: true }).then(function () { out.push("private"); },
      function (e) { out.push(e.message); });
  }).then(function () { return chrome.windows.getAll(); }).then(function (all) {
    out.push(all.length);
    return new Promise(function (ok) {
      chrome.windows.get(7, function () { out.push(chrome.runtime.lastError.message); ok(); });
    });
  }).then(function () { show(out.join("|")); }, function (e) { show(failed(e)); });
} else if (step === "popupopen") {
  // A popup's usual button: a page in a new tab (which closes the popup).
  chrome.tabs.query({ active: true }).then(function (tabs) {
    return chrome.tabs.create({ url: new URL("/page", tabs[0].url).href });
  });
} else if (step === "create") {
  var opened = null;
  chrome.tabs.onUpdated.addListener(function (id, change, tab) {
    if (id === opened && change.status === "complete")
      chrome.tabs.remove(id).then(function () { show(new URL(tab.url).pathname); });
  });
  chrome.tabs.create({ url: "file:///etc/passwd" }).then(function () { show("opened a file"); }, function (e) {
    if (!/Cannot open/.test(e.message)) return show(failed(e));
    chrome.tabs.query({ active: true }).then(function (tabs) {
      return chrome.tabs.create({ url: new URL("/page", tabs[0].url).href });
    }).then(function (tab) { opened = tab.id; }, function (e2) { show(failed(e2)); });
  });
}
