// A container's section, drawn whole each time what the run finds for it
// changes: the name and size and a button that closes it, where the run
// reads it from, the outcome, vantok's line, the pieces an earlier section
// also writes, the map, the downloads, a refused piece, the offset table
// decoded, and the table beside the bytes of the chosen piece.
"use strict";

(function () {
  const {
    nameLimit, opened, examine, element, nameNode, shownName, utf8Length, bytesText, outcome,
    uncreatedPiece, readsPart, readCount, renaming, savableName, downloadLink, zipLink, piecesZip, renamedNote, drawMap,
    drawTable, isolated, notContainerNote, offsetTable, bytesPanel, droppedNote, showBytes, showWhole,
  } = vantokPage;

  // Why the browser renames a download (page-downloads.js).
  const reasons = {
    long: "saves no file under a name of more than 244 bytes",
    dot: "drops the dot that begins a name",
    characters: "puts _ in place of \" * / : < > ? \\ | and of controls and invisible characters, " +
      "and of a space or ~ that begins a name",
  };

  // Where the run finds that a piece file cannot be created (its name
  // passes what the page's runs hold, as most file systems do): a note on
  // the file system, which the page cannot see.
  function nameLimitNote(state) {
    const piece = uncreatedPiece(state);
    if (!piece) {
      return [];
    }
    return [element("p", { class: "name-limit" },
      "A note: this page cannot see the file system the pieces would go to. It shows what vantok does on one " +
      `that holds names of up to ${nameLimit} bytes, as most do, and these piece names are ` +
      `${utf8Length(piece.name)}. Where longer names are held, vantok creates its piece files under them.`)];
  }

  // The rebuilt container's download, and a zip of it where the browser
  // would rename it.
  function rebuiltDownload(state) {
    const link = downloadLink(state, state.name, state.bytes, { class: "rebuilt" }, "the rebuilt container");
    const why = renaming(state.name);
    if (!why) {
      return [link, ...droppedNote(state)];
    }
    const zip = zipLink(state, savableName(state.name, ".zip"), () => [{ name: state.name, bytes: state.bytes }],
      { class: "rebuilt-zip" }, "a zip of it");
    return [element("span", {}, link, " ", renamedNote(why, zip), ...droppedNote(state))];
  }

  // The pieces that an earlier section also writes, and those sections,
  // as the run gives them.
  function overwritesNote(state) {
    const { listing } = state;
    if (!listing.overwrites) {
      return [];
    }
    const writers = [...new Set(listing.table.flatMap((piece) => (piece.overwrites === undefined ? [] : [piece.overwrites])))];
    const list = listing.overwrites.flatMap((name, i) => [i > 0 ? ", " : "", element("code", {}, nameNode(name))]);
    const sources = writers.flatMap((name, i) => [i > 0 ? ", " : "", nameNode(name)]);
    const count = listing.overwrites.length;
    return [element("p", { class: "overwrites" }, "Also written by an earlier file (", ...sources, "), as vantok-list " +
      `says when it is given them in this order: ${count === 1 ? "the piece" : `${count} pieces`} `, ...list,
    ". Cut in one folder, this one writes over them.")];
  }

  // Where the run reads a container from when it is not the file opened:
  // an earlier section's piece, or the first section of its name.
  function readFromNote(state) {
    const { readFrom } = state;
    if (!readFrom) {
      return [];
    }
    const writer = nameNode(readFrom.state.name);
    return [element("p", { class: "read-from" }, ...(readFrom.piece
      ? ["Opened after ", writer, ", whose piece it is: vantok, given them in this order, reads the ",
        `${bytesText(state.data.length)} that `, writer.cloneNode(true), " writes to it, not the file opened."]
      : ["Opened after another file of its name, ", writer, ": vantok, given them in this order, reads that one ",
        "again."]))];
  }

  // Runs every open container again and draws those whose findings
  // changed, and those of also.
  function refresh(...also) {
    const changed = new Set([...examine(), ...also]);
    opened.filter((state) => changed.has(state)).forEach(draw);
    vantokPage.drawFiles();
  }

  // Closes a section; the focus goes to the next section's close button,
  // or the one before's, or to the file chooser.
  function close(state, quietly = false) {
    const at = opened.indexOf(state);
    opened.splice(at, 1);
    state.addresses.forEach((address) => URL.revokeObjectURL(address));
    state.section.remove();
    if (quietly) {
      return;
    }
    refresh();
    const next = opened[at] ?? opened[at - 1];
    (next ? next.section.querySelector("button.close") : document.getElementById("open")).focus();
    vantokPage.say("Closed ", nameNode(state.name), ".");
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
    const large = readsPart(state) ? `, the first ${bytesText(readCount(state))} read` : "";
    const closer = element("button", { type: "button", class: "close", "aria-label": `Close ${isolated(state.name)}` },
      "Close");
    closer.addEventListener("click", () => close(state));
    section.append(element("div", { class: "heading" }, element("h2", {}, nameNode(state.name), " ",
      element("span", { class: "muted" }, `${bytesText(state.size)}${large}${state.rebuilt ? ", rebuilt" : ""}`)),
    closer), ...readFromNote(state), ...notContainerNote(state));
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
    section.append(...overwritesNote(state), ...drawMap(state));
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
        element("bdi", {}, element("code", {}, text))));
    }
    section.append(...offsetTable(state));
    section.append(element("div", { class: "details" }, drawTable(state), bytesPanel(state)));
    keepOpen(state);
  }

  // What was open before the section was drawn again stays open: the
  // decoded table, and the chosen piece's bytes or the whole container's.
  function keepOpen(state) {
    const details = state.section.querySelector("details.offsets");
    if (details) {
      details.open = state.offsetsOpen;
      details.addEventListener("toggle", () => { state.offsetsOpen = details.open; });
    }
    const { chosen } = state;
    if (chosen === "whole" && state.data.length > 0) {
      showWhole(state, { quietly: true });
    } else if (Number.isInteger(chosen) && state.cut.pieces[chosen]) {
      showBytes(state, chosen, { quietly: true });
    } else {
      state.chosen = null;
    }
  }

  Object.assign(vantokPage, { draw, refresh, closeSection: close });
})();
