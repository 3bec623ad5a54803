// The package as a Node peer uses it: imported by name from a folder it was installed into, with
// node:crypto as the oracle of the unkeyed digest, then every shared check.
import { test } from "node:test";
import assert from "node:assert/strict";
import { createHash, randomBytes } from "node:crypto";
import { readdirSync, readFileSync, statSync } from "node:fs";

import { catchModuleMemory, moduleMemory } from "./memory.js";
import { checks, referenceDigest } from "./checks.js";

catchModuleMemory();
const vostrel = await import("vostrel");

const table = readFileSync(process.env.VOSTREL_TABLE, "utf8").split("\n");
const hostile = JSON.parse(readFileSync(process.env.VOSTREL_HOSTILE, "utf8"));

test("the module imports nothing and is under 300 KiB, most of it the code pages' tables", async () => {
  // The module as installed, beside the package's files (the tests run from the install folder).
  const bytes = readFileSync(new URL("../node_modules/vostrel/vostrel.wasm", import.meta.url));
  const module = new WebAssembly.Module(bytes);
  assert.deepEqual(WebAssembly.Module.imports(module), []);
  assert.ok(bytes.length < 300 * 1024, `${bytes.length} bytes`);
});

test("the module exports the C API's functions, each under its name, and its glue alone", async () => {
  // The functions vostrel.h declares, read from the header as a C reader would find them.
  const header = readFileSync(process.env.VOSTREL_HEADER, "utf8");
  const declared = [...header.matchAll(/^VOSTREL_C_API [^(]*?\b(vostrel_\w+)\(/gm)].map((m) => m[1]);
  assert.ok(declared.length > 40, `${declared.length} functions in vostrel.h`);
  const bytes = readFileSync(new URL("../node_modules/vostrel/vostrel.wasm", import.meta.url));
  const module = new WebAssembly.Module(bytes);
  const exported = WebAssembly.Module.exports(module).map((e) => e.name);
  const glue = ["memory", "vostrel_wasm_scratch", "vostrel_wasm_table"];
  assert.deepEqual([...exported].sort(), [...declared, ...glue].sort());
  // The table names each function, with its count of parameters as the export has it.
  const { exports } = new WebAssembly.Instance(module);
  const words = new DataView(exports.memory.buffer);
  const text = (at) => {
    let end = at;
    while (words.getUint8(end) !== 0) ++end;
    return new TextDecoder().decode(new Uint8Array(exports.memory.buffer, at, end - at));
  };
  const functions = new Map();
  for (let at = exports.vostrel_wasm_table(); words.getInt32(at + 12, true) !== 0; at += 16) {
    if (words.getInt32(at + 12, true) === 1) functions.set(text(words.getUint32(at, true)), words.getInt32(at + 8, true));
  }
  assert.deepEqual([...functions.keys()].sort(), [...declared].sort());
  for (const [name, parameters] of functions) assert.equal(exports[name].length, parameters, name);
});

test("the package exports its API only: no internal entry, no executable file", async () => {
  await assert.rejects(import("vostrel/internal"), { code: "ERR_PACKAGE_PATH_NOT_EXPORTED" });
  const folder = new URL("../node_modules/vostrel/", import.meta.url);
  for (const name of readdirSync(folder)) {
    assert.equal(statSync(new URL(name, folder)).mode & 0o111, 0, `${name} is executable`);
  }
});

test("a Uint8Array of another realm is a text and a key's bytes, as one of this realm is", async () => {
  const { runInNewContext } = await import("node:vm");
  const raw = runInNewContext("new Uint8Array([1, 2, 3, 4, 5, 6])");
  assert.equal(raw instanceof Uint8Array, false);
  assert.ok(new vostrel.Key(raw).equals(new vostrel.Key(Uint8Array.from(raw))));
  assert.equal(vostrel.digest(raw), vostrel.digest(Uint8Array.from(raw)));
  assert.throws(() => new vostrel.Key(runInNewContext("new Int8Array(6)")),
                { name: "TypeError", message: /expected a Uint8Array of 6 bytes, not Int8Array/ });
});

test("unkeyed digests are node:crypto's MD5, and so is the reference", () => {
  for (const size of [0, 1, 63, 64, 65, 4096, 65536 * 3 + 17, 1 << 20]) {
    const data = randomBytes(size);
    const expected = createHash("md5").update(data).digest("hex");
    assert.equal(vostrel.digest(data), expected, `${size} bytes`);
    assert.equal(new vostrel.Digester().update(data).digest("hex"), expected);
    assert.deepEqual(Buffer.from(new vostrel.Digester().update(data).digest()),
                     createHash("md5").update(data).digest());
    if (size < 70000) assert.equal(referenceDigest(data), expected);
  }
  const text = "naïve ☃ ".repeat(10000);
  assert.equal(vostrel.digest(text), createHash("md5").update(text, "utf8").digest("hex"));
  assert.equal(vostrel.digest(text.slice(0, 5), { encoding: "latin1" }),
               createHash("md5").update(text.slice(0, 5), "latin1").digest("hex"));
});

test("texts the module cannot hold are refused, and later calls still answer right", () => {
  // 4 GiB less a byte: with the name and the key the call needs more than 32-bit sizes reach,
  // and the password alone more than the module's memory can grow to.
  const huge = new Uint8Array(2 ** 32 - 1);
  for (const version of [0x104001, 0x104000]) {
    assert.throws(() => vostrel.changeString("alice", huge, { version, key: "0123456789AB" }),
                  { name: "RangeError", message: /do not fit in the module's memory/ });
  }
  // Afterwards a long password is digested whole: at 0x104000 the change string is its MD5.
  const password = randomBytes(1 << 20).map((x) => x || 1);
  assert.equal(vostrel.changeString(null, password, { version: 0x104000 }),
               createHash("md5").update(password).digest("hex"));
  const text = "pässwörd".repeat(50000);
  assert.equal(vostrel.changeString(null, text, { version: 0x104000 }),
               createHash("md5").update(text, "utf8").digest("hex"));
});

for (const { name, run } of checks) {
  test(name, () => run(vostrel, { table, hostile, moduleMemory }));
}
