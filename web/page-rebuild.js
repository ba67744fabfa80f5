// The rebuild: a file chosen for a row, or dropped on it, put in place of
// that piece, and the container built again by vantok-join; then the run
// again, over every open container.
"use strict";

(function () {
  const { readHead, say, element, nameNode, bytesText } = vantokPage;
  // The sections are drawn by page-section.js, which comes later.
  const draw = (state) => vantokPage.draw(state);
  const refresh = (state) => vantokPage.refresh(state);

  // The container built again with piece k's bytes; null with the
  // refusal kept (as the piece's name, the file's and the words).
  function rebuild(state, k, bytes, names) {
    const pieces = state.cut.pieces.map((piece) => piece.bytes);
    pieces[k] = bytes;
    const rebuilt = vantok.join(vantok.baseName(state.name), pieces);
    if (rebuilt instanceof Error) {
      state.joinError = { ...names, text: `vantok-join: ${rebuilt.message}` };
      return null;
    }
    state.joinError = null;
    // The bytes after the last piece of the container as opened, which
    // vantok-join leaves out, as the run counts them.
    if (!state.rebuilt) {
      state.dropped = state.listing.unused;
      state.openedSize = state.size;
    }
    state.bytes = rebuilt;
    state.size = rebuilt.length;
    state.rebuilt = true;
    return rebuilt;
  }

  // After a rebuild: the section drawn again with what was open kept, the
  // focus on the row's rebuilt download, and the status line saying it.
  function rebuilt(state, k, ...words) {
    refresh(state);
    const row = state.section.querySelector(`tr[data-piece="${k}"]`);
    (row?.querySelector("a.rebuilt") ?? row?.querySelector("input.replace"))?.focus();
    say(...words);
  }

  async function replacePiece(state, k, file) {
    const piece = state.cut.pieces[k];
    const names = { piece: piece.name, file: file.name };
    let bytes;
    try {
      // More than vantok reads would be refused all the same.
      bytes = await readHead(file);
    } catch (error) {
      state.joinError = { ...names, text: `the browser cannot read it: ${error.message}` };
      draw(state);
      return;
    }
    const previous = piece.bytes;
    if (rebuild(state, k, bytes, names) === null) {
      refresh(state);
      state.section.querySelector(`input.replace[data-piece="${k}"]`)?.focus();
      say(nameNode(file.name), " cannot go in for ", nameNode(piece.name), ": see the section.");
      return;
    }
    // The bytes the piece had before it was first replaced.
    const earlier = state.replaced.find((entry) => entry.k === k);
    state.replaced = state.replaced.filter((entry) => entry.k !== k);
    state.replaced.push({ ...names, k, original: earlier ? earlier.original : previous });
    rebuilt(state, k, "Put ", nameNode(file.name), ` in place of piece ${k}, `, nameNode(piece.name),
      `: the container is rebuilt, ${bytesText(state.size)}; its download is in the row.`);
  }

  // Puts piece k's bytes as they were before it was replaced back, with
  // no need to open the container again.
  function restorePiece(state, k) {
    const entry = state.replaced.find((replaced) => replaced.k === k);
    if (!entry || rebuild(state, k, entry.original, { piece: entry.piece, file: entry.piece }) === null) {
      refresh(state);
      return;
    }
    state.replaced = state.replaced.filter((replaced) => replaced !== entry);
    rebuilt(state, k, `Put the original piece ${k}, `, nameNode(entry.piece),
      `, back: the container is rebuilt, ${bytesText(state.size)}.`);
  }

  // Beside a rebuilt download: the bytes after the last piece that the
  // rebuild leaves out, as vantok-join does.
  function droppedNote(state) {
    if (!state.dropped) {
      return [];
    }
    return [element("span", { class: "dropped" }, ` (${bytesText(state.openedSize)} as opened; the ` +
      `${bytesText(state.dropped)} after its last piece, in no piece, are left out, as vantok-join leaves them)`)];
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

  Object.assign(vantokPage, { replacePiece, restorePiece, droppedNote, droppedNoFile, acceptDrops });
})();
