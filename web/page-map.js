// The map: the data vantok reads as one SVG bar, a box per piece, each
// one chosen with a click or from the keyboard as its row is, the pieces'
// numbers under the boxes wide enough for them, and its legend.
"use strict";

(function () {
  const {
    pieceCount, numbers, element, svgElement, isolated, bytesText, pieceRange, pieceSummary, rows, readsPart, dataEnd,
    brokenRules, outcomeText,
  } = vantokPage;
  const mapWidth = 1000;
  const tableSize = 48;
  const legendTexts = {
    piece: "a piece", table: `the table (bytes 0 to ${tableSize})`, tail: "in no piece", failing: "the failing piece",
    never: "never written", empty: "no byte at all",
  };

  // A number is shown only under a box at least as wide as it: the boxes'
  // widths follow the window's.
  const fitNumbers = new ResizeObserver((entries) => entries.forEach(({ target }) => {
    target.querySelectorAll("span").forEach((number) => {
      number.classList.toggle("cramped", number.scrollWidth > number.clientWidth);
    });
  }));

  // A box that chooses its piece, as its row does (page-hex.js): an option
  // of the map's listbox, named by its tooltip alone.
  function choosable(state, rect, k) {
    rect.setAttribute("tabindex", "-1");
    rect.setAttribute("role", "option");
    rect.setAttribute("aria-selected", "false");
    rect.addEventListener("click", () => vantokPage.showBytes(state, k));
    rect.addEventListener("focus", () => chooseStop(rect.ownerSVGElement, rect));
  }

  // The map is one stop of the Tab key (roving tabindex): the arrow keys,
  // Home and End move between its boxes, Enter or Space chooses one.
  const boxMoves = {
    ArrowLeft: (at) => at - 1, ArrowUp: (at) => at - 1, ArrowRight: (at) => at + 1, ArrowDown: (at) => at + 1,
    Home: () => 0, End: (at, count) => count - 1,
  };

  function mapKeys(state, map) {
    map.addEventListener("keydown", (event) => {
      const box = event.target.closest("rect[tabindex]");
      if (!box) {
        return;
      }
      if (event.key === "Enter" || event.key === " ") {
        event.preventDefault();
        vantokPage.showBytes(state, Number(box.dataset.piece));
      } else if (event.key in boxMoves) {
        event.preventDefault();
        const boxes = Array.from(map.querySelectorAll("rect[tabindex]"));
        const to = boxes[Math.max(0, Math.min(boxes.length - 1, boxMoves[event.key](boxes.indexOf(box), boxes.length)))];
        chooseStop(map, to);
        to.focus();
      }
    });
  }

  // The one of within's elements that takes the Tab key's stop.
  function chooseStop(within, stop) {
    if (!within || !stop) {
      return;
    }
    within.querySelectorAll("[data-piece][tabindex]").forEach((node) => { node.tabIndex = node === stop ? 0 : -1; });
  }

  // The chosen piece's row and box take their Tab stops.
  function chooseStops(state, k) {
    state.section.querySelectorAll("svg.map, table.pieces tbody").forEach((within) => {
      const stop = within.querySelector(`[data-piece="${k}"][tabindex]`);
      if (stop) {
        chooseStop(within, stop);
      }
    });
  }

  // The map and its legend, of the kinds of box the map shows.
  function drawMap(state) {
    const entries = rows(state);
    // The bar is the data that vantok reads, the most its table can reach;
    // a failing piece that runs past it is cut off at its end.
    const reach = Math.max(1, state.data.length);
    const x = (offset) => (Math.min(offset, reach) / reach) * mapWidth;
    const map = svgElement("svg", {
      class: "map",
      viewBox: `0 0 ${mapWidth} 56`,
      preserveAspectRatio: "none",
      role: "group",
      "aria-label": `Map of ${isolated(state.name)}: ${outcomeText(state)}`,
    });
    const help = element("p", { class: "muted keys-help", id: `${state.id}-map-help` },
      "The map is one stop of the Tab key: the arrow keys move between its boxes, Enter shows a piece's bytes.");
    const kinds = new Set();
    const add = (kind, attributes, tooltip) => {
      kinds.add(kind);
      const rect = svgElement("rect", attributes);
      const title = svgElement("title");
      title.textContent = tooltip;
      rect.append(title);
      map.append(rect);
      return rect;
    };
    const labels = element("div", { class: "map-numbers", "aria-hidden": "true" });
    if (entries.length === 0) {
      if (state.data.length === 0) {
        add("empty", { class: "empty", x: 1, y: 5, width: mapWidth - 2, height: 28 }, `${isolated(state.name)}: empty`);
      } else {
        add("tail", { class: "data", x: 0, y: 4, width: mapWidth, height: 30 },
          `${isolated(state.name)}: ${bytesText(state.data.length)}, no table`);
      }
      return [map, legend(kinds)];
    }
    // The pieces with no file, the one that cannot be created first.
    const never = entries.filter((row) => row.kind === "never" || row.kind === "uncreated").length;
    let neverSeen = 0;
    entries.forEach((row, k) => {
      if (row.kind === "never" || row.kind === "uncreated") {
        const slot = mapWidth / never;
        add("never", { class: "never", "data-piece": k, x: neverSeen++ * slot, y: 40, width: Math.max(slot - 1, 1), height: 12 },
          row.kind === "never" ? `piece ${k}: never written` : `piece ${k}, ${isolated(row.piece.name)}: cannot be created`);
        return;
      }
      const { piece } = row;
      const left = x(piece.start);
      const width = Math.max(x(piece.end) - left, 1.5);
      const failing = row.kind === "failing";
      const replaced = state.replaced.find((entry) => entry.k === k);
      const tooltip = failing ? `${pieceSummary(piece)}: it ${brokenRules(state, piece)}; created empty, then the cut fails`
        : `${pieceSummary(piece)}${replaced ? `; replaced by ${isolated(replaced.file)}` : ""}`;
      const rect = add(failing ? "failing" : "piece", {
        class: failing ? "failing" : `piece${k % 2 ? " alternate" : ""}${replaced ? " replaced" : ""}`,
        "data-piece": k, x: Math.min(left, mapWidth - 1.5), y: 4, width, height: 30,
      }, tooltip);
      choosable(state, rect, k);
      // Placed through the style object: the page's policy refuses style
      // attributes.
      const at = Math.min(left, mapWidth - 1.5);
      const label = element("span", { "data-piece": k }, String(k));
      label.style.left = `${at / 10}%`;
      label.style.width = `${Math.min(width, mapWidth - at) / 10}%`;
      labels.append(label);
    });
    add("table", { class: "table", x: 0, y: 4, width: Math.max(x(tableSize), 1.5), height: 30 },
      `bytes 0 to ${tableSize}: the table of 24 end offsets, ${tableHolders(entries)}`);
    const { unused } = state.listing;
    if (unused > 0) {
      const last = entries[pieceCount - 1].piece.end;
      const read = readsPart(state) ? ` (drawn as far as ${dataEnd(state)})` : "";
      add("tail", { class: "tail", x: x(last), y: 4, width: Math.max(mapWidth - x(last), 1.5), height: 30 },
        `bytes ${numbers.format(last)} to ${numbers.format(last + unused)}: in no piece${read}`);
    }
    fitNumbers.observe(labels);
    // The boxes that choose a piece make the map a listbox of them.
    const first = map.querySelector("rect[tabindex]");
    if (first) {
      map.setAttribute("role", "listbox");
      map.setAttribute("aria-describedby", help.id);
      first.tabIndex = 0;
      mapKeys(state, map);
      // What no box of it chooses is told by the outcome and the decoded
      // table; a listbox holds options only.
      map.querySelectorAll("rect:not([tabindex])").forEach((rect) => rect.setAttribute("aria-hidden", "true"));
    }
    return [help, element("div", { class: "map-frame" }, map, labels), legend(kinds)];
  }

  // Which pieces the map draws over the table's bytes: those drawn, not
  // empty, that begin inside it; they follow one another from 0.
  function tableHolders(entries) {
    const holding = entries.flatMap(({ piece, kind }, k) =>
      (kind !== "never" && piece.start < tableSize && piece.end - piece.start > 0 ? [[piece, k]] : []));
    if (holding.length === 0) {
      return "in no piece";
    }
    const [[first, k], [last, j]] = [holding[0], holding[holding.length - 1]];
    const covered = Math.min(last.end, tableSize);
    const rest = covered < tableSize ? `, bytes ${covered} to ${tableSize} in no piece` : "";
    return k === j && first.end >= tableSize ? `inside piece ${k}` : `in ${pieceRange(k, j)}${rest}`;
  }

  function legend(kinds) {
    return element("ul", { class: "legend", "aria-hidden": "true" },
      ...Object.keys(legendTexts).filter((kind) => kinds.has(kind)).map((kind) =>
        element("li", {}, element("span", { class: `swatch ${kind}` }), legendTexts[kind])));
  }

  Object.assign(vantokPage, { drawMap, chooseStops });
})();
