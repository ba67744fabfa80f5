// A container as the page holds it: its bytes as read, and what vantok
// and vantok-list make of them; the table's rows and the outcome in words.
"use strict";

(function () {
  const { pieceCount, numbers, utf8Length, bytesText, pieceRange } = vantokPage;
  // The longest name that most file systems hold, in bytes.
  const nameLimit = 255;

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

  // The module's files are in memory, where a name has no limit. The piece
  // names all have the same length: where it passes the limit, vantok
  // fails at piece 0 and writes none. The piece whose name is too long, or
  // null.
  function nameTooLong(state) {
    const first = state.cut.pieces[0];
    return first && utf8Length(first.name) > nameLimit ? first : null;
  }

  // The data's end, in words: the file's, or the end of what was read.
  function dataEnd(state) {
    const read = state.bytes.length;
    return state.size > read ? `the ${bytesText(read)} read` : `the file's ${bytesText(read)}`;
  }

  // Why a piece does not lie inside the data, as vantok's manual gives it.
  function failureCause(state, piece) {
    const read = state.bytes.length;
    const at = (offset) => `byte ${numbers.format(offset)}`;
    const causes = [];
    if (piece.start >= read) {
      causes.push(`starts at ${at(piece.start)}, at or beyond the end of ${dataEnd(state)}`);
    }
    if (piece.end < piece.start) {
      causes.push(`ends at ${at(piece.end)}, before it starts`);
    }
    if (piece.end > read) {
      causes.push(`ends at ${at(piece.end)}, beyond the end of ${dataEnd(state)}`);
    }
    return causes.join(" and ");
  }

  // After a cut: the bytes after the last piece, and for a large file what
  // vantok reads of it.
  function tailText(state) {
    const after = state.size - state.listing.pieces[pieceCount - 1].end;
    const large = state.size > state.bytes.length
      ? `; it reads only the first ${bytesText(state.bytes.length)}, as far as the table can reach, and` : ";";
    const lie = after === 1 ? "lies" : "lie";
    return after > 0 ? `${large} the ${bytesText(after)} after the last piece ${lie} in no piece` : "";
  }

  // The outcome as parts of a sentence; asName gives a name as text or as
  // a node.
  function outcome(state, asName) {
    const { listing } = state;
    if (listing.outcome === "cut") {
      return [`vantok cuts it into its 24 pieces${tailText(state)}.`];
    }
    if (listing.outcome === "too short") {
      return [state.size === 0 ? "vantok leaves it alone: the file is empty."
        : "vantok leaves it alone: a container holds more than the 48 bytes of its table."];
    }
    if (listing.failing) {
      const written = listing.pieces.length;
      const before = written === 0 ? "writes no piece" : `writes ${pieceRange(0, written - 1)}`;
      const after = written + 1 < pieceCount ? "; the pieces after it are never written" : "";
      return [`vantok ${before}, creates `, asName(listing.failing.name), ` empty and fails there: piece ${written} ` +
        `${failureCause(state, listing.failing)}${after}.`];
    }
    return ["vantok cannot read it."];
  }

  const outcomeText = (state) => outcome(state, vantokPage.isolated).join("");

  Object.assign(vantokPage, {
    nameLimit, readHead, examine, rows, nameTooLong, dataEnd, failureCause, outcome, outcomeText,
  });
})();
