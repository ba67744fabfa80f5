// The table of pieces: a row per piece, with its download and, when all
// 24 piece files are written, a way to put an edited piece back.
"use strict";

(function () {
  const {
    numbers, element, nameNode, shownName, isolated, unseen, pieceSummary, rows, renaming, downloadLink, piecesZip,
    renamedNote, showBytes, replacePiece, restorePiece, droppedNote, acceptDrops,
  } = vantokPage;
  const moves = {
    ArrowUp: (at) => at - 1, ArrowDown: (at) => at + 1, Home: () => 0, End: (at, count) => count - 1,
  };
  const headings = ["piece", "file", "start", "end", "size", "take out", "put back"];

  // A cell, labelled with its column's heading for the narrow layout,
  // where the rows are laid out as cards.
  const cell = (column, ...children) => element("td", { "data-label": headings[column] }, ...children);

  // The table is one stop of the Tab key (roving tabindex, as in the
  // grid pattern): the current row takes the focus, the others and every
  // row's link and file chooser are reached with the arrow keys.
  function rowKeys(state, body, tr, k) {
    const stops = () => [tr, ...tr.querySelectorAll("a, input")];
    tr.addEventListener("keydown", (event) => {
      const within = stops();
      const at = within.indexOf(event.target);
      if (at < 0) {
        return;
      }
      if (event.key === "ArrowRight" || event.key === "ArrowLeft") {
        event.preventDefault();
        within[Math.max(0, Math.min(within.length - 1, at + (event.key === "ArrowRight" ? 1 : -1)))].focus();
        return;
      }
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
        const to = focusable[Math.max(0, Math.min(focusable.length - 1,
          moves[event.key](focusable.indexOf(tr), focusable.length)))];
        currentRow(body, to);
        to.focus();
      }
    });
  }

  // The row the table's Tab stop is on.
  function currentRow(body, tr) {
    body.querySelectorAll("tr[tabindex]").forEach((row) => { row.tabIndex = row === tr ? 0 : -1; });
  }

  // The table in a box that scrolls sideways when it must; with no row
  // to take the focus, the box takes it, so that the keys scroll it.
  function scrollable(body, table) {
    const box = element("div", { class: "scroll" }, table);
    if (!body.querySelector("tr[tabindex]")) {
      Object.assign(box, { tabIndex: 0 });
      box.setAttribute("role", "group");
      box.setAttribute("aria-label", "The pieces");
    }
    return box;
  }

  // The put-back cell of a replaced piece: the rebuilt download where the
  // person is, and the way to put the original back.
  function replacedCell(state, k) {
    const entry = state.replaced.find((replaced) => replaced.k === k);
    if (!entry) {
      return [];
    }
    const link = downloadLink(state, state.name, state.bytes, { class: "rebuilt here", tabindex: "-1" },
      "the rebuilt container", unseen(" ", nameNode(state.name)));
    const undo = element("button", { type: "button", class: "undo", "data-piece": k, tabindex: "-1" },
      "put the original back", unseen(" ", nameNode(entry.piece)));
    undo.addEventListener("click", () => restorePiece(state, k));
    return [element("span", { class: "replaced-note" }, "replaced by ", nameNode(entry.file)), " ", link,
      ...droppedNote(state), " ", undo];
  }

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
      if (row.kind === "never" || row.kind === "uncreated") {
        const never = row.kind === "never";
        tr.append(cell(0, String(k)), never ? cell(1, "—") : nameCell(piece.name), cell(2), cell(3), cell(4),
          cell(5, never ? "never written" : "cannot be created"), ...putBack());
        body.append(tr);
        return;
      }
      const file = state.cut.pieces[k];
      const size = row.kind === "failing" ? "created empty, then fails" : numbers.format(piece.end - piece.start);
      const take = takeOut(state, file, k);
      const replaceCell = cell(6);
      if (replaceable) {
        const input = element("input", {
          type: "file", class: "replace", "data-piece": k, tabindex: "-1",
          "aria-label": `Replace ${isolated(piece.name)} with a file`,
        });
        input.addEventListener("change", () => {
          if (input.files.length > 0) {
            replacePiece(state, k, input.files[0]);
          }
        });
        replaceCell.append(input, ...replacedCell(state, k));
        acceptDrops(tr, (dropped) => replacePiece(state, k, dropped));
      }
      if (state.replaced.some((replaced) => replaced.k === k)) {
        tr.classList.add("replaced");
      }
      tr.title = pieceSummary(piece);
      tr.tabIndex = -1;
      tr.setAttribute("aria-selected", "false");
      tr.setAttribute("aria-label", pieceSummary(piece));
      tr.append(cell(0, String(k)), nameCell(piece.name), cell(2, numbers.format(piece.start)),
        cell(3, numbers.format(piece.end)), cell(4, size), take, ...(replaceable ? [replaceCell] : []));
      // A click or a key on the row's links or file chooser is theirs.
      tr.addEventListener("click", (event) => {
        if (!event.target.closest("a, input, button")) {
          showBytes(state, k);
        }
      });
      tr.addEventListener("focusin", () => currentRow(body, tr));
      rowKeys(state, body, tr, k);
      body.append(tr);
    });
    currentRow(body, body.querySelector("tr[tabindex]"));
    const head = element("thead", {}, element("tr", {},
      ...headings.slice(0, replaceable ? 7 : 6).map((text) => element("th", { scope: "col" }, text))));
    const help = element("p", { class: "muted keys-help", id: `${state.id}-table-help` },
      "The table is one stop of the Tab key: Up and Down move between rows, Left and Right to a row's download " +
      "and file chooser, Enter shows a piece's bytes.");
    // On a phone, drawn as cards at once.
    const table = element("table", {
      class: narrow.matches ? "pieces cards" : "pieces", role: "grid", "aria-describedby": help.id, id: `${state.id}-table`,
    }, element("caption", { class: "muted" }, "The pieces"), head, body);
    const wrapper = scrollable(body, table);
    fitTable.observe(wrapper);
    fitTable.observe(table);
    return element("div", { class: "pieces-part" }, help, wrapper);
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
    const zip = () => piecesZip(state, { class: "zip", tabindex: "-1" }, "the zip");
    if (why === "long") {
      return cell(5, element("span", { class: "renamed" }, "no download under so long a name: ", zip(),
        " holds it under its name"));
    }
    const take = cell(5, downloadLink(state, file.name, file.bytes, { class: "download", "data-piece": k, tabindex: "-1" },
      "download", unseen(" ", nameNode(file.name))));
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
  // Every table observed at once: all that is measured is read before any
  // class changes, and once more after, so that many open sections cost
  // two layouts, not one each.
  function fit(wrappers) {
    const tables = wrappers.map((wrapper) => {
      const table = wrapper.firstElementChild;
      // A row of bytes widens the table to the section: not a width it needs.
      if (!table.classList.contains("cards") && !table.querySelector("tr.bytes-row")) {
        tableWidths.set(table, table.scrollWidth);
      }
      const room = wrapper.closest(".details").clientWidth;
      return { wrapper, table, cards: narrow.matches || (tableWidths.get(table) ?? 0) > room };
    });
    tables.forEach(({ table, cards }) => {
      table.classList.toggle("cards", cards);
      table.classList.remove("stacked");
    });
    tables.filter(({ cards, wrapper }) => cards && wrapper.scrollWidth > wrapper.clientWidth)
      .forEach(({ table }) => table.classList.add("stacked"));
  }
  // The table's box changes with its font, the wrapper's with the window.
  const fitTable = new ResizeObserver((entries) => {
    fit([...new Set(entries.map(({ target }) => target.closest(".scroll")))]);
  });

  Object.assign(vantokPage, { drawTable });
})();
