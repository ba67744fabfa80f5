// A container's section, drawn whole each time its container changes: the
// name and size, the outcome, vantok's line, the map, the downloads, a
// refused piece, and the table beside the bytes of the chosen piece.
"use strict";

(function () {
  const {
    nameLimit, element, nameNode, shownName, shownMessage, utf8Length, bytesText, outcome, rows, nameTooLong,
    renaming, savableName, downloadLink, zipLink, piecesZip, renamedNote, drawMap, drawTable,
  } = vantokPage;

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

  function draw(state) {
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
    section.append(element("h2", {}, nameNode(state.name), " ",
      element("span", { class: "muted" }, `${bytesText(state.size)}${large}${state.rebuilt ? ", rebuilt" : ""}`)));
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
    section.append(...drawMap(state));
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
    const caption = element("p", { class: "muted hex-caption" },
      rows(state).length > 0 ? "Choose a piece to see its bytes." : "");
    const pre = element("pre", { class: "hex", hidden: "" });
    const panel = element("div", { class: "bytes" }, caption, pre);
    state.hex = { caption, pre, panel };
    section.append(element("div", { class: "details" }, drawTable(state), panel));
  }

  Object.assign(vantokPage, { draw });
})();
