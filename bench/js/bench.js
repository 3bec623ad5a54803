// The npm package against what a Node peer would otherwise call, side by side in one process:
// node:crypto (OpenSSL's MD5), spark-md5 (a widely used MD5 in plain JavaScript) and hash-wasm
// (npm's hand-tuned WebAssembly MD5, the anchor for the module itself: one hasher, reused). Each pair
// runs in alternating rounds; the best round of each is kept, and the table gives ours / theirs
// (below 1 is faster). Then a million loginAnswer calls, with the process's memory before and
// after. Run by ./bench.sh after ./build.sh.
import { createHash } from "node:crypto";
import SparkMD5 from "spark-md5";
import { createMD5 } from "hash-wasm";

const { loginAnswer, digest, Digester } = await import(
  process.env.VOSTREL_PACKAGE ?? new URL("../../build/wasm/bindings/js/package/vostrel.js", import.meta.url));
const hasher = await createMD5();

const name = "alice", password = "correct horse", challenge = 0x1234ABCD;

// The answer as a peer builds it from an MD5 function: the first digest of the upper-cased name
// and password, then the digest of the challenge's eight hexadecimal digits and that digest in
// upper case.
function answerWith(md5) {
  const first = md5((name + password).toUpperCase());
  return md5(challenge.toString(16).toUpperCase().padStart(8, "0") + first.toUpperCase());
}
const nodeMd5 = (text) => createHash("md5").update(text).digest("hex");
const sparkMd5 = (text) => SparkMD5.hash(text);
const wasmMd5 = (data) => hasher.init().update(data).digest("hex");

const expected = loginAnswer(name, password, challenge);
for (const [who, md5] of [["node:crypto", nodeMd5], ["spark-md5", sparkMd5], ["hash-wasm", wasmMd5]]) {
  if (answerWith(md5) !== expected) throw new Error(`${who} builds another answer`);
}
const mebibyte = new Uint8Array(1 << 20).map((_, i) => (i * 2654435761) >>> 24);
if (digest(mebibyte) !== createHash("md5").update(mebibyte).digest("hex") ||
    digest(mebibyte) !== SparkMD5.ArrayBuffer.hash(mebibyte.buffer) ||
    digest(mebibyte) !== wasmMd5(mebibyte)) {
  throw new Error("the 1 MiB digests differ");
}
const block = mebibyte.slice(0, 64);
if (new Digester().update(block).digest("hex") !== nodeMd5(block) || digest(block) !== wasmMd5(block)) {
  throw new Error("the 64-byte digests differ");
}

// Nanoseconds a call: the best of rounds of count calls.
function timeRounds(call, count) {
  const start = process.hrtime.bigint();
  for (let i = 0; i < count; ++i) call();
  return Number(process.hrtime.bigint() - start) / count;
}
function compare(label, ours, theirs, count, rounds = 15) {
  let a = Infinity, b = Infinity;
  timeRounds(ours, count); timeRounds(theirs, count);  // warm-up
  for (let r = 0; r < rounds; ++r) {
    a = Math.min(a, timeRounds(ours, count));
    b = Math.min(b, timeRounds(theirs, count));
  }
  return { label, ours: a, theirs: b, ratio: a / b };
}

const rows = [
  compare("loginAnswer / two createHash(\"md5\")", () => loginAnswer(name, password, challenge),
          () => answerWith(nodeMd5), 20000),
  compare("loginAnswer / the same with spark-md5", () => loginAnswer(name, password, challenge),
          () => answerWith(sparkMd5), 20000),
  compare("loginAnswer / the same with hash-wasm", () => loginAnswer(name, password, challenge),
          () => answerWith(wasmMd5), 20000),
  compare("digest, 1 MiB / node:crypto", () => digest(mebibyte),
          () => createHash("md5").update(mebibyte).digest("hex"), 20, 10),
  compare("digest, 1 MiB / spark-md5", () => digest(mebibyte),
          () => SparkMD5.ArrayBuffer.hash(mebibyte.buffer), 20, 10),
  compare("digest, 1 MiB / hash-wasm", () => digest(mebibyte), () => wasmMd5(mebibyte), 20, 10),
  compare("digest, 64 bytes / hash-wasm", () => digest(block), () => wasmMd5(block), 20000),
  compare("Digester, 64 bytes, hex / createHash(\"md5\")",
          () => new Digester().update(block).digest("hex"), () => nodeMd5(block), 20000),
  compare("Digester, 64 bytes, hex / hash-wasm",
          () => new Digester().update(block).digest("hex"), () => wasmMd5(block), 20000),
];
console.log(`Node ${process.versions.node}, V8 ${process.versions.v8}`);
console.log("what                                         ours        theirs      ratio");
for (const r of rows) {
  const unit = (ns) => (ns > 1e5 ? `${(ns / 1e6).toFixed(3)} ms` : `${(ns / 1000).toFixed(3)} us`);
  console.log(`${r.label.padEnd(44)} ${unit(r.ours).padEnd(11)} ${unit(r.theirs).padEnd(11)} ${r.ratio.toFixed(2)}`);
}

// A million calls: the memory the process holds afterwards, against before.
const gc = globalThis.gc ?? (() => {});
gc();
const before = process.memoryUsage();
for (let i = 0; i < 1e6; ++i) loginAnswer(name, password, i);
gc();
const after = process.memoryUsage();
const mib = (n) => (n / 1048576).toFixed(1);
console.log(`a million loginAnswer calls: rss ${mib(before.rss)} -> ${mib(after.rss)} MiB, ` +
            `heap ${mib(before.heapUsed)} -> ${mib(after.heapUsed)} MiB, ` +
            `WebAssembly memory ${mib(after.arrayBuffers)} MiB of array buffers`);
