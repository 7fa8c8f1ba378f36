// Right-click items that hand the page, or a link on it, to Tessellink through
// its "tslink:" protocol; the program that the desktop starts for the link
// passes it on to the running one.
"use strict";

const api = typeof browser !== "undefined" ? browser : chrome;

function tslinkFor(address, title) {
  // The program drops the first four characters of the first piece and the
  // first six of the second: the keys below with their "=".
  return "tslink:url=" + encodeURIComponent(address) + "&title=" + encodeURIComponent(title || address);
}

function createItems() {
  api.contextMenus.removeAll(() => {
    api.contextMenus.create({ id: "tessellink-page", title: "Add page to Tessellink", contexts: ["page", "frame", "selection"] });
    api.contextMenus.create({ id: "tessellink-link", title: "Add link to Tessellink", contexts: ["link"] });
  });
}

api.runtime.onInstalled.addListener(createItems);
if (api.runtime.onStartup) api.runtime.onStartup.addListener(createItems);

// Firefox hands an external link on only when the page opens it; Chromium
// only when the browser does (a page needs a user gesture it no longer has).
const pageOpensLinks = typeof browser !== "undefined";

function openInPage(link) {
  window.location.href = link;
}

api.contextMenus.onClicked.addListener((info, tab) => {
  let address;
  let title;
  if (info.menuItemId === "tessellink-link") {
    address = info.linkUrl;
    title = info.linkText || info.selectionText || info.linkUrl;
  } else if (info.menuItemId === "tessellink-page") {
    address = info.pageUrl || (tab && tab.url);
    title = (tab && tab.title) || address;
  } else {
    return;
  }
  if (!address) return;
  const link = tslinkFor(address, title);
  if (!tab || tab.id === undefined) return;
  const byBrowser = () => api.tabs.update(tab.id, { url: link });
  if (!pageOpensLinks || !api.scripting) {
    byBrowser();
    return;
  }
  // Pages no script may enter (the add-ons site, about: pages) get it from the browser.
  api.scripting.executeScript({ target: { tabId: tab.id }, func: openInPage, args: [link] }).catch(byBrowser);
});
