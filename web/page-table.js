// The table of pieces: a row per piece, with its download and, when all
// 24 piece files are written, a way to put an edited piece back.
"use strict";

(function () {
  const {
    numbers, element, nameNode, shownName, isolated, pieceSummary, rows, renaming, downloadLink, piecesZip,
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
    // The "put back" column is there only where a piece can be put back.
    const putBack = () => (replaceable ? [cell(6)] : []);
    const body = element("tbody");
    all.forEach((row, k) => {
      const { piece } = row;
      const tr = element("tr", { "data-piece": k, class: row.kind === "written" ? null : row.kind });
      if (row.kind === "never") {
        tr.append(cell(0, String(k)), cell(1, "—"), cell(2), cell(3), cell(4), cell(5, "never written"), ...putBack());
        body.append(tr);
        return;
      }
      const file = state.cut.pieces[k];
      const size = row.kind === "failing" ? "created empty, then fails" : numbers.format(piece.end - piece.start);
      const take = takeOut(state, file, k);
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
      tr.append(cell(0, String(k)), nameCell(piece.name), cell(2, numbers.format(piece.start)),
        cell(3, numbers.format(piece.end)), cell(4, size), take, ...(replaceable ? [replaceCell] : []));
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
      ...headings.slice(0, replaceable ? 7 : 6).map((text) => element("th", { scope: "col" }, text))));
    const table = element("table", { class: "pieces" }, element("caption", { class: "muted" }, "The pieces"), head, body);
    const wrapper = element("div", { class: "scroll" }, table);
    fitTable.observe(wrapper);
    fitTable.observe(table);
    return wrapper;
  }

  // A piece's name: one that fits its column is never broken, a longer
  // one wraps, kept to a few lines (page.css).
  const shortName = 28;
  function nameCell(name) {
    const node = nameNode(name);
    if (Array.from(shownName(name)).length <= shortName) {
      node.classList.add("short");
    }
    return cell(1, node);
  }

  // A piece's download, and the zip beside it where the browser renames
  // it; where the browser saves no file under its name, the zip alone.
  function takeOut(state, file, k) {
    const why = renaming(file.name);
    const zip = () => piecesZip(state, { class: "zip" }, "the zip");
    if (why === "long") {
      return cell(5, element("span", { class: "renamed" }, "no download under so long a name: ", zip(),
        " holds it under its name"));
    }
    const take = cell(5, downloadLink(state, file.name, file.bytes, { class: "download", "data-piece": k }, "download"));
    if (why) {
      take.append(renamedNote(why, zip()));
    }
    return take;
  }

  // On a phone, and wherever the table is wider than its room, its rows
  // are laid out as cards (page.css), whose actions stand one under the
  // other where they do not fit side by side. The width the table needs
  // is the one it had last as a table: it is a table again once that fits.
  const narrow = matchMedia("(max-width: 40rem)");
  const tableWidths = new WeakMap();
  function fit(wrapper) {
    const table = wrapper.firstElementChild;
    // A row of bytes widens the table to the section: not a width it needs.
    if (!table.classList.contains("cards") && !table.querySelector("tr.bytes-row")) {
      tableWidths.set(table, table.scrollWidth);
    }
    const room = wrapper.parentElement.clientWidth;
    const cards = narrow.matches || (tableWidths.get(table) ?? 0) > room;
    table.classList.toggle("cards", cards);
    table.classList.remove("stacked");
    table.classList.toggle("stacked", cards && wrapper.scrollWidth > wrapper.clientWidth);
  }
  // The table's box changes with its font, the wrapper's with the window.
  const fitTable = new ResizeObserver((entries) => {
    new Set(entries.map(({ target }) => target.closest(".scroll"))).forEach(fit);
  });

  Object.assign(vantokPage, { drawTable });
})();
