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

// Opening the link from inside the page keeps the browser's own question
// ("open this with Tessellink?") on the page it belongs to.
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
  const fallback = () => {
    if (tab && tab.id !== undefined) api.tabs.update(tab.id, { url: link });
  };
  if (!tab || tab.id === undefined || !api.scripting) {
    fallback();
    return;
  }
  try {
    const done = api.scripting.executeScript({ target: { tabId: tab.id }, func: openInPage, args: [link] });
    if (done && done.catch) done.catch(fallback);
  } catch (e) {
    fallback();
  }
});
