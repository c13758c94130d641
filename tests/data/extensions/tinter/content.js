document.documentElement.style.background = "#3366ff";
document.body.style.background = "#3366ff";
