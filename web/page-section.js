// A container's section, drawn whole each time its container changes: the
// name and size and a button that closes it, the outcome, vantok's line,
// the pieces an earlier section also writes, the map, the downloads, a
// refused piece, the offset table decoded, and the table beside the bytes
// of the chosen piece.
"use strict";

(function () {
  const {
    nameLimit, element, nameNode, shownName, shownMessage, utf8Length, bytesText, outcome, nameTooLong,
    renaming, savableName, downloadLink, zipLink, piecesZip, renamedNote, drawMap, drawTable, isolated,
    notContainerNote, offsetTable, bytesPanel,
  } = vantokPage;
  // The open sections' containers, in the page's order.
  const opened = [];

  // Why the browser renames a download (page-downloads.js).
  const reasons = {
    long: "saves no file under a name of more than 244 bytes",
    dot: "drops the dot that begins a name",
    characters: "puts _ in place of \" * / : < > ? \\ | and of controls and invisible characters, " +
      "and of a space or ~ that begins a name",
  };

  // Where the piece names pass what most file systems hold, what vantok
  // does there.
  function nameLimitNote(state) {
    const piece = nameTooLong(state);
    if (!piece) {
      return [];
    }
    return [element("p", { class: "name-limit" },
      `It depends on the file system: most hold names of up to ${nameLimit} bytes, and the piece names are ` +
      `${utf8Length(piece.name)}. There vantok fails at piece 0, writes no piece and prints `,
      element("bdi", {}, element("code", {}, shownName(`catch Cannot open or create file '${piece.name}'`))),
      ". Where longer names are held, it does what this section shows.")];
  }

  // The rebuilt container's download, and a zip of it where the browser
  // would rename it.
  function rebuiltDownload(state) {
    const link = downloadLink(state, state.name, state.bytes, { class: "rebuilt" }, "the rebuilt container");
    const why = renaming(state.name);
    if (!why) {
      return [link];
    }
    const zip = zipLink(state, savableName(state.name, ".zip"), () => [{ name: state.name, bytes: state.bytes }],
      { class: "rebuilt-zip" }, "a zip of it");
    return [element("span", {}, link, " ", renamedNote(why, zip))];
  }

  // The pieces of each section that an earlier one also writes, as
  // vantok-list names them for files given in that order.
  function flagOverwrites() {
    const earlier = new Map();
    for (const state of opened) {
      const names = state.cut.pieces.map((piece) => piece.name);
      const overwritten = names.filter((name) => earlier.has(name));
      const flag = state.section.querySelector(".overwrites");
      if (overwritten.length === 0) {
        flag.replaceChildren();
        flag.hidden = true;
      } else {
        const from = [...new Set(overwritten.map((name) => earlier.get(name)))];
        const list = overwritten.flatMap((name, i) => [i > 0 ? ", " : "", element("code", {}, nameNode(name))]);
        const sources = from.flatMap((other, i) => [i > 0 ? ", " : "", nameNode(other.name)]);
        flag.replaceChildren(`Also written by an earlier file (`, ...sources, `), as vantok-list says when it is ` +
          `given them in this order: ${overwritten.length === 1 ? "the piece" : `${overwritten.length} pieces`} `,
        ...list, ". Cut in one folder, this one writes over them.");
        flag.hidden = false;
      }
      names.forEach((name) => {
        if (!earlier.has(name)) {
          earlier.set(name, state);
        }
      });
    }
  }

  // Closes a section; the focus goes to the next section's close button,
  // or the one before's, or to the file chooser.
  function close(state) {
    const at = opened.indexOf(state);
    opened.splice(at, 1);
    state.addresses.forEach((address) => URL.revokeObjectURL(address));
    state.section.remove();
    flagOverwrites();
    const next = opened[at] ?? opened[at - 1];
    (next ? next.section.querySelector("button.close") : document.getElementById("open")).focus();
    vantokPage.say("Closed ", nameNode(state.name), ".");
  }

  function draw(state) {
    if (!opened.includes(state)) {
      opened.push(state);
    }
    state.addresses.forEach((address) => URL.revokeObjectURL(address));
    state.addresses = [];
    const { section, cut } = state;
    section.replaceChildren();
    section.dataset.file = state.name;
    if (cut.line === null) {
      delete section.dataset.line;
    } else {
      section.dataset.line = cut.line;
    }
    const large = state.size > state.bytes.length ? `, the first ${bytesText(state.bytes.length)} read` : "";
    const closer = element("button", { type: "button", class: "close", "aria-label": `Close ${isolated(state.name)}` },
      "Close");
    closer.addEventListener("click", () => close(state));
    section.append(element("div", { class: "heading" }, element("h2", {}, nameNode(state.name), " ",
      element("span", { class: "muted" }, `${bytesText(state.size)}${large}${state.rebuilt ? ", rebuilt" : ""}`)),
    closer), ...notContainerNote(state));
    if (state.replaced.length > 0) {
      const parts = state.replaced.flatMap(({ piece, file }, i) =>
        [i > 0 ? ", " : "", nameNode(piece), " from ", nameNode(file)]);
      section.append(element("p", { class: "replaced" }, "Rebuilt as vantok-join builds it, with ", ...parts, "."));
    }
    section.append(element("p", { class: `outcome ${state.listing.outcome === "fails" ? "fails" : ""}` },
      ...outcome(state, nameNode)), ...nameLimitNote(state));
    section.append(cut.line === null
      ? element("p", { class: "line muted" }, "vantok prints nothing for it.")
      : element("p", { class: "line" }, "vantok prints: ", element("bdi", {}, element("code", {}, shownName(cut.line)))));
    section.append(element("p", { class: "overwrites", hidden: "" }), ...drawMap(state));
    const actions = element("p", { class: "actions" });
    if (cut.pieces.length > 0) {
      actions.append(piecesZip(state, { class: "all" }));
      const why = renaming(cut.pieces[0].name);
      if (why) {
        actions.append(element("span", { class: "renamed" }, `The browser ${reasons[why]}: it will not save the ` +
          "pieces' downloads under their names. The zip holds them under their exact names."));
      }
    }
    if (state.rebuilt) {
      actions.append(...rebuiltDownload(state));
    }
    section.append(actions);
    if (state.joinError) {
      const { piece, file, text } = state.joinError;
      section.append(element("p", { class: "join-error", role: "alert" },
        nameNode(file), " for ", nameNode(piece), " cannot go in: ",
        element("bdi", {}, element("code", {}, shownMessage(text)))));
    }
    section.append(...offsetTable(state));
    section.append(element("div", { class: "details" }, drawTable(state), bytesPanel(state)));
    flagOverwrites();
  }

  Object.assign(vantokPage, { draw });
})();
