document.getElementById("t").textContent = chrome.i18n.getMessage("appName");
