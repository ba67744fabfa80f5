// The table of pieces: a row per piece, with its download and, when all
// 24 piece files are written, a way to put an edited piece back.
"use strict";

(function () {
  const {
    pieceCount, numbers, element, pieceSummary, rows, downloadLink, showBytes, replacePiece, acceptDrops,
  } = vantokPage;

  function drawTable(state) {
    const replaceable = state.cut.pieces.length === pieceCount;
    const body = element("tbody");
    rows(state).forEach((row, k) => {
      const { piece } = row;
      const tr = element("tr", { "data-piece": k, class: row.kind === "written" ? null : row.kind });
      if (!piece) {
        tr.append(element("td", {}, String(k)), element("td", {}, "—"), element("td", {}, ""),
          element("td", {}, ""), element("td", {}, ""), element("td", {}, "never written"), element("td", {}, ""));
        body.append(tr);
        return;
      }
      const file = state.cut.pieces[k];
      const size = row.kind === "failing" ? "created empty, then fails" : numbers.format(piece.end - piece.start);
      const take = downloadLink(state, file.name, file.bytes, { class: "download", "data-piece": k },
        "download");
      take.addEventListener("click", (event) => event.stopPropagation());
      const replaceCell = element("td");
      if (replaceable) {
        const input = element("input", {
          type: "file", class: "replace", "data-piece": k, "aria-label": `Replace ${piece.name} with a file`,
        });
        input.addEventListener("click", (event) => event.stopPropagation());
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
      tr.setAttribute("aria-label", `${pieceSummary(piece)}; Enter shows its bytes`);
      tr.append(element("td", {}, String(k)), element("td", {}, piece.name),
        element("td", {}, numbers.format(piece.start)), element("td", {}, numbers.format(piece.end)),
        element("td", {}, size), element("td", {}, take), replaceCell);
      tr.addEventListener("click", () => showBytes(state, k));
      tr.addEventListener("keydown", (event) => {
        if (event.key === "Enter" || event.key === " ") {
          event.preventDefault();
          showBytes(state, k);
        }
      });
      body.append(tr);
    });
    const head = element("thead", {}, element("tr", {},
      ...["piece", "file", "start", "end", "size", "take out", replaceable ? "put back" : ""]
        .map((text) => element("th", { scope: "col" }, text))));
    const table = element("table", { class: "pieces" },
      element("caption", { class: "muted" }, body.children.length ? "The pieces" : "No pieces: vantok writes no file."),
      head, body);
    return element("div", { class: "scroll" }, table);
  }

  Object.assign(vantokPage, { drawTable });
})();
