#include "shell/page_scripts.h"

#include <nlohmann/json.hpp>

namespace qb::shell {
namespace {

// The bridge: a page call is posted as one JSON text carrying the key; the
// shell answers with {"ok":true,"value":...} or {"ok":false,"error":"..."},
// which becomes the promise's value or its rejection (a plain string).
//
// The key never passes through anything page code can reach: the message is
// put together as text around the key, never as an object holding it, so no
// `toJSON` or getter the page plants on a prototype sees it; and the
// functions used are the ones there when this script ran, before any page
// script, so one the page replaces later is never called.
constexpr std::string_view kBridge = R"js(
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers[CHANNEL];
  if (!handler) return;
  const post = handler.postMessage.bind(handler);
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const toText = String;
  const rejected = Promise.reject.bind(Promise);
  const then = Function.prototype.call.bind(Promise.prototype.then);
  const head = '{"key":' + stringify(KEY) + ',"cmd":';
  const ipc = (cmd, args) => {
    let message;
    try {
      const argsText = stringify(args === undefined ? {} : args);
      message = head + stringify(toText(cmd)) + (argsText === undefined ? '' : ',"args":' + argsText) + '}';
    } catch (error) {
      return rejected(toText(error));
    }
    return then(post(message), (reply) => {
      const answer = parse(reply);
      if (answer.ok) return answer.value;
      throw answer.error;
    });
  };
  const shell = {};
)js";

// The four steps of a link click: modified, middle-button and already handled
// clicks stay with the page; a link that would open a new window (target
// "_blank", or Ctrl/Shift held) to an http, https, mailto or tel address goes
// to the desktop's default handler instead.
constexpr std::string_view kLinkClick = R"js(
  window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const anchor = event.composedPath().find(
      (node) => node && typeof node.nodeName === 'string' && node.nodeName.toUpperCase() === 'A');
    if (!anchor) return;
    let target = anchor.getAttribute('target');
    if (!anchor.hasAttribute('target')) {
      const base = document.querySelector('base[target]');
      target = base ? base.getAttribute('target') : null;
    }
    const href = typeof anchor.href === 'string' ? anchor.href : (anchor.href && anchor.href.baseVal) || '';
    if (!href || !(target === '_blank' || event.ctrlKey || event.shiftKey)) return;
    let url;
    try {
      url = new URL(href, document.baseURI);
    } catch (_) {
      return;
    }
    if (!['http:', 'https:', 'mailto:', 'tel:'].includes(url.protocol)) return;
    event.preventDefault();
    ipc('plugin:opener|open_url', { url: url.href }).catch(() => {});
  });
)js";

constexpr std::string_view kDragRegion = R"js(
  document.addEventListener('mousedown', (event) => {
    const element = event.target;
    if (event.button !== 0 || !(element instanceof Element)) return;
    const mark = element.getAttribute(DRAG_ATTRIBUTE);
    if (mark === null || mark === 'false') return;
    event.preventDefault();
    const command = event.detail === 2 ? 'internal_toggle_maximize' : 'start_dragging';
    ipc('plugin:window|' + command).catch(() => {});
  });
)js";

// A file or link dropped on the window reaches the page as a drop event and
// nothing more: a drop the page does not take would otherwise make the
// engine open the dropped file or address in place of the program. Text
// dragged into a text field keeps its usual default.
constexpr std::string_view kDrop = R"js(
  const editable = (node) =>
    node instanceof Element &&
    (node.closest('input, textarea') !== null || (node instanceof HTMLElement && node.isContentEditable));
  const foreignDrag = (event) => {
    const types = event.dataTransfer ? Array.from(event.dataTransfer.types) : [];
    return types.includes('Files') || !editable(event.target);
  };
  window.addEventListener('dragover', (event) => {
    if (foreignDrag(event)) event.preventDefault();
  });
  window.addEventListener('drop', (event) => {
    if (foreignDrag(event)) event.preventDefault();
  });
)js";

// The close of the window waits until the page has handled every key the
// shell gave it: the engine holds keys back while a busy page works.
constexpr std::string_view kKeyCount = R"js(
  let keysSeen = 0;
  window.addEventListener('keydown', () => { keysSeen += 1; }, true);
  Object.defineProperty(window, '__QUILLBORNE_KEYS_SEEN__', { get: () => keysSeen, configurable: false });
)js";

// Neither writable nor configurable, so nothing the page runs later changes what it says.
constexpr std::string_view kReopened = R"js((() => {
  'use strict';
  if (window.top !== window) return;
  Object.defineProperty(window, MARK, { value: true, writable: false, enumerable: false, configurable: false });
})();
)js";

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::string quoted(std::string_view text) { return nlohmann::json(std::string(text)).dump(); }

}  // namespace

std::string page_script(std::string_view key, std::string_view global_name, std::string_view shell_interface,
                        std::string_view opener_interface) {
  std::string script = "(() => {\n  'use strict';\n  if (window.top !== window) return;\n";
  script += replace_all(replace_all(std::string(kBridge), "CHANNEL", quoted(kBridgeChannel)), "KEY", quoted(key));
  script += shell_interface;
  script += opener_interface;
  script += "  Object.defineProperty(window, " + quoted(global_name) +
            ", { value: Object.freeze(shell), writable: false, enumerable: false, configurable: false });\n";
  script += kLinkClick;
  script += kDrop;
  script += kKeyCount;
  script += replace_all(std::string(kDragRegion), "DRAG_ATTRIBUTE", quoted(kDragRegionAttribute));
  script += "})();\n";
  return script;
}

std::string reopened_page_script() { return replace_all(std::string(kReopened), "MARK", quoted(kReopenedMark)); }

}  // namespace qb::shell
