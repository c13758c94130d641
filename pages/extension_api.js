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
  var areaChanged = { local: event(), sync: event(), session: event() };

  // A message for this world's listeners; the answer goes back to the host.
  function receive(d) {
    if (d.kind === "changed") {
      onChanged._list.slice().forEach(function (f) { try { f(d.changes, d.area); } catch (e) { console.error(e); } });
      if (areaChanged[d.area])
        areaChanged[d.area]._list.slice().forEach(function (f) { try { f(d.changes); } catch (e) { console.error(e); } });
      return;
    }
    if (receiveMore(d)) return;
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
    getPlatformInfo: function (cb) { var v = { os: "linux", arch: "x86-64", nacl_arch: "x86-64" }; if (cb) cb(v); return Promise.resolve(v); },
  };
  Object.defineProperty(runtime, "lastError", { get: function () { return lastError; } });

  function storageArea(name, limits) {
    var a = {
      get: api("storage.get", function (keys) { return { area: name, keys: keys === undefined ? null : keys }; }),
      set: api("storage.set", function (items) { return { area: name, items: items }; }),
      remove: api("storage.remove", function (keys) { return { area: name, keys: keys }; }),
      clear: api("storage.clear", function () { return { area: name }; }),
      getBytesInUse: api("storage.getBytesInUse", function (keys) { return { area: name, keys: keys === undefined ? null : keys }; }),
      onChanged: areaChanged[name],
    };
    Object.keys(limits).forEach(function (k) { a[k] = limits[k]; });
    return a;
  }
  var storage = {
    local: storageArea("local", { QUOTA_BYTES: 10485760 }),
    sync: storageArea("sync", { QUOTA_BYTES: 102400, QUOTA_BYTES_PER_ITEM: 8192, MAX_ITEMS: 512,
      MAX_WRITE_OPERATIONS_PER_HOUR: 1800, MAX_WRITE_OPERATIONS_PER_MINUTE: 120 }),
    onChanged: onChanged,
  };
  if (info.context === "page") storage.session = storageArea("session", { QUOTA_BYTES: 10485760 });

  var i18n = {
    getMessage: message,
    getUILanguage: function () { return info.ui; },
    getAcceptLanguages: function (cb) { var v = [info.ui]; if (cb) cb(v); return Promise.resolve(v); },
  };

  var chrome = { runtime: runtime, storage: storage, i18n: i18n, extension: { getURL: getURL } };
  // ---- tabs, scripting, action (browserAction): in the extension's own pages ----
  if (info.context === "page") {
    var mv3 = info.manifest.manifest_version >= 3;
    var onTab = function (a, b, key) {
      return typeof a === "number" ? mk(a, b, key) : mk(null, a, key);
    };
    var mk = function (tab, value, key) { var o = { tab: tab }; o[key] = value === undefined ? {} : value; return o; };
    chrome.tabs = {
      query: api("tabs.query", function (q) { return { query: q && typeof q === "object" ? q : {} }; }, true),
      get: api("tabs.get", function (id) { return { tab: id }; }, true),
      getCurrent: api("tabs.getCurrent", null, true),
      create: api("tabs.create", function (p) { return { props: p && typeof p === "object" ? p : {} }; }, true),
      update: api("tabs.update", function (a, b) { return onTab(a, b, "props"); }, true),
      remove: api("tabs.remove", function (ids) { return { tabs: ids }; }, true),
      sendMessage: api("tabs.sendMessage", function (tabId, msg) { return { tab: tabId, message: msg === undefined ? null : msg }; }, true),
      onCreated: named("tabs.onCreated"),
      onUpdated: named("tabs.onUpdated"),
      onActivated: named("tabs.onActivated"),
      onRemoved: named("tabs.onRemoved"),
    };
    if (!mv3) {
      chrome.tabs.executeScript = api("tabs.executeScript", function (a, b) { return onTab(a, b, "details"); }, true);
      chrome.tabs.insertCSS = api("tabs.insertCSS", function (a, b) { return onTab(a, b, "details"); }, true);
    }
    var injection = function (inj) {
      var i = Object.assign({}, inj);
      if (typeof i.func === "function") i.func = String(i.func);
      else if (typeof i.function === "function") i.func = String(i.function);
      return { injection: i };
    };
    var held = function (name) { return Array.isArray(info.manifest.permissions) && info.manifest.permissions.indexOf(name) >= 0; };
    if (held("scripting")) chrome.scripting = {
      executeScript: api("scripting.executeScript", injection, true),
      insertCSS: api("scripting.insertCSS", injection, true),
      removeCSS: api("scripting.removeCSS", injection, true),
    };
    // A drawn icon goes to the host as a PNG.
    var png = function (img) {
      if (img && typeof img === "object" && !("data" in img)) {
        var best = null;
        Object.keys(img).forEach(function (k) { if (best === null || Math.abs(k - 32) < Math.abs(best - 32)) best = k; });
        img = best === null ? null : img[best];
      }
      if (!img || !img.width || !img.height) return null;
      var c = document.createElement("canvas");
      c.width = img.width;
      c.height = img.height;
      c.getContext("2d").putImageData(img, 0, 0);
      return c.toDataURL("image/png");
    };
    var details = function (d) { return { details: d && typeof d === "object" ? d : {} }; };
    var action = {
      setTitle: api("action.setTitle", details, true),
      getTitle: api("action.getTitle", details, true),
      setBadgeText: api("action.setBadgeText", details, true),
      getBadgeText: api("action.getBadgeText", details, true),
      setBadgeBackgroundColor: api("action.setBadgeBackgroundColor", details, true),
      getBadgeBackgroundColor: api("action.getBadgeBackgroundColor", details, true),
      setPopup: api("action.setPopup", details, true),
      getPopup: api("action.getPopup", details, true),
      setIcon: api("action.setIcon", function (d) {
        var o = Object.assign({}, d && typeof d === "object" ? d : {});
        if (o.imageData) o.imageData = png(o.imageData);
        return { details: o };
      }, true),
      onClicked: named("action.onClicked"),
    };
    if (info.manifest[mv3 ? "action" : "browser_action"]) chrome[mv3 ? "action" : "browserAction"] = action;
    // A page action is the same button, shown in a tab unless hidden there.
    if (!mv3 && info.manifest.page_action && !info.manifest.browser_action) {
      var inTab = function (tabId) { return { details: { tabId: tabId } }; };
      chrome.pageAction = Object.assign({}, action, {
        show: api("action.show", inTab, true),
        hide: api("action.hide", inTab, true),
        isShown: api("action.isShown", details, true),
      });
    }
    // Items of the page's context menu; create gives its id at once.
    var menuSerial = 0, menuClicks = {};
    named("contextMenus.onClicked").addListener(function (info, tab) {
      var f = menuClicks[info.menuItemId];
      if (f) f(info, tab);
    });
    var menuCall = api("contextMenus.create", function (id, props) { return { id: id, props: props }; }, true);
    // An item's properties for the browser, and the page's own onclick,
    // which runs here when the item is picked.
    var menuProps = function (props) {
      var p = Object.assign({}, props && typeof props === "object" ? props : {});
      var onclick = typeof p.onclick === "function" ? p.onclick : null;
      delete p.onclick;
      return { props: p, onclick: onclick };
    };
    if (held("contextMenus")) chrome.contextMenus = {
      create: function (props, cb) {
        var m = menuProps(props);
        var id = typeof m.props.id === "string" || typeof m.props.id === "number" ? m.props.id : ++menuSerial;
        var done = typeof cb === "function" ? cb : function () {};
        // Once the browser made the item: a refused one (its id taken) leaves
        // that item's onclick alone, and a new item never gets the onclick
        // of a removed one of the same id.
        menuCall(id, m.props, function () {
          if (!lastError) {
            if (m.onclick) menuClicks[id] = m.onclick;
            else delete menuClicks[id];
          }
          done();
        });
        return id;
      },
      update: api("contextMenus.update", function (id, props) {
        var m = menuProps(props);
        if (m.onclick) menuClicks[id] = m.onclick;
        return { id: id, props: m.props };
      }, true),
      remove: api("contextMenus.remove", function (id) { delete menuClicks[id]; return { id: id }; }, true),
      removeAll: api("contextMenus.removeAll", function () { menuClicks = {}; return null; }, true),
      onClicked: named("contextMenus.onClicked"),
      ACTION_MENU_TOP_LEVEL_LIMIT: 6,
      ContextType: { ALL: "all", PAGE: "page", FRAME: "frame", SELECTION: "selection", LINK: "link", EDITABLE: "editable",
                     IMAGE: "image", VIDEO: "video", AUDIO: "audio", LAUNCHER: "launcher", BROWSER_ACTION: "browser_action",
                     PAGE_ACTION: "page_action", ACTION: "action" },
      ItemType: { NORMAL: "normal", CHECKBOX: "checkbox", RADIO: "radio", SEPARATOR: "separator" },
    };
    chrome.commands = { getAll: api("commands.getAll", null, true), onCommand: named("commands.onCommand") };
    if (held("cookies")) chrome.cookies = {
      get: api("cookies.get", details, true),
      getAll: api("cookies.getAll", details, true),
      set: api("cookies.set", details, true),
      remove: api("cookies.remove", details, true),
      getAllCookieStores: api("cookies.getAllCookieStores", null, true),
      onChanged: named("cookies.onChanged"),
      SameSiteStatus: { NO_RESTRICTION: "no_restriction", LAX: "lax", STRICT: "strict", UNSPECIFIED: "unspecified" },
      OnChangedCause: { EVICTED: "evicted", EXPIRED: "expired", EXPLICIT: "explicit", EXPIRED_OVERWRITE: "expired_overwrite",
                        OVERWRITE: "overwrite" },
    };
    // Firefox's name for the same menu items.
    if (chrome.contextMenus) chrome.menus = chrome.contextMenus;

    // The browser has one window, which holds every tab extensions see (as
    // their windowId says); private tabs are not in it for them.
    var local = function (f) {
      return function () {
        var args = Array.prototype.slice.call(arguments);
        var cb = typeof args[args.length - 1] === "function" ? args.pop() : null;
        var p = Promise.resolve().then(function () { return f.apply(null, args); });
        if (!cb) return p;
        p.then(function (v) { cb(v); }, function (e) {
          lastError = { message: String(e && e.message || e) };
          try { cb(); } finally { lastError = null; }
        });
      };
    };
    // In front until the browser says otherwise (windows.onFocusChanged).
    var inFront = true;
    named("windows.onFocusChanged").addListener(function (id) { inFront = id === 1; });
    var theWindow = function (opts) {
      var w = { id: 1, focused: inFront, top: 0, left: 0, width: screen.availWidth, height: screen.availHeight,
                incognito: false, type: "normal", state: "normal", alwaysOnTop: false };
      if (!opts || opts.populate !== true) return w;
      return chrome.tabs.query({}).then(function (tabs) { w.tabs = tabs; return w; });
    };
    var oneWindow = function (id) {
      if (id !== 1 && id !== -2) throw new Error("No window with id: " + id + ".");
    };
    chrome.windows = {
      WINDOW_ID_NONE: -1, WINDOW_ID_CURRENT: -2,
      get: local(function (id, opts) { oneWindow(id); return theWindow(opts); }),
      getCurrent: local(function (opts) { return theWindow(opts); }),
      getLastFocused: local(function (opts) { return theWindow(opts); }),
      getAll: local(function (opts) {
        return Promise.resolve(theWindow(opts)).then(function (w) { return [w]; });
      }),
      // A new window is a new tab (or one per address) of the browser's window.
      create: local(function (data) {
        var d = data && typeof data === "object" ? data : {};
        if (d.incognito) throw new Error("Private windows are not open to extensions.");
        var urls = Array.isArray(d.url) ? d.url : [d.url === undefined ? "" : d.url];
        return urls.reduce(function (p, u) {
          return p.then(function () { return chrome.tabs.create(u ? { url: u } : {}); });
        }, Promise.resolve()).then(function () { return theWindow({ populate: true }); });
      }),
      update: local(function (id) { oneWindow(id); return theWindow(); }),
      // The browser's window is the person's to close.
      remove: local(function () { throw new Error("The browser's window cannot be closed by an extension."); }),
      // The one window is neither made nor closed while extensions run.
      onCreated: event(), onRemoved: event(), onFocusChanged: named("windows.onFocusChanged"),
    };
  }

  // ---- Ports, start-up events, alarms, notifications, permissions ----
  var ports = {};  // the host's port number -> this world's Port
  var onConnect = event(), onAlarm = event(), onNotifClicked = event(), onNotifClosed = event();
  // (the tab and button events named earlier are kept)
  var pageEvents = Object.assign(pageEvents || {}, { "runtime.onInstalled": onInstalled, "runtime.onStartup": onStartup, "alarms.onAlarm": onAlarm,
    "notifications.onClicked": onNotifClicked, "notifications.onClosed": onNotifClosed });

  // More events the host fires by name (tabs.onUpdated, action.onClicked, ...).
  function named(name) {
    pageEvents = pageEvents || {};
    return pageEvents[name] || (pageEvents[name] = event());
  }
  function fire(ev, args) {
    ev._list.slice().forEach(function (f) { try { f.apply(null, args); } catch (e) { console.error(e); } });
  }
  // One end of a channel. Until the host has given the opener's end its
  // number, what it posts waits in order.
  function makePort(name, sender) {
    var onPortMessage = event(), onDisconnect = event();
    var state = { id: null, open: true, queue: [] };
    var port = {
      name: name,
      onMessage: onPortMessage,
      onDisconnect: onDisconnect,
      postMessage: function (m) {
        if (!state.open) throw new Error("Attempting to use a disconnected port object");
        var msg = m === undefined ? null : JSON.parse(JSON.stringify(m));
        if (state.id === null) state.queue.push(msg);
        else call("port.post", { port: state.id, message: msg }).catch(function () {});
      },
      disconnect: function () {
        if (!state.open) return;
        state.open = false;
        if (state.id !== null) { delete ports[state.id]; call("port.disconnect", { port: state.id }).catch(function () {}); }
      },
    };
    if (sender) port.sender = sender;
    port._state = state;
    port._closed = function (error) {
      if (!state.open) return;
      state.open = false;
      delete ports[state.id];
      lastError = error ? { message: error } : null;
      try { fire(onDisconnect, [port]); } finally { lastError = null; }
    };
    port._bind = function (id) {
      state.id = id;
      ports[id] = port;
      if (!state.open) return call("port.disconnect", { port: id }).catch(function () {});
      state.queue.splice(0).forEach(function (msg) { call("port.post", { port: id, message: msg }).catch(function () {}); });
    };
    return port;
  }
  function connect(method, args, name) {
    var port = makePort(name, null);
    call(method, Object.assign({ name: name }, args)).then(function (r) { port._bind(r.port); },
      function (e) { port._closed(String(e && e.message || e)); });
    return port;
  }
  runtime.connect = function (a, b) {
    var opts = typeof a === "object" && a !== null ? a : b;
    if (typeof a === "string" && a !== info.id) {
      var refused = makePort("", null);
      setTimeout(function () { refused._closed("Could not establish connection. Receiving end does not exist."); }, 0);
      return refused;
    }
    return connect("port.connect", {}, opts && typeof opts.name === "string" ? opts.name : "");
  };
  runtime.onConnect = onConnect;
  if (chrome.tabs) {
    chrome.tabs.connect = function (tabId, opts) {
      return connect("port.connect", { tab: tabId }, opts && typeof opts.name === "string" ? opts.name : "");
    };
  }
  function receiveMore(d) {
    if (d.kind === "event") {
      if (pageEvents[d.name]) fire(pageEvents[d.name], d.args || []);
      return true;
    }
    if (d.kind === "connect") {
      var port = makePort(d.name, d.sender);
      port._state.id = d.port;
      ports[d.port] = port;
      fire(onConnect, [port]);
      // A world with no listener takes no part in the channel.
      if (!onConnect._list.length) port.disconnect();
      return true;
    }
    if (d.kind === "portmsg") {
      var p = ports[d.port];
      if (p) fire(p.onMessage, [d.message, p]);
      return true;
    }
    if (d.kind === "portclose") {
      var q = ports[d.port];
      if (q) q._closed(d.error || null);
      return true;
    }
    return false;
  }
  // A page going away closes its ends at once; the host closes them too.
  window.addEventListener("pagehide", function () {
    Object.keys(ports).forEach(function (k) { ports[k].disconnect(); });
  });

  var perms = (info.manifest && Array.isArray(info.manifest.permissions)) ? info.manifest.permissions : [];
  function valued(method, toArgs) { return api(method, toArgs, true); }
  if (info.context === "page") {
    runtime.openOptionsPage = api("runtime.openOptionsPage");
    if (perms.indexOf("alarms") >= 0) {
      chrome.alarms = {
        create: valued("alarms.create", function (a, b) {
          return typeof a === "string" || a === undefined || a === null ? { name: a === undefined ? null : a, info: b || null } : { name: null, info: a };
        }),
        get: valued("alarms.get", function (n) { return { name: n === undefined ? "" : n }; }),
        getAll: valued("alarms.getAll", function () { return {}; }),
        clear: valued("alarms.clear", function (n) { return { name: n === undefined ? "" : n }; }),
        clearAll: valued("alarms.clearAll", function () { return {}; }),
        onAlarm: onAlarm,
      };
    }
    if (perms.indexOf("notifications") >= 0) {
      chrome.notifications = {
        create: valued("notifications.create", function (a, b) {
          return typeof a === "string" ? { id: a, options: b || null } : { id: null, options: a || null };
        }),
        clear: valued("notifications.clear", function (n) { return { id: n }; }),
        getAll: valued("notifications.getAll", function () { return {}; }),
        onClicked: onNotifClicked,
        onClosed: onNotifClosed,
      };
    }
    chrome.permissions = {
      contains: valued("permissions.contains", function (p) { return { request: p || {} }; }),
      getAll: valued("permissions.getAll", function () { return {}; }),
      request: valued("permissions.request", function (p) { return { request: p || {} }; }),
      remove: valued("permissions.remove", function (p) { return { request: p || {} }; }),
      onAdded: event(),
      onRemoved: event(),
    };
    // Another view's window is out of reach in this engine: only the
    // background page itself gets a window (its own).
    chrome.extension.getBackgroundPage = function () { return info.background && location.pathname.replace(/^\/+/, "") === info.background ? window : null; };
    runtime.getBackgroundPage = function (cb) {
      var w = chrome.extension.getBackgroundPage();
      if (cb) cb(w);
      return Promise.resolve(w);
    };
  }

  // declarativeNetRequest: in the extension's own pages, with its permission.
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
  // ---- downloads: in the extension's own pages, with its permission ----
  if (info.context === "page" && perms.indexOf("downloads") >= 0) {
    // Whether a click or key press led to the call, read through the
    // engine's own object as it was before the extension's scripts ran.
    var activation = navigator.userActivation;
    var isActive = activation && Object.getOwnPropertyDescriptor(Object.getPrototypeOf(activation), "isActive");
    var gesture = function () {
      try { return !!(isActive && isActive.get && isActive.get.call(activation)); } catch (e) { return false; }
    };
    var byId = function (id) { return { id: id }; };
    var dlQuery = function (q) { return { query: q && typeof q === "object" ? q : {} }; };
    chrome.downloads = {
      download: api("downloads.download", function (o) { return { options: o && typeof o === "object" ? o : {} }; }, true),
      search: api("downloads.search", dlQuery, true),
      erase: api("downloads.erase", dlQuery, true),
      pause: api("downloads.pause", byId, true),
      resume: api("downloads.resume", byId, true),
      cancel: api("downloads.cancel", byId, true),
      removeFile: api("downloads.removeFile", byId, true),
      open: api("downloads.open", function (id) { return { id: id, gesture: gesture() }; }, true),
      show: api("downloads.show", byId, true),
      showDefaultFolder: api("downloads.showDefaultFolder", null, true),
      getFileIcon: api("downloads.getFileIcon", byId, true),
      onCreated: named("downloads.onCreated"),
      onChanged: named("downloads.onChanged"),
      onErased: named("downloads.onErased"),
      // vesk names the file itself: this event never fires.
      onDeterminingFilename: event(),
      FilenameConflictAction: { UNIQUIFY: "uniquify", OVERWRITE: "overwrite", PROMPT: "prompt" },
      State: { IN_PROGRESS: "in_progress", INTERRUPTED: "interrupted", COMPLETE: "complete" },
      DangerType: { FILE: "file", URL: "url", CONTENT: "content", UNCOMMON: "uncommon", HOST: "host",
                    UNWANTED: "unwanted", SAFE: "safe", ACCEPTED: "accepted" },
      HttpMethod: { GET: "GET", POST: "POST" },
    };
  }
  Object.defineProperty(window, "chrome", { value: chrome, writable: false, configurable: false, enumerable: false });
  Object.defineProperty(window, "browser", { value: chrome, writable: false, configurable: false, enumerable: false });
})(__veskExtInfo);
