// Runs a WebAssembly program built for WASI under Node's WASI, as a native
// program runs:
//
//   node cross/wasi-run.mjs PROGRAM.wasm [ARGUMENTS...]
//
// The program sees its arguments (PROGRAM.wasm first), the three standard
// streams and one directory: the working directory, preopened as ".", so
// that relative paths name what they name natively and nothing else of the
// file system is reachable.  No environment, as a WASI runtime passes none
// unless told: vemo reads none, and the tests need none.  Its exit status is
// the launcher's.  The launcher prints nothing of its own, but when the
// program cannot run or ends by a trap (abort(), an allocation that
// failed, the stack exhausted): one line on standard error, and status 126
// (could not run it) or 134 (a trap, as SIGABRT ends a native program
// from a shell).
//
//   node cross/wasi-run.mjs --check
//
// says in one line which Node this is and how it will run programs, or
// why it cannot, with status 1; CMake runs it when configuring.
//
// Node 18.17 and later have node:wasi without a flag (18.20 is Debian
// 12's); getImportObject() and the version option came in 19.8, before
// which the imports are wasiImport under wasi_snapshot_preview1, and
// returnOnExit, now the default, must be asked for.

import { readFile } from "node:fs/promises";

const name = "wasi-run";

// Node warns on standard error that WASI is experimental when node:wasi is
// loaded; a launcher that printed it would change what every program says.
// Only that kind of warning is dropped: any other still shows.
const emitWarning = process.emitWarning;
process.emitWarning = (warning, ...rest) => {
  const type = typeof rest[0] === "string" ? rest[0] : rest[0]?.type;
  if (type === "ExperimentalWarning") {
    return;
  }
  emitWarning.call(process, warning, ...rest);
};

function refuse(what, reason, status) {
  process.stderr.write(`${name}: ${what}: ${reason}\n`);
  process.exit(status);
}

let WASI;
try {
  ({ WASI } = await import("node:wasi"));
} catch (error) {
  refuse(`node ${process.version}`,
    `has no node:wasi without a flag (Node 18.17 or later has it): ${error.message}`,
    process.argv[2] === "--check" ? 1 : 126);
}
const importObject = typeof WASI.prototype.getImportObject === "function"
  ? (wasi) => wasi.getImportObject()
  : (wasi) => ({ wasi_snapshot_preview1: wasi.wasiImport });

if (process.argv[2] === "--check") {
  const how = typeof WASI.prototype.getImportObject === "function"
    ? "getImportObject()" : "wasiImport (before Node 19.8)";
  process.stdout.write(`node ${process.version}: node:wasi, preview1 through ${how}\n`);
  process.exit(0);
}

const [program, ...args] = process.argv.slice(2);
if (program === undefined) {
  refuse("usage", "node wasi-run.mjs PROGRAM.wasm [ARGUMENTS...]", 126);
}

let instance;
let wasi;
try {
  const module = await WebAssembly.compile(await readFile(program));
  wasi = new WASI({
    version: "preview1",
    args: [program, ...args],
    env: {},
    preopens: { ".": process.cwd() },
    returnOnExit: true,
  });
  instance = await WebAssembly.instantiate(module, importObject(wasi));
} catch (error) {
  refuse(program, error.message, 126);
}

try {
  process.exitCode = wasi.start(instance);
} catch (error) {
  // A trap (RuntimeError) or the call stack exhausted (RangeError).
  refuse(program, `trapped: ${error.name}: ${error.message}`, 134);
}
