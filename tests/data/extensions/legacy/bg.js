// What the background page sees of itself through the older API.
chrome.runtime.onMessage.addListener(function (m, sender, reply) {
  reply({ self: chrome.extension.getBackgroundPage() === window, url: chrome.extension.getURL("/x.html") });
});
