// A container's section, drawn whole each time its container changes: the
// name and size, the outcome, vantok's line, the map, the downloads, a
// refused piece, and the table beside the bytes of the chosen piece.
"use strict";

(function () {
  const { element, bytesText, outcomeText, rows, downloadLink, zipLink, drawMap, legend, drawTable } = vantokPage;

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

  Object.assign(vantokPage, { draw });
})();
