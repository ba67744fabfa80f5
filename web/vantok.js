// The script interface, window.vantok: what vantok, vantok-list --json and
// vantok-join do with one file, or with several files as one run, computed
// by the commands' own code, compiled to WebAssembly (vantok-module.js),
// as on a file system that holds names of up to 255 bytes, as most do. No
// byte leaves the page.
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

  // The part of a file of size bytes (bytes.length unless given) that
  // begins with bytes that the module takes: a large file needs only its
  // first readLimit bytes.
  function fileHead(name, bytes, size) {
    requireName(name, "the name");
    requireBytes(bytes, "the bytes");
    const fileSize = size === undefined ? bytes.length : size;
    if (!Number.isSafeInteger(fileSize) || fileSize < 0 ||
        bytes.length < Math.min(fileSize, vantok.readLimit)) {
      throw new RangeError("vantok: the bytes must begin a file of that size, up to vantok.readLimit");
    }
    return { fileSize, head: bytes.subarray(0, Math.min(bytes.length, vantok.readLimit, fileSize)) };
  }

  function containerCall(entry, name, bytes, size) {
    const { fileSize, head } = fileHead(name, bytes, size);
    withCopies([cString(name), head], (m, nameAt, bytesAt) => {
      m[entry](nameAt, bytesAt, head.length, fileSize);
    });
  }

  // A run over files, [{name, bytes, size}], packed for the module: the
  // names one after another, each ended by a zero byte, the heads one
  // after another, their lengths and the sizes. Throws the module's text
  // when the run fails.
  function runCall(entry, files) {
    if (!Array.isArray(files)) {
      throw new TypeError("vantok: a run takes an array of {name, bytes, size}");
    }
    const heads = files.map(({ name, bytes, size }) => ({ name, ...fileHead(name, bytes, size) }));
    const names = concatenated(heads.map(({ name }) => cString(name)));
    const data = concatenated(heads.map(({ head }) => head));
    const counts = new Uint32Array(heads.map(({ head }) => head.length));
    const sizes = new Float64Array(heads.map(({ fileSize }) => fileSize));
    // The module's memory is little-endian, as every browser's arrays are.
    const asBytes = (array) => new Uint8Array(array.buffer);
    withCopies([names, data, asBytes(counts), asBytes(sizes)], (m, namesAt, dataAt, countsAt, sizesAt) => {
      if (m[entry](files.length, namesAt, dataAt, countsAt, sizesAt) === 0) {
        throw new Error(`vantok: ${resultText(m)}`);
      }
    });
  }

  function concatenated(blocks) {
    const joined = new Uint8Array(blocks.reduce((sum, block) => sum + block.length, 0));
    let at = 0;
    blocks.forEach((block) => {
      joined.set(block, at);
      at += block.length;
    });
    return joined;
  }

  // The cut run's file k: its line, its files, and what it is read from.
  function runFile(m, k) {
    const pieces = [];
    for (let i = 0; i < m._vantok_run_output_count(k); ++i) {
      pieces.push({
        name: zeroEnded(m, m._vantok_run_output_name(k, i)),
        bytes: copyOut(m, m._vantok_run_output_bytes(k, i), m._vantok_run_output_size(k, i)),
      });
    }
    const line = m._vantok_run_has_line(k)
      ? fromUtf8.decode(copyOut(m, m._vantok_run_line(k), m._vantok_run_line_size(k))) : null;
    const output = m._vantok_run_source_output(k);
    return { line, pieces, readFrom: { file: m._vantok_run_source_file(k), piece: output < 0 ? null : output } };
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

    // What vantok-list --json FILE... finds for files, [{name, bytes,
    // size}] as list takes each, in order, as one run: for each file its
    // record with every detail of the listing (the command's keys, then
    // read, entries and table, an object for each entry's piece).
    listRun(files) {
      runCall("_vantok_list_run", files);
      return JSON.parse(resultText(loaded()));
    },

    // What vantok FILE... does with those files, as one run: for each file
    // the line it prints (null when none), the files it writes, {name,
    // bytes}, and readFrom, where its bytes come from: file k of the run,
    // as it was handed over (piece null) or its written file piece.
    cutRun(files) {
      runCall("_vantok_cut_run", files);
      const m = loaded();
      return Array.from({ length: m._vantok_run_count() }, (_, k) => runFile(m, k));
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
      const sizes = new Uint8Array(new Uint32Array(pieces.map((piece) => piece.length)).buffer);
      return withCopies([cString(base), concatenated(pieces), sizes], (m, baseAt, bytesAt, sizesAt) => {
        if (m._vantok_join(baseAt, bytesAt, sizesAt) === 0) {
          return new Error(resultText(m));
        }
        return outputFiles(m)[0].bytes;
      });
    },

    // text as vantok-list's text listing and vantok-join's messages show it,
    // safe on a terminal and in a page: the controls and the bytes that are
    // not UTF-8 as C escapes, a backslash doubled, the format characters
    // (U+200B, U+202E, ...) and the line and paragraph separators as the
    // \xNN of their UTF-8 bytes.
    terminalText(text) {
      requireName(text, "the text");
      const bytes = toUtf8.encode(text);
      return withCopies([bytes], (m, textAt) => {
        m._vantok_terminal_text(textAt, bytes.length);
        return resultText(m);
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
