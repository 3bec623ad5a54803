// The WebAssembly core for the CommonJS entry: read from the file beside this one and compiled
// synchronously, which Node allows for a module of any size. It imports nothing.
"use strict";
const { readFileSync } = require("node:fs");
const { join } = require("node:path");

const bytes = readFileSync(join(__dirname, "vostrel.wasm"));
exports.core = new WebAssembly.Instance(new WebAssembly.Module(bytes)).exports;
