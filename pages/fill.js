// Types a saved login into the page: the first visible password field, and
// the user field before it in the same form. Values go through the input's
// own value setter and input/change events, so page frameworks see them.
(function (user, pass) {
  "use strict";
  function visible(el) {
    if (!el || el.disabled) return false;
    var r = el.getBoundingClientRect();
    var st = window.getComputedStyle(el);
    return r.width > 0 && r.height > 0 && st.visibility !== "hidden" && st.display !== "none";
  }
  function isUserType(el) {
    var t = String(el.getAttribute("type") || "").toLowerCase().trim();
    return t === "" || t === "text" || t === "email" || t === "tel";
  }
  function set(el, value) {
    var setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
    setter.call(el, value);
    el.dispatchEvent(new Event("input", { bubbles: true }));
    el.dispatchEvent(new Event("change", { bubbles: true }));
  }
  var pw = null;
  var all = document.querySelectorAll("input[type=password]");
  for (var i = 0; i < all.length; i++) if (visible(all[i])) { pw = all[i]; break; }
  var scope = (pw && pw.form) || document;
  var inputs = scope.querySelectorAll("input");
  var userField = null;
  for (var j = 0; j < inputs.length; j++) {
    var el = inputs[j];
    if (pw && !(el.compareDocumentPosition(pw) & Node.DOCUMENT_POSITION_FOLLOWING)) continue;
    if (isUserType(el) && visible(el)) userField = el;
  }
  if (userField && pw && user) set(userField, user);
  if (pw) {
    set(pw, pass);
    pw.focus();
  } else if (userField) {
    userField.focus();
  }
})(__USER__, __PASS__);
