// Answers the background with what it sees of its page.
chrome.runtime.onMessage.addListener(function (msg, sender, sendResponse) {
  if (msg && msg.ping) sendResponse({ pong: msg.ping, title: document.title, fromExtension: sender.id === chrome.runtime.id });
});
