// The map: the data vantok reads as one SVG bar, a box per piece, and its
// legend.
"use strict";

(function () {
  const { pieceCount, element, svgElement, bytesText, pieceSummary, rows, outcomeText } = vantokPage;
  const mapWidth = 1000;

  function drawMap(state) {
    const entries = rows(state);
    // The bar is the data that vantok reads, the most its table can reach;
    // a failing piece that runs past it is cut off at its end.
    const reach = Math.max(1, state.bytes.length,
      ...entries.filter((row) => row.kind === "written").map((row) => row.piece.end));
    const x = (offset) => (Math.min(offset, reach) / reach) * mapWidth;
    const map = svgElement("svg", {
      class: "map",
      viewBox: `0 0 ${mapWidth} 56`,
      preserveAspectRatio: "none",
      role: "img",
      "aria-label": `Map of ${state.name}: ${outcomeText(state)}`,
    });
    const add = (attributes, tooltip) => {
      const rect = svgElement("rect", attributes);
      const title = svgElement("title");
      title.textContent = tooltip;
      rect.append(title);
      map.append(rect);
      return rect;
    };
    if (entries.length === 0) {
      add({ class: "data", x: 0, y: 4, width: mapWidth, height: 30 },
        `${state.name}: ${bytesText(state.size)}, no table`);
      return map;
    }
    const never = entries.filter((row) => row.kind === "never").length;
    let neverSeen = 0;
    entries.forEach((row, k) => {
      if (row.kind === "never") {
        const slot = mapWidth / never;
        add({ class: "never", "data-piece": k, x: neverSeen++ * slot, y: 40, width: Math.max(slot - 1, 1), height: 12 },
          `piece ${k}: never written`);
        return;
      }
      const { piece } = row;
      const left = x(piece.start);
      const width = Math.max(x(piece.end) - left, 1.5);
      const classes = row.kind === "failing" ? "failing" : `piece${k % 2 ? " alternate" : ""}`;
      add({ class: classes, "data-piece": k, x: Math.min(left, mapWidth - 1.5), y: 4, width, height: 30 },
        row.kind === "failing"
          ? `${pieceSummary(piece)}, past the end of the ${bytesText(reach)} read: created empty, then the cut fails`
          : pieceSummary(piece));
    });
    add({ class: "table", x: 0, y: 4, width: Math.max(x(48), 1.5), height: 30 }, "the table of 24 end offsets, inside piece 0");
    if (state.listing.outcome === "cut" && state.listing.unused > 0) {
      const last = entries[pieceCount - 1].piece.end;
      add({ class: "tail", x: x(last), y: 4, width: Math.max(x(last + state.listing.unused) - x(last), 1.5), height: 30 },
        `bytes ${last} to ${last + state.listing.unused}: in no piece`);
    }
    return map;
  }

  function legend() {
    const entries = [["piece", "a piece"], ["table", "the table, inside piece 0"], ["tail", "in no piece"],
      ["failing", "the failing piece"], ["never", "never written"]];
    return element("ul", { class: "legend", "aria-hidden": "true" },
      ...entries.map(([kind, text]) => element("li", {}, element("span", { class: `swatch ${kind}` }), text)));
  }

  Object.assign(vantokPage, { drawMap, legend });
})();
