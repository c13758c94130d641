// The interface's documents as the build puts them together from their parts.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { read, assembled } = require("./harness");

const parts = JSON.parse(read("shell/parts.json"));
const views = parts.views.map(([name]) => name);
const pageFiles = parts.panelPages.map(([, file]) => file);
const viewScript = Object.fromEntries(parts.views.map(([name, , script]) => [name, script]));
const viewBody = Object.fromEntries(parts.views.map(([name, body]) => [name, body]));
const count = (text, s) => text.split(s).length - 1;

test("each view's document carries its own markup and code and nothing of the others", () => {
  const want = { bar: [viewScript.bar], side: [viewScript.side], panel: [viewScript.panel, ...pageFiles] };
  const all = [...Object.values(viewScript), ...pageFiles];
  for (const view of views) {
    const doc = assembled("shell-" + view + ".html");
    for (const file of all) {
      assert.equal(doc.includes(read(file)), want[view].includes(file), view + " / " + file);
    }
    for (const [other, body] of Object.entries(viewBody)) {
      assert.equal(doc.includes(read(body)), other === view, view + " / " + body);
    }
    for (const file of [...parts.style, ...parts.common]) assert.ok(doc.includes(read(file)), view + " / " + file);
  }
});

test("every part in the folder is listed, and the list names only parts that exist", () => {
  const listed = new Set([parts.template, ...parts.style, ...parts.common, ...parts.views.flatMap(([, b, s]) => [b, s]), ...pageFiles, parts.bridge[1], "shell/parts.json"]);
  const found = [];
  const walk = (dir) => {
    for (const e of fs.readdirSync(path.join(__dirname, "..", "..", "pages", dir), { withFileTypes: true })) {
      if (e.isDirectory()) walk(dir + "/" + e.name);
      else found.push(dir + "/" + e.name);
    }
  };
  walk("shell");
  assert.deepEqual(found.sort(), [...listed].sort());
});

test("the placeholders the core fills appear once, in the template only, and no build marker is left", () => {
  for (const view of views) {
    const doc = assembled("shell-" + view + ".html");
    assert.deepEqual(["__MODE__", "__THEME__", "__I18N__", "@@"].map((s) => count(doc, s)), [1, 1, 1, 0], view);
  }
  const bridge = assembled("bridge.js");
  assert.deepEqual([count(bridge, "__WT__"), count(bridge, "@@")], [0, 0]);
  assert.equal(count(read("login.js"), "__WT__"), 1);
  // A part that named a placeholder would have it filled by the core.
  for (const file of [...parts.style, ...parts.common, ...Object.values(viewScript), ...Object.values(viewBody), ...pageFiles]) {
    assert.doesNotMatch(read(file), /__(MODE|THEME|I18N|WT)__|@@/, file);
  }
});

test("the bridge and the interface share one keyboard table", () => {
  const keys = read(parts.bridge[1]);
  assert.ok(assembled("bridge.js").includes(keys));
  for (const view of views) assert.ok(assembled("shell-" + view + ".html").includes(keys), view);
});
