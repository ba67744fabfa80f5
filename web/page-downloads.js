// Downloads: a piece, the rebuilt container, and zips of them, whose
// entries keep names that the browser would not keep for a download.
"use strict";

(function () {
  const { element, utf8Length } = vantokPage;

  // What Chromium does to a download's name (the page's tests check it):
  // it saves no file under a name of more than 244 bytes (with
  // ".crdownload", its name while it comes in, more than 255), drops a
  // leading dot, and puts "_" for these characters anywhere, for a space
  // or "~" at the start and for a space or dot at the end.
  const longestName = 244;
  const replaced = /["*/:<>?\\|\p{Cc}\p{Cf}\p{Noncharacter_Code_Point}]|^[\s~]|[\s.]$/gu;

  // Why the browser will not save a download as name ("long", "dot",
  // "characters"), or null.
  function renaming(name) {
    replaced.lastIndex = 0;
    return utf8Length(name) > longestName ? "long" : name.startsWith(".") ? "dot" : replaced.test(name) ? "characters" : null;
  }

  // A name of the page's own (a zip's) that the browser keeps.
  function savableName(stem, suffix) {
    let safe = stem.replace(/^\.+/, "").replace(replaced, "_");
    while (utf8Length(safe + suffix) > longestName) {
      safe = Array.from(safe).slice(0, -1).join("");
    }
    return safe + suffix;
  }

  // An address for bytes, released when the section is drawn again.
  function blobAddress(state, bytes, type) {
    const address = URL.createObjectURL(new Blob([bytes], { type }));
    state.addresses.push(address);
    return address;
  }

  // A link that downloads under name what address() makes an address
  // for. The address is made when the link is first pointed at, focused or
  // clicked, before the browser follows it: drawing a section makes none,
  // which would cost more than all the rest of its drawing.
  function download(name, attributes, text, address) {
    const link = element("a", { href: "#", download: name, ...attributes }, ...[text].flat());
    const give = () => {
      if (link.getAttribute("href") === "#") {
        link.href = address();
      }
    };
    ["pointerover", "focus", "click"].forEach((type) => link.addEventListener(type, give));
    return link;
  }

  // A download of bytes under name, its text the children.
  function downloadLink(state, name, bytes, attributes, ...children) {
    return download(name, attributes, children, () => blobAddress(state, bytes, "application/octet-stream"));
  }

  // A zip of files ({name, bytes}, as files() gives them).
  function zipLink(state, name, files, attributes, text) {
    return download(name, attributes, text, () => {
      const entries = {};
      files().forEach((file) => { entries[file.name] = file.bytes; });
      // A fixed time in every entry: the same files give the same zip.
      return blobAddress(state, fflate.zipSync(entries, { level: 6, mtime: new Date(1980, 0, 1) }), "application/zip");
    });
  }

  // The zip's name: the pieces' base name, or where that is empty (a name
  // that begins with a dot) the container's name, less the dots before it.
  function piecesZipName(state) {
    const stem = vantok.baseName(state.name) || state.name.replace(/^\.+/, "");
    return stem ? savableName(stem, "-pieces.zip") : "pieces.zip";
  }

  // The zip of every piece file.
  function piecesZip(state, attributes, text) {
    const count = state.cut.pieces.length;
    return zipLink(state, piecesZipName(state), () => state.cut.pieces,
      attributes, text ?? (count === 1 ? "the 1 piece file (.zip)" : `all ${count} piece files (.zip)`));
  }

  // Beside a download that the browser renames: that it does, and a zip
  // of it.
  function renamedNote(why, zip) {
    return element("span", { class: "renamed" }, why === "long" ? "not saved: too long a name; " : "renamed on saving; ",
      zip, " keeps the name");
  }

  Object.assign(vantokPage, { renaming, savableName, downloadLink, zipLink, piecesZip, renamedNote });
})();
