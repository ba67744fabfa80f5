// The page: one section for each opened container, with its map, its
// pieces and their bytes, downloads, and the rebuild after a piece is
// replaced. Every figure and name comes from window.vantok. This script,
// the last of the page's, opens the files chosen or dropped and keeps the
// status line; the page-*.js scripts before it draw the sections.
"use strict";

(function () {
  const { element, readHead, examine, draw } = vantokPage;
  const main = document.getElementById("containers");
  const status = document.getElementById("status");

  async function openFiles(files) {
    const started = performance.now();
    await vantok.ready;
    for (const file of files) {
      const section = element("section", { class: "container", "data-file": file.name });
      main.append(section);
      let bytes;
      try {
        bytes = await readHead(file);
      } catch (error) {
        // A folder dropped on the page, or a file gone meanwhile.
        section.append(element("h2", {}, file.name),
          element("p", { class: "outcome fails" }, `The browser cannot read it: ${error.message}`));
        continue;
      }
      const state = {
        name: file.name, size: file.size, bytes, section, addresses: [], replaced: [], rebuilt: false,
        joinError: null,
      };
      examine(state);
      draw(state);
    }
    // The second animation frame from here comes after the first one that
    // shows the tables.
    requestAnimationFrame(() => requestAnimationFrame(() => {
      performance.measure("vantok-drawn", { start: started });
    }));
    status.textContent = `${files.length} file${files.length === 1 ? "" : "s"} opened.`;
  }

  document.getElementById("open").addEventListener("change", (event) => {
    const files = Array.from(event.target.files);
    event.target.value = "";
    openFiles(files);
  });
  document.addEventListener("dragover", (event) => {
    event.preventDefault();
    document.body.classList.add("dropping");
  });
  document.addEventListener("dragleave", (event) => {
    if (event.relatedTarget === null) {
      document.body.classList.remove("dropping");
    }
  });
  document.addEventListener("drop", (event) => {
    event.preventDefault();
    document.body.classList.remove("dropping");
    openFiles(Array.from(event.dataTransfer.files));
  });

  vantok.ready.then(() => {
    status.textContent = "Ready.";
  }, (error) => {
    status.textContent = `The module did not load: ${error}`;
  });
})();
