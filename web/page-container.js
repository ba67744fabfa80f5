// The open containers as the page holds them, in the page's order: their
// bytes as opened, and what vantok-list and vantok make of all of them as
// one run; the table's rows and the outcome in words.
"use strict";

(function () {
  const { pieceCount, numbers, bytesText, pieceRange } = vantokPage;
  // The longest name that most file systems hold, in bytes: the page's
  // runs hold no longer one (the module's own limit).
  const nameLimit = 255;
  // The open sections' containers, in the page's order.
  const opened = [];

  // As much of a file as vantok reads: a large file is not read whole.
  async function readHead(file) {
    const blob = file.size > vantok.readLimit ? file.slice(0, vantok.readLimit) : file;
    return new Uint8Array(await blob.arrayBuffer());
  }

  const sameBytes = (a, b) => a === b || (a.length === b.length && a.every((byte, i) => byte === b[i]));

  // vantok-list and vantok over every open container, in order, as one
  // run, as if they lay in one folder under their names. Each container
  // gets its record (listing), its cut, the bytes vantok reads (data) and
  // the container that the run reads them from (readFrom, when another's).
  // Returns the containers whose findings changed.
  function examine() {
    const files = opened.map(({ name, bytes, size }) => ({ name, bytes, size }));
    const listings = vantok.listRun(files);
    const cuts = vantok.cutRun(files);
    return opened.filter((state, k) => {
      const { file, piece } = cuts[k].readFrom;
      const data = piece === null ? opened[file].bytes : cuts[file].pieces[piece].bytes;
      const readFrom = file === k ? null : { state: opened[file], piece: piece !== null };
      const key = JSON.stringify([listings[k], cuts[k].line, readFrom && [readFrom.state.name, readFrom.piece]]);
      const changed = key !== state.key || !sameBytes(data, state.data);
      Object.assign(state, { listing: listings[k], cut: cuts[k], data, readFrom, key });
      return changed;
    });
  }

  // The table's entries in order, each with its piece, as the kind of row
  // it makes: written, failing (the piece the cut fails on, created
  // empty), uncreated (the piece the cut fails on, whose file cannot be
  // created), never written.
  const kinds = { written: "written", "created empty": "failing", "not created": "uncreated", "not reached": "never" };
  const rows = (state) => state.listing.table.map((piece) => ({ piece, kind: kinds[piece.fate] }));

  // The bytes vantok reads, as many as the run says.
  const readCount = (state) => state.listing.read ?? state.data.length;
  // Whether vantok reads only the first part of the file.
  const readsPart = (state) => state.listing.size > readCount(state);

  // The data's end, in words: the file's, or the end of what was read.
  function dataEnd(state) {
    const read = bytesText(readCount(state));
    return readsPart(state) ? `the ${read} read` : `the file's ${read}`;
  }

  // The rules a piece's entry breaks, as the run gives them, in the words
  // of vantok's manual.
  function brokenRules(state, piece) {
    const at = (offset) => `byte ${numbers.format(offset)}`;
    const words = {
      "starts at or past the end": () => `starts at ${at(piece.start)}, at or beyond the end of ${dataEnd(state)}`,
      "ends before it starts": () => `ends at ${at(piece.end)}, before it starts`,
      "ends past the end": () => `ends at ${at(piece.end)}, beyond the end of ${dataEnd(state)}`,
    };
    return piece.breaks.map((rule) => words[rule]()).join(" and ");
  }

  // After a cut: the bytes in no piece, and for a large file what vantok
  // reads of it.
  function tailText(state) {
    const { unused } = state.listing;
    const large = readsPart(state)
      ? `; it reads only the first ${bytesText(readCount(state))}, as far as the table can reach, and` : ";";
    const lie = unused === 1 ? "lies" : "lie";
    return unused > 0 ? `${large} the ${bytesText(unused)} after the last piece ${lie} in no piece` : "";
  }

  // The outcome as parts of a sentence; asName gives a name as text or as
  // a node.
  function outcome(state, asName) {
    const { listing } = state;
    if (listing.outcome === "cut") {
      return [`vantok cuts it into its 24 pieces${tailText(state)}.`];
    }
    if (listing.outcome === "too short") {
      return [listing.size === 0 ? "vantok leaves it alone: the file is empty."
        : "vantok leaves it alone: a container holds more than the 48 bytes of its table."];
    }
    if (listing.failing) {
      const written = listing.pieces.length;
      const before = written === 0 ? "writes no piece" : `writes ${pieceRange(0, written - 1)}`;
      const after = written + 1 < pieceCount ? "; the pieces after it are never written" : "";
      return [`vantok ${before}, creates `, asName(listing.failing.name), ` empty and fails there: piece ${written} ` +
        `${brokenRules(state, listing.failing)}${after}.`];
    }
    const uncreated = listing.table.findIndex((piece) => piece.fate === "not created");
    if (uncreated >= 0) {
      const before = uncreated === 0 ? "writes no piece" : `writes ${pieceRange(0, uncreated - 1)}`;
      return [`vantok ${before} and fails at piece ${uncreated}: it cannot create `,
        asName(listing.table[uncreated].name), "."];
    }
    return ["vantok cannot read it."];
  }

  // The piece whose file the run finds cannot be created, or null.
  const uncreatedPiece = (state) => state.listing.table?.find((piece) => piece.fate === "not created") ?? null;

  const outcomeText = (state) => outcome(state, vantokPage.isolated).join("");

  Object.assign(vantokPage, {
    nameLimit, opened, readHead, examine, rows, uncreatedPiece, readsPart, readCount, dataEnd, brokenRules, outcome,
    outcomeText,
  });
})();
