// The password manager's page script: what it takes from forms, its offer
// box and the strong password it suggests.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const { loginText, loadWithScript } = require("./harness");

// A page with the script, its closed shadow root kept for the test, and
// every element visible unless hidden by its style (jsdom lays nothing out).
function loginPage(body, url) {
  const roots = [];
  const before = (window) => {
    const attach = window.Element.prototype.attachShadow;
    window.Element.prototype.attachShadow = function (init) {
      const r = attach.call(this, init);
      roots.push(r);
      return r;
    };
    Object.defineProperty(window.HTMLElement.prototype, "offsetWidth", {
      get() { return this.style.display === "none" ? 0 : 100; },
    });
    window.veskLogin = { post: (t) => p.sent.push(String(t)) };
  };
  const p = loadWithScript("", { body, url, before });
  p.window.eval(loginText());
  p.roots = roots;
  p.messages = () => p.sent.map((t) => JSON.parse(t));
  return p;
}

test("a sent form gives its user name and the chosen password", () => {
  const cases = [
    ["plain", `<form><input name=login value=ana><input type=password value=pw1></form>`, { user: "ana", pass: "pw1" }],
    ["search box and hidden field left out",
      `<form><input name=email value=ana@x.org><input name=q value=cats><input style="display:none" name=user value=h>
       <input type=password value=pw1></form>`, { user: "ana@x.org", pass: "pw1" }],
    ["autocomplete beats names", `<form><input autocomplete=username value=ana><input name=user value=bob>
       <input type=password value=pw1></form>`, { user: "ana", pass: "pw1" }],
    ["equal scores: the later one", `<form><input value=a><input value=b><input type=password value=pw1></form>`, { user: "b", pass: "pw1" }],
    ["fields after the password are not the user", `<form><input type=password value=pw1><input name=user value=ana></form>`, { user: "", pass: "pw1" }],
    ["change form: the repeated new password", `<form><input name=user value=ana><input type=password value=old>
       <input type=password value=new1><input type=password value=new1></form>`, { user: "ana", pass: "new1" }],
    ["new-password wins", `<form><input type=password value=old><input type=password autocomplete=new-password value=n2>
       <input type=password value=x></form>`, { user: "", pass: "n2" }],
    ["no filled password: nothing but a likely user name", `<form><input name=user value=ana><input type=password></form>`, null],
  ];
  for (const [label, body, want] of cases) {
    const p = loginPage(body);
    const form = p.document.querySelector("form");
    form.addEventListener("submit", (e) => e.preventDefault());
    form.requestSubmit();
    assert.deepEqual(p.messages(), [want ? { t: "login", ...want } : { t: "loginuser", user: "ana" }], label);
    form.requestSubmit();
    assert.equal(p.sent.length, 1, label + ": the same login is sent once");
  }
});

test("a page sending made-up logins is held to a few a second", () => {
  const p = loginPage(`<form><input name=user value=ana><input id=p type=password value=pw></form>`);
  const form = p.document.querySelector("form");
  form.addEventListener("submit", (e) => e.preventDefault());
  for (let i = 0; i < 50; i++) {
    p.document.getElementById("p").value = "pw" + i;
    form.requestSubmit();
  }
  assert.ok(p.sent.length >= 1 && p.sent.length <= 4, String(p.sent.length));
});

const SETS = ["abcdefghijkmnopqrstuvwxyz", "ABCDEFGHJKLMNPQRSTUVWXYZ", "23456789", "-_.!?#@*"];

test("a new-password field is offered a strong password of every set", () => {
  const p = loginPage(`<form><input id=u name=user><input id=p type=password autocomplete=new-password></form>`);
  const u = p.document.getElementById("u"), pw = p.document.getElementById("p");
  const seen = new Set();
  for (let i = 0; i < 100; i++) {
    pw.focus();
    const shown = p.roots[0].querySelector(".pw").textContent;
    assert.equal(shown.length, 18, shown);
    for (const set of SETS) assert.ok([...shown].some((c) => set.includes(c)), shown + " lacks one of " + set);
    assert.ok([...shown].every((c) => SETS.join("").includes(c)), shown);
    seen.add(shown);
    u.focus();
  }
  assert.equal(seen.size, 100);
  assert.deepEqual(p.messages()[0], { t: "fillreq" });
});

test("the offer box shows names as text, hides its rows from the page and ignores clicks the page makes", () => {
  const p = loginPage(`<form><input id=u name=user><input id=p type=password autocomplete=current-password></form>`);
  p.document.getElementById("p").focus();
  assert.deepEqual(p.messages(), [{ t: "fillreq" }]);
  assert.equal(p.roots.length, 0, "nothing to offer: no box");
  const evil = `<img src=x onerror="window.hit=1">&amp;"'`;
  p.window.__veskOffer([{ id: 7, user: evil }, { id: 8, user: "" }, { id: "9", user: "bad id" }], true);
  const root = p.roots[0];
  const host = p.document.querySelector("vesk-offer");
  assert.equal(host.shadowRoot, null);
  assert.equal(root.querySelector("img"), null);
  const names = [...root.querySelectorAll(".row .name")].map((n) => n.firstChild.textContent);
  assert.deepEqual(names, ["Coffre verrouillé : l'ouvrir", evil, "(sans identifiant)"]);
  assert.equal(root.querySelector(".pw"), null, "a current password gets no suggestion");
  p.sent.length = 0;
  for (const r of root.querySelectorAll(".row")) r.click();
  host.click();
  assert.deepEqual(p.sent, []);
  assert.equal(host.style.display, "block", "clicks the page makes leave the box open");
  p.document.getElementById("p").dispatchEvent(new p.window.KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
  assert.equal(host.style.display, "none");
});
