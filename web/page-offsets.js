// The offset table decoded: its 24 entries, their bytes and values, the
// piece each one ends, and the rule an entry breaks, in the words of
// vantok's manual (starts at or beyond the end, ends before it starts,
// ends beyond the end). And a file that is plainly no container, told by
// its first bytes.
"use strict";

(function () {
  const { pieceCount, numbers, element, nameNode, pieceRange, rows, failureCause } = vantokPage;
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
    const kind = knownKind(state.bytes);
    if (!kind) {
      return [];
    }
    return [element("p", { class: "not-container" }, `This is ${kind}, by its first bytes, not a container: ` +
      "vantok reads its first 48 bytes as a table all the same. What it would do with it is below.")];
  }

  // The entries as vantok reads them: little-endian 16-bit end offsets.
  function entries(bytes) {
    const view = new DataView(bytes.buffer, bytes.byteOffset, tableSize);
    return Array.from({ length: pieceCount }, (_, k) => view.getUint16(2 * k, true));
  }

  function offsetTable(state) {
    const all = rows(state);
    if (all.length === 0) {
      return [];
    }
    const ends = entries(state.bytes);
    const stopped = state.listing.failing ? state.listing.pieces.length : pieceCount;
    const body = element("tbody");
    ends.forEach((end, k) => {
      const start = k === 0 ? 0 : ends[k - 1];
      const cause = failureCause(state, { start, end });
      const row = all[k];
      let rule = cause ? `it ${cause}` : "none";
      if (k === stopped) {
        rule += ": vantok fails here";
      } else if (k > stopped) {
        rule = `not read: vantok stops at piece ${stopped}${cause ? `; it ${cause}` : ""}`;
      }
      const bytes = Array.from(state.bytes.subarray(2 * k, 2 * k + 2), (b) => b.toString(16).padStart(2, "0"));
      body.append(element("tr", { "data-entry": k, class: k === stopped ? "failing" : k > stopped ? "never" : null },
        element("td", {}, String(k)),
        element("td", {}, `${2 * k} to ${2 * k + 2}`),
        element("td", {}, bytes.join(" ")),
        element("td", {}, numbers.format(end)),
        element("td", {}, row.piece ? nameNode(row.piece.name) : "—", `: ${numbers.format(start)} to ${numbers.format(end)}`),
        element("td", { class: "rule" }, rule)));
    });
    const head = element("thead", {}, element("tr", {},
      ...["entry", "bytes", "in hex", "end offset", "piece: start to end", "rule broken"].map((text) =>
        element("th", { scope: "col" }, text))));
    const broken = ends.filter((end, k) => k <= stopped && failureCause(state, { start: k ? ends[k - 1] : 0, end })).length;
    const summary = state.listing.failing ? `piece ${stopped}'s entry breaks a rule` : "no entry breaks a rule";
    return [element("details", { class: "offsets" },
      element("summary", {}, `The table of end offsets, decoded (bytes 0 to ${tableSize}): ${summary}`),
      element("p", { class: "muted" }, `Entry k is the end of piece k, and the start of piece k + 1; piece 0 starts ` +
        `at byte 0. vantok reads ${broken > 0 ? pieceRange(0, stopped) : "every entry"} in order and stops at the ` +
        "first whose piece breaks a rule."),
      element("table", { class: "entries" }, head, body))];
  }

  Object.assign(vantokPage, { knownKind, notContainerNote, offsetTable });
})();
