// The "Son" section of the Général page: devices, volume and mute drawn
// from the panel snapshot and sent as audio.* commands.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const { loadPanel, pointer } = require("./harness");

const DEVICES = [
  { id: "alsa_output.speakers", name: "Haut-parleurs", default: true },
  { id: "bluez_sink.casque", name: "Casque", default: false },
  { id: "hdmi", name: "", default: false },
];

function snapshot(audio) {
  return {
    theme: "noir", vars: {}, version: "3.0.0", dataDir: "/d", page: { seq: 1, name: "menu" }, lang: "", langs: [],
    engine: "ddg", engines: [], themes: [], custom: {}, bg: {}, logo: {}, myThemes: [], myTheme: 0, site: "",
    audio: Object.assign({ devices: DEVICES, dev: "", vol: 100, mute: false, server: true }, audio),
  };
}

const chosen = (p) => p.qa('[data-act="audiodev"].on').map((c) => c.textContent);

test("Son: the devices, the system's choice first, the chosen one marked", () => {
  const p = loadPanel(snapshot({}));
  const chips = p.qa('[data-act="audiodev"]');
  assert.deepEqual(chips.map((c) => c.textContent), ["Suivre le système", "Haut-parleurs", "Casque", "hdmi"]);
  assert.deepEqual(chosen(p), ["Suivre le système"]);
  assert.equal(chips[1].getAttribute("title"), "Sortie par défaut du système");
  assert.equal(chips[2].getAttribute("title"), null);
  p.state(snapshot({ dev: "bluez_sink.casque" }));
  assert.deepEqual(chosen(p), ["Casque"]);
  assert.ok(!p.text().includes("débranchée"));
  p.act("audiodev", "hdmi");
  p.act("audiodev", "");
  assert.deepEqual(p.sent, [{ cmd: "audio.dev", id: "hdmi" }, { cmd: "audio.dev", id: "" }]);
});

test("Son: a chosen device that is gone shows as unplugged, still chosen", () => {
  const p = loadPanel(snapshot({ dev: "usb.gone" }));
  assert.deepEqual(chosen(p), ["Sortie choisie débranchée"]);
  assert.match(p.text(), /Le son y retourne dès qu'elle est rebranchée\./);
  p.state(snapshot({ dev: "usb.gone", devices: DEVICES.concat([{ id: "usb.gone", name: "USB", default: false }]) }));
  assert.deepEqual(chosen(p), ["USB"]);
  assert.ok(!p.text().includes("rebranchée"));
});

test("Son: mute switch and volume slider", () => {
  const p = loadPanel(snapshot({ vol: 40, mute: true }));
  const sw = p.q('[data-act="audiomute"]');
  assert.equal(sw.getAttribute("aria-checked"), "true");
  p.act("audiomute");
  assert.deepEqual(p.sent, [{ cmd: "audio.mute", on: false }]);
  p.sent.length = 0;
  const r = p.q('input[data-slide="volume"]');
  assert.equal(r.value, "40");
  pointer(p.window, r, "pointerdown");
  r.value = "31";
  r.dispatchEvent(new p.window.Event("input", { bubbles: true }));
  p.clock.tick(16);
  r.value = "30";
  r.dispatchEvent(new p.window.Event("input", { bubbles: true }));
  pointer(p.window, r, "pointerup");
  p.clock.tick(100);
  assert.deepEqual(p.sent, [{ cmd: "audio.vol", v: 31, commit: false }, { cmd: "audio.vol", v: 30, commit: true }]);
  // Out-of-range or missing values from a snapshot draw in range.
  for (const [vol, shown] of [[250, "100"], [-3, "0"], [undefined, "100"], ["50", "100"]]) {
    p.state(snapshot({ vol }));
    assert.equal(p.q('input[data-slide="volume"]').value, shown, String(vol));
  }
});

test("Son: without a sound server the section says so and keeps the choice", () => {
  const p = loadPanel(snapshot({ devices: [], dev: "hdmi", server: false }));
  assert.match(p.text(), /Aucun serveur de son : le réglage s'applique dès qu'il répond\./);
  // Nothing can be said of the device: not called unplugged.
  assert.deepEqual(chosen(p), []);
  p.state(snapshot({}));
  assert.ok(!p.text().includes("Aucun serveur"));
});

test("Son: a snapshot without the section's data leaves it out", () => {
  const snap = snapshot({});
  delete snap.audio;
  const p = loadPanel(snap);
  assert.ok(!p.qa("h2").some((x) => x.textContent === "Son"));
});
