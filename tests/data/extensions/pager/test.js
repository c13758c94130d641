// "test.html?<step>": the page action's calls for the active tab, in the title.
var step = location.search.slice(1);
var pa = chrome.pageAction;
function show(v) { document.title = step + ":" + v; }
function failed(e) { show("error:" + (e && e.message || e)); }
chrome.tabs.query({ active: true }).then(function (tabs) {
  var id = tabs[0].id;
  if (step === "page") {
    return pa.show(id).then(function () { return pa.setTitle({ title: "Pager here" }); }).then(function () {
      return Promise.all([pa.getTitle({}), pa.isShown({ tabId: id }), pa.getPopup({})]);
    }).then(function (r) {
      show(r[0] + ":" + r[1] + ":" + /test\.html$/.test(r[2]) + ":" + typeof chrome.browserAction);
    });
  }
  if (step === "hide" || step === "show") {
    return pa[step](id).then(function () { return pa.isShown({ tabId: id }); }).then(show);
  }
  if (step === "shown") return pa.isShown({ tabId: id }).then(show);
  if (step === "notab") return pa.hide(987654).then(function () { show("hidden"); }, failed);
}).catch(failed);
