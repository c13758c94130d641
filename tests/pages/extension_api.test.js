// The extension API a page of an extension holds, over a host that answers
// as the browser does.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const { loadWithScript, read } = require("./harness");

const ID = "abcdefghijklmnopabcdefghijklmnop";
const tick = () => new Promise((r) => setImmediate(r));

// An extension page with `permissions`; the host refuses what `refuse(message)` says.
function extensionPage(permissions, refuse) {
  const info = { id: ID, handler: "veskext_" + ID, manifest: { permissions }, messages: {}, ui: "fr", context: "page" };
  const api = "(function (__veskExtInfo) {\n" + read("extension_api.js") + "\n})(" + JSON.stringify(info) + ");\n";
  return loadWithScript(api, {
    url: "chrome-extension://" + ID + "/bg.html",
    before(w) {
      const postMessage = (text) => {
        const m = JSON.parse(text);
        return refuse(m) ? Promise.reject(new Error(refuse(m))) : Promise.resolve("");
      };
      w.webkit = { messageHandlers: { ["veskext_" + ID]: { postMessage } } };
    },
  });
}

test("a menu item's onclick is kept only for an item the browser made", async () => {
  const taken = new Set();
  const p = extensionPage(["contextMenus"], (m) => {
    if (m.m !== "contextMenus.create") return "";
    if (taken.has(m.a.id)) return "Cannot create item with duplicate id " + m.a.id;
    taken.add(m.a.id);
    return "";
  });
  const menus = p.window.chrome.contextMenus;
  const picked = [];
  const pick = (id) => p.window.__veskExtReceive({ kind: "event", name: "contextMenus.onClicked", args: [{ menuItemId: id }, {}] });

  let refused = null;
  menus.create({ id: "a", title: "A", onclick: () => picked.push("first") });
  menus.create({ id: "a", title: "A again", onclick: () => picked.push("second") }, () => {
    refused = p.window.chrome.runtime.lastError && p.window.chrome.runtime.lastError.message;
  });
  await tick();
  assert.match(refused, /duplicate id a/);
  pick("a");
  assert.deepEqual(picked, ["first"], "the refused item's onclick never replaced the item's own");

  // Removed with its parent, the item "c" leaves no onclick behind for a
  // new item of the same id.
  menus.create({ id: "p", title: "P" });
  menus.create({ id: "c", parentId: "p", title: "C", onclick: () => picked.push("old c") });
  await tick();
  await menus.remove("p");
  taken.delete("p");
  taken.delete("c");
  menus.create({ id: "c", title: "New c" });
  await tick();
  pick("c");
  assert.deepEqual(picked, ["first"]);
});
