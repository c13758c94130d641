// One step per address (test.html?<step>): the background's answer in the title.
var step = location.search.slice(1);
chrome.runtime.sendMessage(step).then(function (v) { document.title = step + ":" + JSON.stringify(v); },
  function (e) { document.title = step + ":error:" + String(e && e.message || e); });
