document.documentElement.setAttribute("data-blank-ext", String(location.href));
