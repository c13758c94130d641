// "#add": an invalid update first (refused whole), then one dynamic rule;
// the title tells what the API answered.
(function () {
  var dnr = chrome.declarativeNetRequest;
  // "#session=<rules>": session rules the test gives (their addresses name
  // its loopback server).
  if (location.hash.indexOf("#session=") === 0) {
    var rules = JSON.parse(decodeURIComponent(location.hash.slice(9)));
    dnr.updateSessionRules({ addRules: rules }).then(function () { return dnr.getSessionRules(); }).then(function (r) {
      document.title = "session:" + r.length;
    }, function (e) { document.title = "err:" + (e && e.message || e); });
    return;
  }
  if (location.hash !== "#add") {
    document.title = "ready:" + typeof dnr + ":" + (dnr ? dnr.MAX_NUMBER_OF_DYNAMIC_RULES : 0);
    return;
  }
  var rule = { id: 10, action: { type: "block" }, condition: { urlFilter: "/blocked-dynamic", resourceTypes: ["image"] } };
  dnr.updateDynamicRules({ addRules: [{ id: 0, action: { type: "block" }, condition: {} }] }).then(function () {
    return "accepted";
  }, function (e) {
    return String(e && e.message || e);
  }).then(function (refused) {
    return dnr.updateDynamicRules({ removeRuleIds: [10], addRules: [rule] }).then(function () {
      return Promise.all([dnr.getDynamicRules(), dnr.getEnabledRulesets()]);
    }).then(function (r) {
      document.title = "dyn:" + r[0].length + ":" + r[0][0].id + ":" + r[1].join(",") + ":" + refused;
    });
  }).catch(function (e) { document.title = "err:" + (e && e.message || e); });
})();
