// Writes the package's CommonJS entry from its ES module, at build time: the same code, with the
// core loaded by module.cjs and the exports gathered into module.exports.
//   node commonjs.mjs vostrel.js vostrel.cjs
import { readFileSync, writeFileSync } from "node:fs";

const [source, target] = process.argv.slice(2);
const loader = 'import { core } from "./module.js";\n';
let text = readFileSync(source, "utf8");
if (!text.includes(loader)) throw new Error(`${source}: no line ${JSON.stringify(loader)}`);
text = text.replace(loader, 'const { core } = require("./module.cjs");\n');
const names = [];
text = text.replace(/^export (const|function|class) ([A-Za-z_$][\w$]*)/gm, (_, kind, name) => {
  names.push(name);
  return `${kind} ${name}`;
});
if (/^\s*(import|export)\b/m.test(text)) throw new Error(`${source}: an import or export left over`);
writeFileSync(target, `"use strict";\n${text}\nmodule.exports = { ${names.join(", ")} };\n`);
