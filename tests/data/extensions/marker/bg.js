chrome.runtime.onMessage.addListener(function (m, sender, reply) {
  reply({ pong: m.ping + 1, tab: !!(sender.tab && sender.tab.url.indexOf("http://127.0.0.1") === 0) });
});
