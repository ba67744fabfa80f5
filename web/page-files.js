// The list of the open files, at the top: a link to each one's section and
// one to its bytes, one stop of the Tab key however many are open (the
// arrow keys move within it), and a button that closes them all.
"use strict";

(function () {
  const { element, nameNode, say, opened } = vantokPage;
  const nav = document.getElementById("files");
  const list = nav.querySelector("ul");
  const moves = {
    ArrowUp: (at) => at - 1, ArrowDown: (at) => at + 1, Home: () => 0, End: (at, count) => count - 1,
  };

  // The place the "bytes" link leads to: the bytes when shown, otherwise
  // the first control of the bytes panel.
  function toBytes(section) {
    const pre = section.querySelector("pre.hex");
    const target = pre && !pre.hidden ? pre : section.querySelector(".bytes input, .bytes button:not([hidden])");
    if (target) {
      target.scrollIntoView({ block: "nearest" });
      target.focus();
    }
  }

  function drawFiles() {
    const sections = Array.from(document.querySelectorAll("main section.container"));
    nav.hidden = sections.length === 0;
    list.replaceChildren(...sections.map((section) => {
      const name = section.dataset.file;
      const link = element("a", { href: `#${section.id}`, class: "to-section", tabindex: "-1" }, nameNode(name));
      const item = element("li", {}, link);
      if (section.querySelector(".bytes")) {
        const bytes = element("a", { href: `#${section.id}`, class: "to-bytes", tabindex: "-1" }, "its bytes",
          element("span", { class: "unseen" }, " of ", nameNode(name)));
        bytes.addEventListener("click", (event) => {
          event.preventDefault();
          toBytes(section);
        });
        item.append(" ", bytes);
      }
      return item;
    }));
    const first = list.querySelector("a");
    if (first) {
      first.tabIndex = 0;
    }
  }

  list.addEventListener("focusin", (event) => {
    if (event.target.matches("a")) {
      list.querySelectorAll("a").forEach((link) => { link.tabIndex = link === event.target ? 0 : -1; });
    }
  });
  list.addEventListener("keydown", (event) => {
    const link = event.target.closest("a");
    if (!link) {
      return;
    }
    const items = Array.from(list.children);
    const item = link.closest("li");
    let to = null;
    if (event.key in moves) {
      const next = items[Math.max(0, Math.min(items.length - 1, moves[event.key](items.indexOf(item), items.length)))];
      to = next.querySelector(link.matches(".to-bytes") ? "a.to-bytes" : "a") ?? next.querySelector("a");
    } else if (event.key === "ArrowRight" || event.key === "ArrowLeft") {
      to = item.querySelector(event.key === "ArrowRight" ? "a.to-bytes" : "a.to-section");
    }
    if (to) {
      event.preventDefault();
      to.focus();
    }
  });

  document.getElementById("close-all").addEventListener("click", () => {
    const count = document.querySelectorAll("main section.container").length;
    [...opened].forEach((state) => vantokPage.closeSection(state, true));
    document.querySelectorAll("main section.container").forEach((section) => section.remove());
    vantokPage.refresh();
    document.getElementById("open").focus();
    say(`Closed all ${count} files.`);
  });

  Object.assign(vantokPage, { drawFiles });
})();
