// Page localisation: translates the French interface of an internal page into
// the language of the pack below, including whatever the page builds later
// (state pushes rebuild large parts of the markup, toasts come and go).
// Runs first, from the page's first script element.
(function () {
  'use strict';
  var P = __PACK__;
  var root = document.documentElement;
  root.setAttribute('lang', P.lang);
  window.__veskLang = P.lang;

  // Right to left for Arabic, except the bar: its controls keep their places.
  function applyDir() {
    if (P.rtl && root.getAttribute('data-mode') !== 'bar') root.setAttribute('dir', 'rtl');
    else if (P.rtl) root.removeAttribute('dir');
  }
  applyDir();

  if (!P.d) {
    // French: the page is already written in its language.
    window.__veskT = function (s) { return s; };
    return;
  }

  var D = new Map();
  Object.keys(P.d).forEach(function (k) { D.set(k, P.d[k]); });

  // Each pattern matches a whole text. One that this engine cannot compile is
  // left out, so that the rest of the page is still translated.
  var PATS = [];
  (P.p || []).forEach(function (pt) {
    try {
      PATS.push([new RegExp('^(?:' + pt[0] + ')$'), pt[1]]);
    } catch (e) { /* skipped */ }
  });

  var SEP = ' \u00b7 ';
  var MAX_CACHE = 3000;
  var cache = new Map();
  var hasSentenceMark = /[.!?\u3002\uff01\uff1f]$/;

  // Translates the pieces of a split text; null when none was found.
  function pieces(parts, depth, joiner) {
    var found = false;
    var out = parts.map(function (part) {
      var t = core(part, depth + 1);
      if (t !== null) { found = true; return t; }
      return part;
    });
    return found ? out.join(joiner) : null;
  }

  // Splits after each full stop that is followed by a space and more text.
  function sentences(k) {
    var out = [], start = 0;
    for (var i = 1; i + 1 < k.length; i++) {
      if (k[i] === ' ' && k[i - 1] === '.' && !/\s/.test(k[i + 1])) {
        out.push(k.slice(start, i));
        start = i + 1;
      }
    }
    out.push(k.slice(start));
    return out;
  }

  function core(k, depth) {
    if (!k) return null;
    if (D.has(k)) return D.get(k);
    if (cache.has(k)) return cache.get(k);
    var deep = depth < 5;
    var r = null;

    if (deep) {
      var parts = k.split(SEP);
      if (parts.length >= 2) r = pieces(parts, depth, SEP);
    }
    if (r === null) {
      for (var i = 0; i < PATS.length; i++) {
        var m = PATS[i][0].exec(k);
        if (!m) continue;
        r = PATS[i][1].replace(/\{(\d+)\}/g, function (_, n) {
          var g = m[+n];
          if (g === undefined || g === null) return '';
          if (deep) {
            var t = core(g, depth + 1);
            if (t !== null) return t;
          }
          return g;
        });
        break;
      }
    }
    if (r === null && deep) {
      var ss = sentences(k);
      if (ss.length >= 2) r = pieces(ss, depth, P.sp);
    }
    if (r === null && deep && k.length > 1 && k.slice(-1) === '.' && k.slice(-2) !== '..') {
      var t = core(k.slice(0, -1), depth + 1);
      if (t !== null) r = hasSentenceMark.test(t) ? t : t + P.dot;
    }

    if (cache.size > MAX_CACHE) cache.clear();
    cache.set(k, r);
    return r;
  }

  // Keeps the white space around a text; null when nothing was found.
  function tr(s) {
    var m = /^(\s*)([\s\S]*?)(\s*)$/.exec(s);
    if (!m[2]) return null;
    var t = core(m[2], 0);
    return t === null ? null : m[1] + t + m[3];
  }
  window.__veskT = function (s) {
    if (typeof s !== 'string') return s;
    var t = tr(s);
    return t === null ? s : t;
  };

  // --- the document ---------------------------------------------------------

  var ATTRS = ['title', 'placeholder', 'aria-label', 'alt'];
  var SKIP = { SCRIPT: 1, STYLE: 1, TEXTAREA: 1, NOSCRIPT: 1 };
  var seenText = new WeakMap();  // text node → last text seen or written
  var seenAttr = new WeakMap();  // element → {attribute: last value}
  var seenWhole = new WeakMap(); // data-tr element → key of its content

  // An element whose contents are left alone (and everything inside it).
  function skipped(el) {
    for (var e = el; e && e.nodeType === 1; e = e.parentNode) {
      if (SKIP[e.nodeName.toUpperCase()] || e.getAttribute('translate') === 'no') return true;
    }
    return false;
  }

  function doText(node) {
    var v = node.data;
    if (seenText.get(node) === v) return;
    var t = tr(v);
    if (t !== null && t !== v) {
      seenText.set(node, t);
      node.data = t;
    } else {
      seenText.set(node, v);
    }
  }

  function doAttrs(el) {
    if (el.getAttribute('translate') === 'no') return;
    var mem = seenAttr.get(el);
    for (var i = 0; i < ATTRS.length; i++) {
      var a = ATTRS[i];
      var v = el.getAttribute(a);
      if (v === null || (mem && mem[a] === v)) continue;
      if (!mem) { mem = {}; seenAttr.set(el, mem); }
      var t = tr(v);
      if (t !== null && t !== v) {
        mem[a] = t;
        el.setAttribute(a, t);
      } else {
        mem[a] = v;
      }
    }
  }

  // The key of a whole-element translation: its text, each child element
  // standing as {0}, {1}, … in order.
  function wholeKey(el) {
    var key = '', kids = [];
    for (var n = el.firstChild; n; n = n.nextSibling) {
      if (n.nodeType === 3) key += n.data;
      else if (n.nodeType === 1) { key += '{' + kids.length + '}'; kids.push(n); }
    }
    return { key: key, kids: kids };
  }

  function doWhole(el) {
    var w = wholeKey(el);
    if (seenWhole.get(el) === w.key) return;
    var t = tr(w.key);
    if (t === null || t === w.key) { seenWhole.set(el, w.key); return; }
    var frag = document.createDocumentFragment();
    var used = [];
    var re = /\{(\d+)\}/g, last = 0, m;
    while ((m = re.exec(t)) !== null) {
      var kid = w.kids[+m[1]];
      if (!kid || used.indexOf(kid) >= 0) continue;  // unknown or already placed: stays as text
      if (m.index > last) frag.appendChild(document.createTextNode(t.slice(last, m.index)));
      frag.appendChild(kid);
      used.push(kid);
      last = m.index + m[0].length;
    }
    if (last < t.length) frag.appendChild(document.createTextNode(t.slice(last)));
    while (el.firstChild) el.removeChild(el.firstChild);  // children without a place are dropped
    el.appendChild(frag);
    seenWhole.set(el, wholeKey(el).key);
  }

  function wholeParent(node) {
    var p = node.parentNode;
    return p && p.nodeType === 1 && p.hasAttribute('data-tr') ? p : null;
  }

  // Translates a node and everything under it.
  function walk(node) {
    if (node.nodeType === 3) {
      var p = node.parentNode;
      if (!p || p.nodeType !== 1 || skipped(p)) return;
      var whole = wholeParent(node);
      if (whole) doWhole(whole);
      else doText(node);
      return;
    }
    if (node.nodeType !== 1 || skipped(node)) return;
    visit(node);
  }

  // An element known not to be skipped, and its subtree.
  function visit(el) {
    doAttrs(el);
    var whole = el.hasAttribute('data-tr');
    if (whole) doWhole(el);
    var n = el.firstChild;
    while (n) {
      var next = n.nextSibling;
      if (n.nodeType === 1) {
        if (!SKIP[n.nodeName.toUpperCase()] && n.getAttribute('translate') !== 'no') visit(n);
      } else if (n.nodeType === 3 && !whole) {
        doText(n);
      }
      n = next;
    }
  }

  var observer = new MutationObserver(function (records) {
    for (var i = 0; i < records.length; i++) {
      var r = records[i];
      if (r.type === 'childList') {
        // Any change of a whole-translated element's children changes its key.
        var t = r.target;
        if (t.nodeType === 1 && t.hasAttribute('data-tr') && !skipped(t)) doWhole(t);
        for (var j = 0; j < r.addedNodes.length; j++) {
          var added = r.addedNodes[j];
          if (added.parentNode) walk(added);
        }
      } else if (r.type === 'characterData') {
        if (r.target.parentNode) walk(r.target);
      } else if (r.type === 'attributes') {
        var el = r.target;
        if (el === root && r.attributeName === 'data-mode') applyDir();
        if (skipped(el)) continue;
        if (r.attributeName === 'data-tr') { if (el.hasAttribute('data-tr')) doWhole(el); }
        else doAttrs(el);
      }
    }
  });
  observer.observe(root, {
    childList: true, subtree: true, characterData: true,
    attributes: true, attributeFilter: ATTRS.concat(['data-tr', 'data-mode'])
  });
  walk(root);
  // The script runs from the head, before the body is parsed; parser-inserted
  // nodes are observed too, but one more walk once the document is complete
  // costs little (every node remembers what it saw) and misses nothing.
  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', function () { walk(root); });
  }
})();
