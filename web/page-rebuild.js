// The rebuild: a file chosen for a row, or dropped on it, put in place of
// that piece, and the container built again by vantok-join.
"use strict";

(function () {
  const { readHead, examine } = vantokPage;
  // The section is drawn by page-section.js, which comes later.
  const draw = (state) => vantokPage.draw(state);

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

  Object.assign(vantokPage, { replacePiece, acceptDrops });
})();
