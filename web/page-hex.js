// The bytes of the chosen piece, in hex and text, and the piece marked as
// chosen in the table and the map.
"use strict";

(function () {
  const { nameNode, bytesText, rows } = vantokPage;
  const hexLimit = 4096;

  function hexDump(bytes) {
    const lines = [];
    const shown = bytes.subarray(0, hexLimit);
    for (let at = 0; at < shown.length; at += 16) {
      const row = shown.subarray(at, at + 16);
      const hex = Array.from(row, (b) => b.toString(16).padStart(2, "0")).join(" ");
      const text = Array.from(row, (b) => (b >= 0x20 && b < 0x7f ? String.fromCharCode(b) : ".")).join("");
      lines.push(`${at.toString(16).padStart(8, "0")}  ${hex.padEnd(47)}  ${text}`);
    }
    return lines.join("\n");
  }

  function showBytes(state, k) {
    const file = state.cut.pieces[k];
    const piece = rows(state)[k].piece;
    const { hex, section } = state;
    section.querySelectorAll(".selected").forEach((node) => node.classList.remove("selected"));
    section.querySelectorAll(`tr[data-piece="${k}"], rect[data-piece="${k}"]`)
      .forEach((node) => node.classList.add("selected"));
    const more = file.bytes.length > hexLimit ? `, the first ${bytesText(hexLimit)} shown` : "";
    hex.caption.replaceChildren(nameNode(piece.name), `: ${bytesText(file.bytes.length)}${more}`);
    hex.pre.textContent = file.bytes.length === 0 ? "(empty)" : hexDump(file.bytes);
    hex.pre.hidden = false;
    // Beside the table the bytes stay in view; below it they are brought
    // there, as little as it takes.
    hex.panel.scrollIntoView({ block: "nearest" });
  }

  Object.assign(vantokPage, { showBytes });
})();
