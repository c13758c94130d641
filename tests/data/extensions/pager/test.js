// "test.html?page": the page action's calls, in the title.
if (location.search === "?page") {
  var pa = chrome.pageAction;
  pa.show(1).then(function () { return pa.setTitle({ title: "Pager here" }); }).then(function () {
    return Promise.all([pa.getTitle({}), pa.isShown({ tabId: 1 }), pa.getPopup({})]);
  }).then(function (r) {
    document.title = "page:" + r[0] + ":" + r[1] + ":" + /test\.html$/.test(r[2]) + ":" + typeof chrome.browserAction;
  }, function (e) { document.title = "page:error:" + (e && e.message || e); });
}
