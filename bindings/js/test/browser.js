// Runs the shared checks in Debian's Chromium, headless: serves this folder (the installed
// package under node_modules/, the checks, the native table) on 127.0.0.1, opens the test page,
// and reads the results the page posts back. Fails on any failed check, on no results within a
// minute, and when Chromium ends first.
import { createServer } from "node:http";
import { spawn } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { extname, join, normalize, sep } from "node:path";

const root = process.cwd();
const table = readFileSync(process.env.VOSTREL_TABLE);
const hostile = readFileSync(process.env.VOSTREL_HOSTILE);
const types = { ".js": "text/javascript", ".wasm": "application/wasm", ".html": "text/html" };

const page = `<!doctype html><meta charset="utf-8"><title>vostrel checks</title>
<script type="module">
const report = (body) => fetch("/results", { method: "POST", body: JSON.stringify(body) });
try {
  const { catchModuleMemory, moduleMemory } = await import("./test/memory.js");
  catchModuleMemory();
  const v = await import("./node_modules/vostrel/vostrel.js");
  const { checks } = await import("./test/checks.js");
  const table = (await (await fetch("/table.txt")).text()).split("\\n");
  const hostile = await (await fetch("/hostile.json")).json();
  const results = [];
  for (const { name, run } of checks) {
    try { run(v, { table, hostile, moduleMemory }); results.push({ name, ok: true }); }
    catch (e) { results.push({ name, ok: false, message: String(e && e.stack || e) }); }
  }
  await report({ agent: navigator.userAgent, results });
} catch (e) {
  await report({ agent: navigator.userAgent, error: String(e && e.stack || e) });
}
</script>`;

let browser;
let finished = false;
const profile = mkdtempSync(join(tmpdir(), "vostrel-chromium-"));
function finish(code, message) {
  if (finished) return;
  finished = true;
  console.log(message);
  server.close();
  const done = () => {
    rmSync(profile, { recursive: true, force: true, maxRetries: 10 });
    process.exit(code);
  };
  if (browser && browser.exitCode === null && browser.signalCode === null) {
    browser.on("exit", done);
    process.kill(-browser.pid, "SIGKILL");
  } else {
    done();
  }
}

const server = createServer((request, response) => {
  const path = decodeURIComponent(new URL(request.url, "http://127.0.0.1").pathname);
  if (request.method === "POST" && path === "/results") {
    let body = "";
    request.on("data", (chunk) => { body += chunk; });
    request.on("end", () => {
      response.end("ok");
      const report = JSON.parse(body);
      if (report.error) return finish(1, `the page failed: ${report.error}`);
      for (const r of report.results) console.log(`${r.ok ? "ok  " : "FAIL"} ${r.name}${r.ok ? "" : `\n${r.message}`}`);
      const failed = report.results.filter((r) => !r.ok).length;
      if (report.results.length === 0) return finish(1, "the page ran no checks");
      return finish(failed ? 1 : 0, `${report.agent}: ${report.results.length - failed} of ${report.results.length} checks passed`);
    });
    return;
  }
  if (path === "/") return response.writeHead(200, { "content-type": types[".html"] }).end(page);
  if (path === "/table.txt") return response.writeHead(200, { "content-type": "text/plain" }).end(table);
  if (path === "/hostile.json") return response.writeHead(200, { "content-type": "application/json" }).end(hostile);
  const file = normalize(join(root, path));
  if (!file.startsWith(root + sep)) return response.writeHead(403).end();
  try {
    const content = readFileSync(file);
    response.writeHead(200, { "content-type": types[extname(file)] ?? "application/octet-stream" }).end(content);
  } catch {
    response.writeHead(404).end();
  }
});

server.listen(0, "127.0.0.1", () => {
  const { port } = server.address();
  browser = spawn("chromium", ["--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run",
    "--no-default-browser-check", `--user-data-dir=${profile}`, `http://127.0.0.1:${port}/`],
  { stdio: ["ignore", "ignore", "pipe"], detached: true });
  let errors = "";
  browser.stderr.on("data", (chunk) => { errors += chunk; });
  browser.on("exit", (code) => finish(1, `Chromium ended (status ${code}) before the page reported:\n${errors}`));
  setTimeout(() => finish(1, `no results from the page within a minute:\n${errors}`), 60000).unref();
});
