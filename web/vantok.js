// The script interface, window.vantok: what vantok, vantok-list --json and
// vantok-join do with one file, computed by the commands' own code,
// compiled to WebAssembly (vantok-module.js). No byte leaves the page.
"use strict";

(function () {
  const toUtf8 = new TextEncoder();
  const fromUtf8 = new TextDecoder();
  let module = null;

  function loaded() {
    if (module === null) {
      throw new Error("vantok: the module is still loading; wait for vantok.ready");
    }
    return module;
  }

  function requireBytes(bytes, what) {
    if (!(bytes instanceof Uint8Array)) {
      throw new TypeError(`vantok: ${what} must be a Uint8Array`);
    }
  }

  function requireName(name, what) {
    if (typeof name !== "string") {
      throw new TypeError(`vantok: ${what} must be a string`);
    }
  }

  // Runs call with each of blocks copied into the module's memory, as their
  // addresses, and frees them afterwards.
  function withCopies(blocks, call) {
    const m = loaded();
    const addresses = blocks.map((block) => {
      const address = m._malloc(Math.max(block.length, 1));
      if (address === 0) {
        throw new RangeError("vantok: out of memory");
      }
      m.HEAPU8.set(block, address);
      return address;
    });
    try {
      return call(m, ...addresses);
    } finally {
      addresses.forEach((address) => m._free(address));
    }
  }

  function cString(text) {
    const bytes = toUtf8.encode(text);
    const terminated = new Uint8Array(bytes.length + 1);
    terminated.set(bytes);
    return terminated;
  }

  // The module's memory may have grown during a call: HEAPU8 is read anew.
  function copyOut(m, address, size) {
    return m.HEAPU8.slice(address, address + size);
  }

  function zeroEnded(m, address) {
    const heap = m.HEAPU8;
    let end = address;
    while (heap[end] !== 0) {
      ++end;
    }
    return fromUtf8.decode(heap.subarray(address, end));
  }

  function resultText(m) {
    return fromUtf8.decode(copyOut(m, m._vantok_text(), m._vantok_text_size()));
  }

  function outputFiles(m) {
    const files = [];
    for (let i = 0; i < m._vantok_output_count(); ++i) {
      files.push({
        name: zeroEnded(m, m._vantok_output_name(i)),
        bytes: copyOut(m, m._vantok_output_bytes(i), m._vantok_output_size(i)),
      });
    }
    return files;
  }

  // A file of size bytes (bytes.length unless given) that begins with
  // bytes, for the module: a large file needs only its first readLimit
  // bytes.
  function containerCall(entry, name, bytes, size) {
    requireName(name, "the name");
    requireBytes(bytes, "the bytes");
    const fileSize = size === undefined ? bytes.length : size;
    if (!Number.isSafeInteger(fileSize) || fileSize < 0 ||
        bytes.length < Math.min(fileSize, vantok.readLimit)) {
      throw new RangeError("vantok: the bytes must begin a file of that size, up to vantok.readLimit");
    }
    const head = bytes.subarray(0, Math.min(bytes.length, vantok.readLimit, fileSize));
    withCopies([cString(name), head], (m, nameAt, bytesAt) => {
      m[entry](nameAt, bytesAt, head.length, fileSize);
    });
  }

  const vantok = {
    // Resolved once the module is loaded; the other calls need it. Compiled
    // as this script runs, the module is there at once, and its own ready
    // promise says when its runtime has started.
    ready: createVantokModule().ready.then((instance) => {
      module = instance;
      vantok.readLimit = instance._vantok_read_limit();
    }),

    // How many bytes of a container vantok reads at most.
    readLimit: 0,

    // The object that vantok-list --json NAME prints for a file NAME holding
    // bytes, or of size bytes beginning with them.
    list(name, bytes, size) {
      containerCall("_vantok_list", name, bytes, size);
      return JSON.parse(resultText(loaded()));
    },

    // What vantok NAME does with that file: the line it prints (null when
    // none) and the files it writes, {name, bytes}, in order, a failing
    // piece's empty file included.
    cut(name, bytes, size) {
      containerCall("_vantok_cut", name, bytes, size);
      const m = loaded();
      return { line: m._vantok_has_text() ? resultText(m) : null, pieces: outputFiles(m) };
    },

    // The container that vantok-join BASE OUTPUT writes from the 24 pieces,
    // or an Error whose message is what vantok-join prints after
    // "vantok-join: ".
    join(base, pieces) {
      requireName(base, "the base name");
      if (!Array.isArray(pieces) || pieces.length !== 24) {
        throw new TypeError("vantok: join takes an array of the 24 pieces");
      }
      pieces.forEach((piece, k) => requireBytes(piece, `piece ${k}`));
      const total = pieces.reduce((sum, piece) => sum + piece.length, 0);
      const joined = new Uint8Array(total);
      const sizes = new Uint8Array(4 * 24);
      const sizeView = new DataView(sizes.buffer);
      let at = 0;
      pieces.forEach((piece, k) => {
        joined.set(piece, at);
        at += piece.length;
        sizeView.setUint32(4 * k, piece.length, true);
      });
      return withCopies([cString(base), joined, sizes], (m, baseAt, bytesAt, sizesAt) => {
        if (m._vantok_join(baseAt, bytesAt, sizesAt) === 0) {
          return new Error(resultText(m));
        }
        return outputFiles(m)[0].bytes;
      });
    },

    // The base name of the piece files that vantok writes for name.
    baseName(name) {
      requireName(name, "the name");
      return withCopies([cString(name)], (m, nameAt) => {
        m._vantok_base(nameAt);
        return resultText(m);
      });
    },
  };

  window.vantok = vantok;
})();
