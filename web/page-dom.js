// What the page's scripts share, loaded first: vantokPage, the one name
// they add, through which each script hands its functions to the next; the
// DOM helpers; and the words for sizes and pieces. The scripts run in the
// order index.html lists them.
"use strict";

const vantokPage = {};

(function () {
  const svgSpace = "http://www.w3.org/2000/svg";
  const pieceCount = 24;
  const numbers = new Intl.NumberFormat("en");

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

  function bytesText(count) {
    return `${numbers.format(count)} byte${count === 1 ? "" : "s"}`;
  }

  function pieceSummary(piece) {
    return `${piece.name}: bytes ${piece.start} to ${piece.end}, ${bytesText(piece.end - piece.start)}`;
  }

  Object.assign(vantokPage, { pieceCount, numbers, element, svgElement, bytesText, pieceSummary });
})();
