// A container as the page holds it: its bytes as read, and what vantok
// and vantok-list make of them; the table's rows and the outcome in words.
"use strict";

(function () {
  const { pieceCount, bytesText } = vantokPage;

  // As much of a file as vantok reads: a large file is not read whole.
  async function readHead(file) {
    const blob = file.size > vantok.readLimit ? file.slice(0, vantok.readLimit) : file;
    return new Uint8Array(await blob.arrayBuffer());
  }

  // What vantok and vantok-list make of the container as it stands now.
  function examine(state) {
    state.listing = vantok.list(state.name, state.bytes, state.size);
    state.cut = vantok.cut(state.name, state.bytes, state.size);
  }

  // The pieces in the order of the table: written, failing, never written.
  function rows(state) {
    const { listing } = state;
    const result = listing.pieces.map((piece) => ({ piece, kind: "written" }));
    if (listing.failing) {
      result.push({ piece: listing.failing, kind: "failing" });
    }
    if (result.length > 0) {
      while (result.length < pieceCount) {
        result.push({ piece: null, kind: "never" });
      }
    }
    return result;
  }

  function outcomeText(state) {
    const { listing } = state;
    if (listing.outcome === "cut") {
      const tail = listing.unused > 0 ? `; the last ${bytesText(listing.unused)} lie in no piece` : "";
      return `vantok cuts it into its 24 pieces${tail}.`;
    }
    if (listing.outcome === "too short") {
      return "vantok leaves it alone: a container holds more than the 48 bytes of its table.";
    }
    if (listing.failing) {
      const written = listing.pieces.length;
      const before = written === 0 ? "writes no piece" : `writes pieces 0 to ${written - 1}`;
      const after = written + 1 < pieceCount ? "; the pieces after it are never written" : "";
      return `vantok ${before}, creates ${listing.failing.name} empty and fails there: ` +
        `that piece does not lie inside the data${after}.`;
    }
    return "vantok cannot read it.";
  }

  Object.assign(vantokPage, { readHead, examine, rows, outcomeText });
})();
