// The page: one section for each opened container, with its map, its
// pieces and their bytes, downloads, and the rebuild after a piece is
// replaced. Every figure and name comes from window.vantok.
"use strict";

(function () {
  const svgSpace = "http://www.w3.org/2000/svg";
  const mapWidth = 1000;
  const hexLimit = 4096;
  const pieceCount = 24;
  const main = document.getElementById("containers");
  const status = document.getElementById("status");
  const numbers = new Intl.NumberFormat("en");

  function element(tag, attributes = {}, ...children) {
    const node = document.createElement(tag);
    setAttributes(node, attributes);
    node.append(...children);
    return node;
  }

  function svgElement(tag, attributes = {}) {
    const node = document.createElementNS(svgSpace, tag);
    setAttributes(node, attributes);
    return node;
  }

  function setAttributes(node, attributes) {
    for (const [key, value] of Object.entries(attributes)) {
      if (value !== undefined && value !== null) {
        node.setAttribute(key, String(value));
      }
    }
  }

  function bytesText(count) {
    return `${numbers.format(count)} byte${count === 1 ? "" : "s"}`;
  }

  function pieceSummary(piece) {
    return `${piece.name}: bytes ${piece.start} to ${piece.end}, ${bytesText(piece.end - piece.start)}`;
  }

  // As much of a file as vantok reads: a large file is not read whole.
  async function readHead(file) {
    const blob = file.size > vantok.readLimit ? file.slice(0, vantok.readLimit) : file;
    return new Uint8Array(await blob.arrayBuffer());
  }

  // An address for bytes, released when the section is drawn again.
  function blobAddress(state, bytes, type) {
    const address = URL.createObjectURL(new Blob([bytes], { type }));
    state.addresses.push(address);
    return address;
  }

  // A download of bytes under name.
  function downloadLink(state, name, bytes, attributes, text) {
    return element("a", {
      href: blobAddress(state, bytes, "application/octet-stream"), download: name, ...attributes,
    }, text);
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

  function hexDump(bytes) {
    const lines = [];
    const shown = bytes.subarray(0, hexLimit);
    for (let at = 0; at < shown.length; at += 16) {
      const row = shown.subarray(at, at + 16);
      const hex = Array.from(row, (b) => b.toString(16).padStart(2, "0")).join(" ");
      const text = Array.from(row, (b) => (b >= 0x20 && b < 0x7f ? String.fromCharCode(b) : ".")).join("");
      lines.push(`${at.toString(16).padStart(8, "0")}  ${hex.padEnd(47)}  ${text}`);
    }
    return lines.join("\n");
  }

  function showBytes(state, k) {
    const file = state.cut.pieces[k];
    const piece = rows(state)[k].piece;
    const { hex, section } = state;
    section.querySelectorAll(".selected").forEach((node) => node.classList.remove("selected"));
    section.querySelectorAll(`tr[data-piece="${k}"], rect[data-piece="${k}"]`)
      .forEach((node) => node.classList.add("selected"));
    const more = file.bytes.length > hexLimit ? `, the first ${bytesText(hexLimit)} shown` : "";
    hex.caption.textContent = `${piece.name}: ${bytesText(file.bytes.length)}${more}`;
    hex.pre.textContent = file.bytes.length === 0 ? "(empty)" : hexDump(file.bytes);
    hex.pre.hidden = false;
  }

  async function replacePiece(state, k, file) {
    const pieces = state.cut.pieces.map((piece) => piece.bytes);
    try {
      // More than vantok reads would be refused all the same.
      pieces[k] = await readHead(file);
    } catch (error) {
      state.joinError = `the browser cannot read it: ${error.message}`;
      state.joinErrorPiece = `${file.name} for ${state.cut.pieces[k].name}`;
      draw(state);
      return;
    }
    const rebuilt = vantok.join(vantok.baseName(state.name), pieces);
    if (rebuilt instanceof Error) {
      state.joinError = `vantok-join: ${rebuilt.message}`;
      state.joinErrorPiece = `${state.cut.pieces[k].name} from ${file.name}`;
    } else {
      state.joinError = null;
      state.bytes = rebuilt;
      state.size = rebuilt.length;
      state.replaced.push(`${state.cut.pieces[k].name} from ${file.name}`);
      state.rebuilt = true;
      examine(state);
    }
    draw(state);
    state.section.querySelector(`input.replace[data-piece="${k}"]`)?.focus();
  }

  // A drop of one file on a row replaces that piece.
  function acceptDrops(row, onFile) {
    row.addEventListener("dragover", (event) => {
      event.preventDefault();
      event.stopPropagation();
      row.classList.add("dropping");
    });
    row.addEventListener("dragleave", () => row.classList.remove("dropping"));
    row.addEventListener("drop", (event) => {
      event.preventDefault();
      event.stopPropagation();
      row.classList.remove("dropping");
      const [file] = event.dataTransfer.files;
      if (file) {
        onFile(file);
      }
    });
  }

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

  function draw(state) {
    state.addresses.forEach((address) => URL.revokeObjectURL(address));
    state.addresses = [];
    const { section, listing, cut } = state;
    section.replaceChildren();
    section.dataset.file = state.name;
    if (cut.line === null) {
      delete section.dataset.line;
    } else {
      section.dataset.line = cut.line;
    }
    section.append(element("h2", {}, state.name, " ",
      element("span", { class: "muted" }, `${bytesText(state.size)}${state.rebuilt ? ", rebuilt" : ""}`)));
    if (state.replaced.length > 0) {
      section.append(element("p", { class: "replaced" }, `Rebuilt as vantok-join builds it, with ${state.replaced.join(", ")}.`));
    }
    section.append(element("p", { class: `outcome ${listing.outcome === "fails" ? "fails" : ""}` }, outcomeText(state)));
    section.append(cut.line === null
      ? element("p", { class: "line muted" }, "vantok prints nothing for it.")
      : element("p", { class: "line" }, "vantok prints: ", element("code", {}, cut.line)));
    section.append(drawMap(state), legend());
    const actions = element("p", { class: "actions" });
    if (cut.pieces.length > 0) {
      actions.append(zipLink(state));
    }
    if (state.rebuilt) {
      actions.append(downloadLink(state, state.name, state.bytes, { class: "rebuilt" }, "the rebuilt container"));
    }
    section.append(actions);
    if (state.joinError) {
      section.append(element("p", { class: "join-error", role: "alert" },
        `${state.joinErrorPiece} cannot go in: `, element("code", {}, state.joinError)));
    }
    const caption = element("p", { class: "muted hex-caption" },
      rows(state).length > 0 ? "Choose a piece to see its bytes." : "");
    const pre = element("pre", { class: "hex", hidden: "" });
    state.hex = { caption, pre };
    section.append(element("div", { class: "details" }, drawTable(state),
      element("div", { class: "bytes" }, caption, pre)));
  }

  // The zip of every piece file is made when it is first asked for: the
  // link's address is set before the browser follows it.
  function zipLink(state) {
    const link = element("a", { class: "all", href: "#", download: `${vantok.baseName(state.name)}-pieces.zip` },
      `all ${state.cut.pieces.length} piece files (.zip)`);
    link.addEventListener("click", () => {
      if (link.getAttribute("href") !== "#") {
        return;
      }
      const files = {};
      state.cut.pieces.forEach((piece) => { files[piece.name] = piece.bytes; });
      // A fixed time in every entry: the same pieces give the same zip.
      const zip = fflate.zipSync(files, { level: 6, mtime: new Date(1980, 0, 1) });
      link.href = blobAddress(state, zip, "application/zip");
    });
    return link;
  }

  function legend() {
    const entries = [["piece", "a piece"], ["table", "the table, inside piece 0"], ["tail", "in no piece"],
      ["failing", "the failing piece"], ["never", "never written"]];
    return element("ul", { class: "legend", "aria-hidden": "true" },
      ...entries.map(([kind, text]) => element("li", {}, element("span", { class: `swatch ${kind}` }), text)));
  }

  async function openFiles(files) {
    const started = performance.now();
    await vantok.ready;
    for (const file of files) {
      const section = element("section", { class: "container", "data-file": file.name });
      main.append(section);
      let bytes;
      try {
        bytes = await readHead(file);
      } catch (error) {
        // A folder dropped on the page, or a file gone meanwhile.
        section.append(element("h2", {}, file.name),
          element("p", { class: "outcome fails" }, `The browser cannot read it: ${error.message}`));
        continue;
      }
      const state = {
        name: file.name, size: file.size, bytes, section, addresses: [], replaced: [], rebuilt: false,
        joinError: null,
      };
      examine(state);
      draw(state);
    }
    // The second animation frame from here comes after the first one that
    // shows the tables.
    requestAnimationFrame(() => requestAnimationFrame(() => {
      performance.measure("vantok-drawn", { start: started });
    }));
    status.textContent = `${files.length} file${files.length === 1 ? "" : "s"} opened.`;
  }

  document.getElementById("open").addEventListener("change", (event) => {
    const files = Array.from(event.target.files);
    event.target.value = "";
    openFiles(files);
  });
  document.addEventListener("dragover", (event) => {
    event.preventDefault();
    document.body.classList.add("dropping");
  });
  document.addEventListener("dragleave", (event) => {
    if (event.relatedTarget === null) {
      document.body.classList.remove("dropping");
    }
  });
  document.addEventListener("drop", (event) => {
    event.preventDefault();
    document.body.classList.remove("dropping");
    openFiles(Array.from(event.dataTransfer.files));
  });

  vantok.ready.then(() => {
    status.textContent = "Ready.";
  }, (error) => {
    status.textContent = `The module did not load: ${error}`;
  });
})();
