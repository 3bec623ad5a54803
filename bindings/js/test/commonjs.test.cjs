// The package as a CommonJS peer uses it: require("vostrel") from a project that npm init made,
// the module compiled synchronously; then every shared check over the CommonJS entry.
const { test } = require("node:test");
const assert = require("node:assert/strict");
const { readFileSync } = require("node:fs");

const table = readFileSync(process.env.VOSTREL_TABLE, "utf8").split("\n");
const hostile = JSON.parse(readFileSync(process.env.VOSTREL_HOSTILE, "utf8"));

test("require(\"vostrel\") gives the API of the ES module, and passes every shared check", async (t) => {
  // The ES module first: the memory caught is then the CommonJS entry's own module's.
  const esm = await import("vostrel");
  const { catchModuleMemory, moduleMemory } = await import("./memory.js");
  catchModuleMemory();
  const vostrel = require("vostrel");
  assert.deepEqual(Object.keys(vostrel).sort(), Object.keys(esm).sort());
  assert.equal(vostrel.changeString("alice", "secret"), esm.changeString("alice", "secret"));
  const { checks } = await import("./checks.js");
  for (const { name, run } of checks) {
    await t.test(name, () => run(vostrel, { table, hostile, moduleMemory }));
  }
});
