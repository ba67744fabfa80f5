// The bytes in hex and text: of the chosen piece, its offsets counted from
// the start of the container with the piece's own beside them, or of the
// whole container with the table and each piece's bounds marked. 4 KiB at
// first, more on request; a long run is drawn a step at a time, so that
// the page answers meanwhile. The caption tells a screen reader what is
// shown.
"use strict";

(function () {
  const { numbers, element, nameNode, shownName, bytesText, rows, brokenRules, dataEnd } = vantokPage;
  // Bytes drawn at first, at each "more", and in each step of a long run.
  const step = 4096;
  const tableSize = 48;
  const hex4 = (offset) => offset.toString(16).padStart(4, "0");
  const decimal5 = (offset) => String(offset).padStart(5, "0");

  // The panel, empty until a piece or the whole container is chosen.
  function bytesPanel(state) {
    const caption = element("p", { class: "muted hex-caption", "aria-live": "polite" },
      rows(state).length > 0 ? "Choose a piece, in the table or the map, to see its bytes." : "");
    const pre = element("pre", {
      class: "hex", hidden: "", tabindex: "0", role: "group", id: `${state.id}-bytes`,
      "aria-label": `The bytes of ${shownName(state.name)}: offset, bytes and text on each line`,
    });
    const more = element("button", { type: "button", class: "more", hidden: "" }, `Show ${bytesText(step)} more`);
    const all = element("button", { type: "button", class: "all-bytes", hidden: "" });
    const controls = element("p", { class: "hex-controls" }, more, " ", all);
    const hide = element("button", { type: "button", class: "hide-bytes", hidden: "" }, "Back to the table");
    hide.addEventListener("click", () => hideBytes(state));
    // The bytes right under their caption, where a row's bytes are shown
    // under it; the offsets' base and "go to byte" after them.
    const panel = element("div", { class: "bytes" }, element("div", { class: "bytes-head" }, caption, hide), pre,
      ...offsetControls(state), controls);
    if (state.data.length > 0) {
      const whole = element("button", { type: "button", class: "whole" }, "Show the whole container's bytes");
      whole.addEventListener("click", () => showWhole(state));
      controls.prepend(whole, " ");
    }
    more.addEventListener("click", () => extend(state, state.view.limit + step));
    all.addEventListener("click", () => extend(state, state.view.bytes.length));
    state.hex = { caption, pre, panel, more, all, hide };
    return panel;
  }

  // As many bytes a line as the view's width holds: 16, 8 or 4.
  function bytesPerLine(view) {
    const probe = element("span", {}, "0".repeat(16));
    view.pre.append(probe);
    const character = probe.getBoundingClientRect().width / 16;
    probe.remove();
    const style = getComputedStyle(view.pre);
    const room = view.pre.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
    // A line of count bytes: its offsets and hex, and a character a byte.
    const fits = (count) => (line({ ...view, perLine: count }, 0, 0).length - 1 + count) * character <= room;
    return [16, 8].find(fits) ?? 4;
  }

  // The view drawn again from its start when its width takes another
  // number of bytes a line.
  const rewrap = new ResizeObserver((entries) => entries.forEach(({ target }) => {
    const state = target.vantokState;
    const view = state && state.view;
    if (view && view.pre === target && !target.hidden && bytesPerLine(view) !== view.perLine) {
      view.perLine = bytesPerLine(view);
      Object.assign(view, { drawn: 0, mark: 0 });
      target.replaceChildren();
      extend(state, view.limit);
    }
  }));

  // Where the bytes go: beside the table where both fit, else under the
  // chosen row (in a row of their own), else after the table. The person's
  // place stays where it was: the row in view, the bytes right below it.
  function place(state, row) {
    const { panel } = state.hex;
    const details = state.section.querySelector(".details");
    // A button of the panel keeps the focus wherever the panel goes.
    const focused = panel.contains(document.activeElement) ? document.activeElement : null;
    details.append(panel);
    details.querySelectorAll("tr.bytes-row").forEach((holder) => holder.remove());
    panel.classList.add("showing");
    panel.classList.remove("under");
    const table = details.querySelector(".scroll");
    const beside = table === null || panel.getBoundingClientRect().left >= table.getBoundingClientRect().right - 1;
    if (!beside && row) {
      panel.classList.add("under");
      // Named for the grid's rows, which otherwise say all the panel holds.
      row.after(element("tr", { class: "bytes-row", "aria-label": `The bytes of piece ${row.dataset.piece}` },
        element("td", { colspan: row.children.length }, panel)));
    }
    state.hex.hide.hidden = beside;
    if (focused && document.activeElement !== focused) {
      focused.focus({ preventScroll: true });
    }
  }

  // The bytes brought into view, as little as it takes, and the chosen row
  // with them.
  function bringBytes(state, row) {
    state.hex.panel.scrollIntoView({ block: "nearest" });
    if (row && row.getBoundingClientRect().top < 0) {
      row.scrollIntoView({ block: "start" });
    }
  }

  // Back from the bytes: the panel as it was at first, and the focus on the
  // chosen row.
  function hideBytes(state) {
    const { hex, section } = state;
    const row = section.querySelector("tbody tr.selected");
    state.view = null;
    state.chosen = null;
    hex.pre.hidden = true;
    hex.pre.replaceChildren();
    [hex.more, hex.all, hex.hide].forEach((button) => { button.hidden = true; });
    hex.caption.replaceChildren("Choose a piece, in the table or the map, to see its bytes.");
    section.querySelector(".details").append(hex.panel);
    section.querySelectorAll("tr.bytes-row").forEach((holder) => holder.remove());
    hex.panel.classList.remove("showing", "under");
    section.querySelectorAll(".selected").forEach((node) => {
      node.classList.remove("selected");
      node.setAttribute("aria-selected", "false");
    });
    (row ?? section.querySelector("button.whole") ?? section).focus();
    if (row) {
      row.scrollIntoView({ block: "nearest" });
    }
  }

  // The base the offsets are written in, the choice of decimal, and a
  // field that goes to a byte of the container: its piece, and the line.
  function offsetControls(state) {
    if (state.data.length === 0) {
      return [];
    }
    const base = element("span", { class: "offset-base" }, offsetBase(state));
    const toggle = element("button", { type: "button", class: "decimal", "aria-pressed": String(Boolean(state.decimal)) },
      "offsets in decimal");
    toggle.addEventListener("click", () => {
      state.decimal = !state.decimal;
      toggle.setAttribute("aria-pressed", String(state.decimal));
      base.textContent = offsetBase(state);
      if (state.view) {
        reopen(state);
      }
    });
    const field = element("input", {
      type: "text", class: "go-to", inputmode: "numeric", id: `${state.id}-go-to`, autocomplete: "off",
      spellcheck: "false", size: "8",
    });
    const go = element("form", { class: "go-to" }, element("label", { for: field.id }, "Go to byte"), " ", field,
      " ", element("button", { type: "submit" }, "Go"),
      element("span", { class: "muted" }, " (decimal, or hexadecimal after 0x)"));
    go.addEventListener("submit", (event) => {
      event.preventDefault();
      goToByte(state, field.value);
    });
    return [element("p", { class: "hex-legend muted" }, base, " ", toggle), go];
  }

  function offsetBase(state) {
    return state.decimal ? "Offsets in decimal; bytes in hexadecimal."
      : "Offsets in hexadecimal (0x3e8 is byte 1,000); bytes in hexadecimal.";
  }

  // The same view drawn again, as far as it was, after a change of base.
  function reopen(state) {
    const { limit } = state.view;
    if (Number.isInteger(state.chosen)) {
      showBytes(state, state.chosen, { quietly: true });
    } else {
      showWhole(state, { quietly: true });
    }
    extend(state, limit);
  }

  // A typed offset, decimal or 0x hexadecimal; NaN when it is none.
  function typedOffset(text) {
    const typed = text.trim().replace(/[,_\s]/g, "");
    if (/^0x[0-9a-f]+$/i.test(typed)) {
      return Number.parseInt(typed.slice(2), 16);
    }
    return /^[0-9]+$/.test(typed) ? Number(typed) : Number.NaN;
  }

  // Shows the piece that holds byte offset of the container, drawn as far
  // as that byte, its line marked and in view; where no piece holds it,
  // the whole container's bytes, or a word on why it cannot be shown.
  function goToByte(state, text) {
    const offset = typedOffset(text);
    const { data } = state;
    if (!Number.isSafeInteger(offset)) {
      vantokPage.say(`"${text}" is no byte offset: type a number, such as 1000 or 0x3e8.`);
      return;
    }
    if (offset >= data.length) {
      vantokPage.say(`Byte ${numbers.format(offset)} is past the end of ${dataEnd(state)}; the last is ` +
        `byte ${numbers.format(Math.max(data.length - 1, 0))}.`);
      return;
    }
    const k = rows(state).findIndex(({ piece, kind }) => kind === "written" && piece.start <= offset && offset < piece.end);
    if (k < 0) {
      showWhole(state, { target: offset });
    } else {
      showBytes(state, k, { target: offset - rows(state)[k].piece.start });
    }
    const where = k < 0 ? "in no piece; shown in the whole container" : `in piece ${k}, its byte ` +
      `${numbers.format(offset - rows(state)[k].piece.start)}`;
    vantokPage.say(`Byte ${numbers.format(offset)} (0x${offset.toString(16)}) is ${where}.`);
  }

  // One line: the container offset, the piece's own when it is a piece's,
  // then the view's bytes a line at most in hex and as text.
  function line(view, at, end) {
    const row = view.bytes.subarray(at, end);
    const hex = Array.from(row, (b) => b.toString(16).padStart(2, "0")).join(" ");
    const text = Array.from(row, (b) => (b >= 0x20 && b < 0x7f ? String.fromCharCode(b) : ".")).join("");
    const offset = view.decimal ? decimal5 : hex4;
    const own = view.piece ? ` +${offset(at)}` : "";
    return `${offset(view.base + at)}${own}  ${hex.padEnd(view.perLine * 3 - 1)}  ${text}\n`;
  }

  // Draws the view's lines and marks from where it stopped up to the byte
  // limit, at most one step of bytes; true when there is more to draw.
  function drawStep(view, limit) {
    const parts = [];
    let text = "";
    const flush = () => {
      if (text) {
        parts.push(text);
        text = "";
      }
    };
    const stop = Math.min(limit, view.drawn + step);
    const marksTo = (offset) => {
      while (view.mark < view.marks.length && view.marks[view.mark].at <= offset) {
        flush();
        parts.push(view.marks[view.mark++].node());
      }
    };
    let at = view.drawn;
    while (at < stop) {
      marksTo(at);
      const next = view.marks.find((mark) => mark.at > at);
      const end = Math.min(at + view.perLine, next ? next.at : Infinity, view.bytes.length);
      if (view.target !== undefined && at <= view.target && view.target < end) {
        // The line of the byte gone to, marked, the byte itself in bold,
        // and brought into view.
        flush();
        const text = line(view, at, end);
        const hexAt = text.indexOf("  ") + 2 + 3 * (view.target - at);
        const found = element("mark", { class: "target" }, text.slice(0, hexAt),
          element("strong", { class: "target-byte" }, text.slice(hexAt, hexAt + 2)), text.slice(hexAt + 2));
        parts.push(found);
        setTimeout(() => found.scrollIntoView({ block: "nearest" }));
      } else {
        text += line(view, at, end);
      }
      at = end;
    }
    view.drawn = at;
    if (at >= view.bytes.length) {
      marksTo(at);
    }
    flush();
    view.pre.append(...parts);
    return view.drawn < limit;
  }

  function describe(state) {
    const view = state.view;
    const { length } = view.bytes;
    const shown = length === 0 ? "" : view.limit >= length ? "; all shown"
      : `; bytes 0 to ${numbers.format(view.limit)} of it shown`;
    state.hex.caption.replaceChildren(...view.caption, shown, ".");
    state.hex.more.hidden = view.limit >= length;
    state.hex.all.hidden = view.limit >= length;
    state.hex.all.textContent = `Show all ${bytesText(length)}`;
  }

  // Shows up to limit bytes of the view: the first step at once, the rest
  // a step at a time, each after the page has had its turn.
  function extend(state, limit) {
    const view = state.view;
    view.limit = Math.min(limit, view.bytes.length);
    const { more, all, pre } = state.hex;
    const onButton = document.activeElement === more || document.activeElement === all;
    describe(state);
    // A button hidden once all is shown hands the focus to the bytes.
    if (more.hidden && onButton) {
      pre.focus();
    }
    const run = () => {
      if (state.view === view && drawStep(view, view.limit)) {
        setTimeout(run);
      }
    };
    run();
  }

  function open(state, view, row, { quietly = false } = {}) {
    const { hex, section } = state;
    place(state, row);
    state.view = { ...view, drawn: 0, mark: 0, limit: 0, pre: hex.pre, perLine: 16, decimal: Boolean(state.decimal) };
    hex.pre.replaceChildren();
    hex.pre.scrollTop = 0;
    hex.pre.hidden = false;
    hex.pre.vantokState = state;
    rewrap.observe(hex.pre);
    state.view.perLine = bytesPerLine(state.view);
    if (view.bytes.length === 0) {
      hex.pre.append("(empty)");
    }
    extend(state, view.target === undefined ? step : Math.ceil((view.target + 1) / step) * step);
    section.querySelectorAll(".selected").forEach((node) => {
      node.classList.remove("selected");
      node.setAttribute("aria-selected", "false");
    });
    // A section drawn again leaves the page where it is.
    if (!quietly) {
      bringBytes(state, row);
    }
  }

  function showBytes(state, k, { quietly = false, target } = {}) {
    const file = state.cut.pieces[k];
    state.chosen = k;
    const { piece, kind } = rows(state)[k];
    const failing = kind === "failing" ? ", created empty: it " + brokenRules(state, piece) : "";
    const row = state.section.querySelector(`tbody tr[data-piece="${k}"]`);
    open(state, {
      bytes: file.bytes, base: piece.start, piece: true, marks: [], target,
      caption: [nameNode(piece.name), `: piece ${k}, ${bytesText(file.bytes.length)}, bytes ` +
        `${numbers.format(piece.start)} to ${numbers.format(piece.end)} of the container (the end exclusive: byte ` +
        `${numbers.format(piece.end)} is the first after it)${failing}; offsets from ` +
        "the start of the container, the piece's own after +"],
    }, row, { quietly });
    state.section.querySelectorAll(`tr[data-piece="${k}"], rect[data-piece="${k}"]`).forEach((node) => {
      node.classList.add("selected");
      node.setAttribute("aria-selected", "true");
    });
    vantokPage.chooseStops(state, k);
  }

  // A mark: a line of its own before the bytes at offset.
  const mark = (at, kind, ...parts) => ({
    at, node: () => element("span", { class: `mark ${kind}` }, "── ", ...parts, " ──\n"),
  });
  const span = (start, end) => `bytes ${numbers.format(start)} to ${numbers.format(end)}`;

  // Every byte read, with the table's bounds and each piece's.
  function showWhole(state, { quietly = false, target } = {}) {
    const { data: bytes, listing } = state;
    state.chosen = "whole";
    const marks = [];
    const written = listing.pieces;
    if (listing.entries.length > 0) {
      marks.push(mark(0, "table", `the table: ${span(0, tableSize)}, the ${listing.entries.length} end offsets`));
      marks.push(mark(tableSize, "table", "the table ends"));
    }
    written.forEach((piece, k) => {
      marks.push(mark(piece.start, "piece", `piece ${k}, `, nameNode(piece.name), `: ${span(piece.start, piece.end)}`));
    });
    if (listing.failing) {
      const { failing } = listing;
      marks.push(mark(Math.min(failing.start, bytes.length), "failing", `piece ${written.length}, `,
        nameNode(failing.name), `: ${span(failing.start, failing.end)}; it ${brokenRules(state, failing)}: ` +
        "created empty, the cut fails"));
    }
    // The bytes shown after the last piece written.
    const last = written.length > 0 ? written[written.length - 1].end : bytes.length;
    if (last < bytes.length) {
      marks.push(mark(last, "tail", `${span(last, bytes.length)}: in no piece`));
    }
    if (listing.outcome === "too short" && bytes.length > 0) {
      marks.push(mark(0, "tail", `${span(0, bytes.length)}: no table, a container holds more`));
    }
    marks.push(mark(bytes.length, "end", `the end of ${dataEnd(state)}`));
    // In offset order; at one offset, the order above.
    marks.sort((a, b) => a.at - b.at);
    open(state, {
      bytes, base: 0, piece: false, marks, target,
      caption: [nameNode(state.name), `: the container, ${bytesText(bytes.length)} read, the table and each ` +
        "piece's bounds marked"],
    }, null, { quietly });
  }

  Object.assign(vantokPage, { bytesPanel, showBytes, showWhole, hideBytes });
})();
