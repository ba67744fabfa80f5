// The offset table as the run decodes it: its 24 entries, their bytes and
// values, the piece each one ends, and the rules an entry breaks, in the
// words of vantok's manual. And a file that is plainly no container, told
// by its first bytes.
"use strict";

(function () {
  const { pieceCount, numbers, element, nameNode, pieceRange, rows, brokenRules } = vantokPage;
  const tableSize = 48;

  // The first bytes of common kinds of file that are no container.
  const signatures = [
    [[0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a], "a PNG image"],
    [[0x25, 0x50, 0x44, 0x46, 0x2d], "a PDF document"],
    [[0x50, 0x4b, 0x03, 0x04], "a ZIP archive"],
    [[0x50, 0x4b, 0x05, 0x06], "a ZIP archive"],
    [[0x1f, 0x8b], "a gzip file"],
    [[0x7f, 0x45, 0x4c, 0x46], "an ELF program"],
  ];

  // What the file's first bytes say it is, or null.
  function knownKind(bytes) {
    const found = signatures.find(([signature]) => signature.every((b, i) => bytes[i] === b));
    return found ? found[1] : null;
  }

  // Where the file is plainly something else, a paragraph that says so.
  function notContainerNote(state) {
    const kind = knownKind(state.data);
    if (!kind) {
      return [];
    }
    return [element("p", { class: "not-container" }, `This is ${kind}, by its first bytes, not a container: ` +
      "vantok reads its first 48 bytes as a table all the same. What it would do with it is below.")];
  }

  function offsetTable(state) {
    const all = rows(state);
    if (all.length === 0) {
      return [];
    }
    const stopped = all.findIndex((row) => row.kind !== "written");
    const failsAt = stopped < 0 ? pieceCount : stopped;
    const body = element("tbody");
    all.forEach(({ piece, kind }, k) => {
      const cause = brokenRules(state, piece);
      let rule = cause ? `it ${cause}` : "none";
      if (kind === "failing") {
        rule += ": vantok fails here";
      } else if (kind === "uncreated") {
        rule = `${cause ? `it ${cause}; ` : ""}its file cannot be created: vantok fails here`;
      } else if (kind === "never") {
        rule = `not read: vantok stops at piece ${failsAt}${cause ? `; it ${cause}` : ""}`;
      }
      const bytes = Array.from(state.data.subarray(2 * k, 2 * k + 2), (b) => b.toString(16).padStart(2, "0"));
      body.append(element("tr", { "data-entry": k, class: kind === "written" ? null : kind },
        element("td", {}, String(k)),
        element("td", {}, `${2 * k} to ${2 * k + 2}`),
        element("td", {}, bytes.join(" ")),
        element("td", {}, numbers.format(state.listing.entries[k])),
        element("td", {}, kind === "never" ? "—" : nameNode(piece.name),
          `: ${numbers.format(piece.start)} to ${numbers.format(piece.end)}`),
        element("td", { class: "rule" }, rule)));
    });
    const head = element("thead", {}, element("tr", {},
      ...["entry", "bytes", "in hex", "end offset", "piece: start to end", "rule broken"].map((text) =>
        element("th", { scope: "col" }, text))));
    const summary = stopped < 0 ? "no entry breaks a rule" : `piece ${stopped}'s entry breaks a rule`;
    return [element("details", { class: "offsets" },
      element("summary", {}, `The table of end offsets, decoded (bytes 0 to ${tableSize}): ${summary}`),
      element("p", { class: "muted" }, `Entry k is the end of piece k, and the start of piece k + 1; piece 0 starts ` +
        `at byte 0. vantok reads ${stopped < 0 ? "every entry" : pieceRange(0, stopped)} in order and stops at the ` +
        "first whose piece breaks a rule."),
      element("table", { class: "entries" }, head, body))];
  }

  Object.assign(vantokPage, { knownKind, notContainerNote, offsetTable });
})();
