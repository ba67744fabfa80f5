// Downloads: a piece, the rebuilt container, and the zip of every piece.
"use strict";

(function () {
  const { element } = vantokPage;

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

  Object.assign(vantokPage, { downloadLink, zipLink });
})();
