// The rebuild: a file chosen for a row, or dropped on it, put in place of
// that piece, and the container built again by vantok-join; then the run
// again, over every open container.
"use strict";

(function () {
  const { readHead, say } = vantokPage;
  // The sections are drawn by page-section.js, which comes later.
  const draw = (state) => vantokPage.draw(state);
  const refresh = (state) => vantokPage.refresh(state);

  // A refusal is kept as the piece's name, the file's and the words.
  async function replacePiece(state, k, file) {
    const pieces = state.cut.pieces.map((piece) => piece.bytes);
    const names = { piece: state.cut.pieces[k].name, file: file.name };
    try {
      // More than vantok reads would be refused all the same.
      pieces[k] = await readHead(file);
    } catch (error) {
      state.joinError = { ...names, text: `the browser cannot read it: ${error.message}` };
      draw(state);
      return;
    }
    const rebuilt = vantok.join(vantok.baseName(state.name), pieces);
    if (rebuilt instanceof Error) {
      state.joinError = { ...names, text: `vantok-join: ${rebuilt.message}` };
    } else {
      state.joinError = null;
      state.bytes = rebuilt;
      state.size = rebuilt.length;
      state.replaced.push(names);
      state.rebuilt = true;
    }
    refresh(state);
    state.section.querySelector(`input.replace[data-piece="${k}"]`)?.focus();
  }

  // What a drop that holds no file says: text or a link was dropped.
  function droppedNoFile(transfer) {
    const what = transfer.types.includes("text/uri-list") ? "a link" : "text";
    say(`That drop held ${what}, not a file: the page opens files only. Save it as a file and drop that, ` +
      "or choose files with Open containers.");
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
      } else {
        droppedNoFile(event.dataTransfer);
      }
    });
  }

  Object.assign(vantokPage, { replacePiece, droppedNoFile, acceptDrops });
})();
