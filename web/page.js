// The page: one section for each opened container, with its map, its
// pieces and their bytes, downloads, and the rebuild after a piece is
// replaced. The open containers are one run of vantok-list and of vantok,
// in the page's order, and every figure and name comes from window.vantok's
// runs. This script,
// the last of the page's, opens the files chosen or dropped and keeps the
// status line; the page-*.js scripts before it draw the sections.
"use strict";

(function () {
  const { element, nameNode, say, opened, readHead, droppedNoFile, refresh } = vantokPage;
  const main = document.getElementById("containers");
  // Long work lets the page show its progress this often, in ms.
  const showEvery = 100;
  // Each section's id, for the links that lead to it.
  let sectionsMade = 0;
  const nextFrame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve)));

  // The first new section, should it open out of sight below earlier ones.
  function bringIntoView(section) {
    const { top } = section.getBoundingClientRect();
    if (top < 0 || top > innerHeight / 2) {
      // To the whole pixel at or above its top: a fraction would leave
      // its top edge just out of view.
      scrollTo(scrollX, Math.floor(scrollY + top));
    }
  }

  async function openFiles(files) {
    if (files.length === 0) {
      return;
    }
    const started = performance.now();
    await vantok.ready;
    let shown = started;
    const read = [];
    for (const [index, file] of files.entries()) {
      if (files.length > 1) {
        say(`${index} of ${files.length} files read…`);
        if (index > 0 && performance.now() - shown > showEvery) {
          await nextFrame();
          shown = performance.now();
        }
      }
      try {
        read.push({ file, bytes: await readHead(file) });
      } catch (error) {
        // A folder dropped on the page, or a file gone meanwhile.
        read.push({ file, error });
      }
    }
    // Sections are added in one go, so that the run's order is the page's
    // even when files are opened again meanwhile.
    const sections = read.map(({ file, bytes, error }) => {
      const id = `container-${++sectionsMade}`;
      const section = element("section", { class: "container", "data-file": file.name, id, tabindex: "-1" });
      main.append(section);
      if (error) {
        section.append(element("h2", {}, nameNode(file.name)),
          element("p", { class: "outcome fails" }, `The browser cannot read it: ${error.message}`));
      } else {
        opened.push({
          id, name: file.name, size: file.size, bytes, section, addresses: [], replaced: [], rebuilt: false,
          joinError: null, chosen: null, offsetsOpen: false,
        });
      }
      return section;
    });
    refresh();
    bringIntoView(sections[0]);
    // The second animation frame from here comes after the first one that
    // shows the tables.
    requestAnimationFrame(() => requestAnimationFrame(() => {
      performance.measure("vantok-drawn", { start: started });
    }));
    say(...(files.length === 1 ? ["Opened ", nameNode(files[0].name), "."] : [`${files.length} files opened.`]));
  }

  // The sample, examples/sample.bin, embedded in the page by scripts/web.
  document.getElementById("sample").addEventListener("click", () => {
    const { name, base64 } = vantokPage.sample;
    openFiles([new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], name)]);
  });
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
    const files = Array.from(event.dataTransfer.files);
    if (files.length > 0) {
      openFiles(files);
    } else {
      droppedNoFile(event.dataTransfer);
    }
  });

  vantok.ready.then(() => {
    say("Ready.");
  }, (error) => {
    say(`The module did not load: ${error}`);
  });
})();
