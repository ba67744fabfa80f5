// The table of pieces: a row per piece, with its download and, when all
// 24 piece files are written, a way to put an edited piece back.
"use strict";

(function () {
  const {
    numbers, element, nameNode, isolated, pieceSummary, rows, renaming, downloadLink, piecesZip,
    renamedNote, showBytes, replacePiece, acceptDrops,
  } = vantokPage;
  const moves = {
    ArrowUp: (at) => at - 1, ArrowDown: (at) => at + 1, Home: () => 0, End: (at, count) => count - 1,
  };
  const headings = ["piece", "file", "start", "end", "size", "take out", "put back"];

  // A cell, labelled with its column's heading for the narrow layout,
  // where the rows are laid out as cards.
  const cell = (column, ...children) => element("td", { "data-label": headings[column] }, ...children);

  function drawTable(state) {
    const all = rows(state);
    if (all.length === 0) {
      return element("p", { class: "muted" }, "No pieces: vantok writes no file.");
    }
    // A container that vantok cuts whole can be built again with a piece
    // replaced.
    const replaceable = state.listing.outcome === "cut";
    const body = element("tbody");
    all.forEach((row, k) => {
      const { piece } = row;
      const tr = element("tr", { "data-piece": k, class: row.kind === "written" ? null : row.kind });
      if (row.kind === "never") {
        tr.append(cell(0, String(k)), cell(1, "—"), cell(2), cell(3), cell(4), cell(5, "never written"), cell(6));
        body.append(tr);
        return;
      }
      const file = state.cut.pieces[k];
      const size = row.kind === "failing" ? "created empty, then fails" : numbers.format(piece.end - piece.start);
      const take = cell(5, downloadLink(state, file.name, file.bytes, { class: "download", "data-piece": k }, "download"));
      const why = renaming(file.name);
      if (why) {
        take.append(renamedNote(why, piecesZip(state, { class: "zip" }, "the zip")));
      }
      const replaceCell = cell(6);
      if (replaceable) {
        const input = element("input", {
          type: "file", class: "replace", "data-piece": k, "aria-label": `Replace ${isolated(piece.name)} with a file`,
        });
        input.addEventListener("change", () => {
          if (input.files.length > 0) {
            replacePiece(state, k, input.files[0]);
          }
        });
        replaceCell.append(input);
        acceptDrops(tr, (dropped) => replacePiece(state, k, dropped));
      }
      tr.title = pieceSummary(piece);
      tr.tabIndex = 0;
      tr.setAttribute("aria-label", `${pieceSummary(piece)}; Enter shows its bytes, arrow keys move between rows`);
      tr.append(cell(0, String(k)), cell(1, nameNode(piece.name)), cell(2, numbers.format(piece.start)),
        cell(3, numbers.format(piece.end)), cell(4, size), take, replaceCell);
      // A click or a key on the row's links or file chooser is theirs.
      tr.addEventListener("click", (event) => {
        if (!event.target.closest("a, input")) {
          showBytes(state, k);
        }
      });
      tr.addEventListener("keydown", (event) => {
        if (event.target !== tr) {
          return;
        }
        if (event.key === "Enter" || event.key === " ") {
          event.preventDefault();
          showBytes(state, k);
        } else if (event.key in moves) {
          // Up and Down, Home and End: to the rows that take the focus.
          event.preventDefault();
          const focusable = Array.from(body.querySelectorAll("tr[tabindex]"));
          const at = focusable.indexOf(tr);
          focusable[Math.max(0, Math.min(focusable.length - 1, moves[event.key](at, focusable.length)))].focus();
        }
      });
      body.append(tr);
    });
    const head = element("thead", {}, element("tr", {},
      ...headings.map((text, column) => element("th", { scope: "col" }, column < 6 || replaceable ? text : ""))));
    const table = element("table", { class: "pieces" }, element("caption", { class: "muted" }, "The pieces"), head, body);
    return element("div", { class: "scroll" }, table);
  }

  Object.assign(vantokPage, { drawTable });
})();
