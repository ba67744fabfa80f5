// What the page's scripts share, loaded first: vantokPage, the one name
// they add, through which each script hands its functions to the next; the
// DOM helpers; names as the page shows them; the status line; and the
// words for sizes and pieces. The scripts run in the order index.html
// lists them.
"use strict";

const vantokPage = {};

(function () {
  const svgSpace = "http://www.w3.org/2000/svg";
  const pieceCount = 24;
  const numbers = new Intl.NumberFormat("en");
  const utf8 = new TextEncoder();
  const status = document.getElementById("status");

  function element(tag, attributes = {}, ...children) {
    const node = document.createElement(tag);
    setAttributes(node, attributes);
    node.append(...children);
    return node;
  }

  function svgElement(tag, attributes = {}) {
    const node = document.createElementNS(svgSpace, tag);
    setAttributes(node, attributes);
    return node;
  }

  function setAttributes(node, attributes) {
    for (const [key, value] of Object.entries(attributes)) {
      if (value !== undefined && value !== null) {
        node.setAttribute(key, String(value));
      }
    }
  }

  const utf8Length = (text) => utf8.encode(text).length;

  // A name is shown as vantok-list's text listing shows it, by the same
  // code (vantok.terminalText): a backslash doubled, \n, \t and \r, and as
  // the \xNN of their UTF-8 bytes the other controls (C0, DEL, C1) and the
  // characters that would hide or reorder a name's text: format characters
  // (direction controls, zero-width characters, the byte-order mark) and
  // the line and paragraph separators. U+202E is \xe2\x80\xae. A command's
  // message shows its names so already.
  const shownName = (name) => vantok.terminalText(name);
  // In the page a name stands apart from the text around it (<bdi>). A
  // tooltip or label holds it as shown, with no isolating characters, which
  // a screen reader would read out or spell: where a name must stand apart
  // in an accessible name, it comes from the element's content, in <bdi>.
  const nameNode = (name) => element("bdi", {}, shownName(name));
  const isolated = (name) => shownName(name);
  // Text for screen readers only, kept out of sight.
  const unseen = (...children) => element("span", { class: "unseen" }, ...children);

  // The status line: text and nodes (names as nameNode makes them).
  function say(...parts) {
    status.replaceChildren(...parts);
  }

  function bytesText(count) {
    return `${numbers.format(count)} byte${count === 1 ? "" : "s"}`;
  }

  function pieceRange(first, last) {
    return first === last ? `piece ${first}` : `pieces ${first} to ${last}`;
  }

  // A piece of the run's table: its name, its bounds and its size.
  function pieceSummary(piece) {
    const size = piece.breaks.includes("ends before it starts") ? "ending before it starts"
      : bytesText(piece.end - piece.start);
    return `${isolated(piece.name)}: bytes ${numbers.format(piece.start)} to ${numbers.format(piece.end)}, ${size}`;
  }

  Object.assign(vantokPage, {
    pieceCount, numbers, element, svgElement, utf8Length, shownName, nameNode, isolated, unseen, say,
    bytesText, pieceRange, pieceSummary,
  });
})();
