chrome.runtime.onMessage.addListener(function (m, sender, reply) {
  if (!m || typeof m.paint !== "string") return;
  document.documentElement.style.background = m.paint;
  document.body.style.background = m.paint;
  reply({ painted: location.pathname });
});
