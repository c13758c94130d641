// The extension API (chrome.* and browser.*) of one extension, in its
// content scripts' world or in its own pages. The host puts the extension's
// details in front of this text as `__veskExtInfo` ({id, handler, manifest,
// messages, ui, context}). Every call goes to the host over that
// extension's own message handler, which exists only in this world (or only
// in this extension's pages); the host checks the caller again.
(function (info) {
  "use strict";
  var mh = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers[info.handler];
  if (!mh || window.__veskExtReceive) return;
  var post = mh.postMessage.bind(mh);
  var lastError = null;

  function call(method, args) {
    return post(JSON.stringify({ m: method, a: args === undefined ? null : args })).then(function (r) {
      return typeof r === "string" && r !== "" ? JSON.parse(r) : undefined;
    });
  }
  // Promise-or-callback, as both API families expect.
  function api(method, toArgs, unwrap) {
    return function () {
      var args = Array.prototype.slice.call(arguments);
      var cb = typeof args[args.length - 1] === "function" ? args.pop() : null;
      var p = call(method, toArgs ? toArgs.apply(null, args) : args);
      if (unwrap) p = p.then(function (r) { return r && typeof r === "object" && "v" in r && r.v !== null ? r.v : undefined; });
      if (!cb) return p;
      p.then(function (v) { cb(v); }, function (e) {
        lastError = { message: String(e && e.message || e) };
        try { cb(); } finally { lastError = null; }
      });
    };
  }
  function event() {
    var ls = [];
    return {
      addListener: function (f) { if (typeof f === "function" && ls.indexOf(f) < 0) ls.push(f); },
      removeListener: function (f) { var i = ls.indexOf(f); if (i >= 0) ls.splice(i, 1); },
      hasListener: function (f) { return ls.indexOf(f) >= 0; },
      hasListeners: function () { return ls.length > 0; },
      _list: ls,
    };
  }

  var onMessage = event(), onChanged = event(), onInstalled = event(), onStartup = event();
  var localChanged = event();

  // A message for this world's listeners; the answer goes back to the host.
  function receive(d) {
    if (d.kind === "changed") {
      onChanged._list.slice().forEach(function (f) { try { f(d.changes, d.area); } catch (e) { console.error(e); } });
      if (d.area === "local")
        localChanged._list.slice().forEach(function (f) { try { f(d.changes); } catch (e) { console.error(e); } });
      return;
    }
    if (d.kind !== "message") return;
    var answered = false, waiting = false;
    function sendResponse(v) {
      if (answered) return;
      answered = true;
      call("runtime.respond", { rid: d.rid, value: v === undefined ? null : v });
    }
    onMessage._list.slice().forEach(function (f) {
      try {
        var r = f(d.message, d.sender, sendResponse);
        if (r === true) waiting = true;
        else if (r && typeof r.then === "function") { waiting = true; r.then(sendResponse, function () { sendResponse(); }); }
      } catch (e) { console.error(e); }
    });
    if (!waiting && !answered) { answered = true; call("runtime.respond", { rid: d.rid, value: null, none: true }); }
  }
  Object.defineProperty(window, "__veskExtReceive", { value: receive, writable: false, configurable: false, enumerable: false });

  function message(key, subs) {
    var m = info.messages[String(key).toLowerCase()];
    if (!m || typeof m.message !== "string") {
      if (key === "@@extension_id") return info.id;
      if (key === "@@ui_locale") return info.ui;
      return "";
    }
    var list = Array.isArray(subs) ? subs : subs === undefined ? [] : [subs];
    var ph = m.placeholders && typeof m.placeholders === "object" ? m.placeholders : {};
    return m.message.replace(/\$([A-Za-z0-9_@]+)\$/g, function (all, name) {
      var p = ph[name.toLowerCase()];
      return p && typeof p.content === "string" ? p.content : all;
    }).replace(/\$(\d)/g, function (all, n) { var v = list[Number(n) - 1]; return v === undefined ? "" : String(v); })
      .replace(/\$\$/g, "$");
  }

  var base = "chrome-extension://" + info.id + "/";
  var getURL = function (path) { return base + String(path === undefined ? "" : path).replace(/^\/+/, ""); };
  var runtime = {
    id: info.id,
    getURL: getURL,
    getManifest: function () { return JSON.parse(JSON.stringify(info.manifest)); },
    sendMessage: api("runtime.sendMessage", function () {
      var a = Array.prototype.slice.call(arguments);
      // (extensionId, message, options) with a leading id of its own: the id is dropped.
      if (a.length >= 2 && typeof a[0] === "string" && a[0] === info.id) a.shift();
      return { message: a[0] === undefined ? null : a[0] };
    }, true),
    onMessage: onMessage,
    onInstalled: onInstalled,
    onStartup: onStartup,
    openOptionsPage: api("runtime.openOptionsPage"),
    getPlatformInfo: function (cb) { var v = { os: "linux", arch: "x86-64", nacl_arch: "x86-64" }; if (cb) cb(v); return Promise.resolve(v); },
  };
  Object.defineProperty(runtime, "lastError", { get: function () { return lastError; } });

  var local = {
    get: api("storage.get", function (keys) { return { keys: keys === undefined ? null : keys }; }),
    set: api("storage.set", function (items) { return { items: items }; }),
    remove: api("storage.remove", function (keys) { return { keys: keys }; }),
    clear: api("storage.clear"),
    getBytesInUse: function (k, cb) { var p = Promise.resolve(0); if (typeof k === "function") cb = k; if (cb) cb(0); return p; },
    QUOTA_BYTES: 10485760,
    onChanged: localChanged,
  };
  var storage = { local: local, onChanged: onChanged };

  var i18n = {
    getMessage: message,
    getUILanguage: function () { return info.ui; },
    getAcceptLanguages: function (cb) { var v = [info.ui]; if (cb) cb(v); return Promise.resolve(v); },
  };

  var chrome = { runtime: runtime, storage: storage, i18n: i18n, extension: { getURL: getURL } };
  if (info.context === "page") {
    chrome.tabs = { sendMessage: api("tabs.sendMessage", function (tabId, msg) { return { tab: tabId, message: msg === undefined ? null : msg }; }, true) };
  }
  // declarativeNetRequest: in the extension's own pages, with its permission.
  var perms = Array.isArray(info.manifest.permissions) ? info.manifest.permissions : [];
  if (info.context === "page" && (perms.indexOf("declarativeNetRequest") >= 0 ||
                                  perms.indexOf("declarativeNetRequestWithHostAccess") >= 0)) {
    var dnr = function (name) {
      return api("declarativeNetRequest." + name, function (a) { return { options: a === undefined ? {} : a, filter: a }; }, true);
    };
    chrome.declarativeNetRequest = {
      MAX_NUMBER_OF_DYNAMIC_RULES: 5000, MAX_NUMBER_OF_SESSION_RULES: 5000, MAX_NUMBER_OF_DYNAMIC_AND_SESSION_RULES: 5000,
      MAX_NUMBER_OF_REGEX_RULES: 1000, GUARANTEED_MINIMUM_STATIC_RULES: 30000, MAX_NUMBER_OF_STATIC_RULESETS: 100,
      MAX_NUMBER_OF_ENABLED_STATIC_RULESETS: 50, DYNAMIC_RULESET_ID: "_dynamic", SESSION_RULESET_ID: "_session",
      updateDynamicRules: dnr("updateDynamicRules"), getDynamicRules: dnr("getDynamicRules"),
      updateSessionRules: dnr("updateSessionRules"), getSessionRules: dnr("getSessionRules"),
      updateEnabledRulesets: dnr("updateEnabledRulesets"), getEnabledRulesets: dnr("getEnabledRulesets"),
      getAvailableStaticRuleCount: dnr("getAvailableStaticRuleCount"),
      RuleActionType: { BLOCK: "block", REDIRECT: "redirect", ALLOW: "allow", UPGRADE_SCHEME: "upgradeScheme",
                        MODIFY_HEADERS: "modifyHeaders", ALLOW_ALL_REQUESTS: "allowAllRequests" },
      DomainType: { FIRST_PARTY: "firstParty", THIRD_PARTY: "thirdParty" },
      ResourceType: { MAIN_FRAME: "main_frame", SUB_FRAME: "sub_frame", STYLESHEET: "stylesheet", SCRIPT: "script",
                      IMAGE: "image", FONT: "font", OBJECT: "object", XMLHTTPREQUEST: "xmlhttprequest", PING: "ping",
                      CSP_REPORT: "csp_report", MEDIA: "media", WEBSOCKET: "websocket", WEBTRANSPORT: "webtransport",
                      WEBBUNDLE: "webbundle", OTHER: "other" },
    };
  }
  Object.defineProperty(window, "chrome", { value: chrome, writable: false, configurable: false, enumerable: false });
  Object.defineProperty(window, "browser", { value: chrome, writable: false, configurable: false, enumerable: false });
})(__veskExtInfo);
