// The page in Debian's Chromium, headless, driven by Playwright as a person would use it: every
// control found by its label, every answer checked against the native tool (dist/linux/bin/
// vostrel), no request after the page is ready, the Content-Security-Policy at work, nothing of
// a secret left in the module's memory or in the browser's storage, the keyboard, a phone's
// width, and axe-core in the light and the dark theme.
//
// VOSTREL_DIST is the dist/ folder (default: the repository's); VOSTREL_CHROMIUM a browser to use
// instead of the chromium on PATH; VOSTREL_WEB_SCREENSHOTS a folder to write the page's pictures
// into (web-light.png, web-dark.png).
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { delimiter, join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { chromium } from "playwright-core";
import { serve } from "./serve.js";

const here = new URL(".", import.meta.url).pathname;
const dist = resolve(process.env.VOSTREL_DIST ?? join(here, "../../dist"));
const tool = join(dist, "linux/bin/vostrel");
const axeSource = readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");
// The package as the page has it, for the texts of its refusals.
const pkg = await import(pathToFileURL(join(dist, "web/vostrel/vostrel.js")).href);

function findChromium() {
  if (process.env.VOSTREL_CHROMIUM) return process.env.VOSTREL_CHROMIUM;
  for (const dir of (process.env.PATH ?? "").split(delimiter)) {
    const candidate = join(dir, "chromium");
    if (dir !== "" && existsSync(candidate)) return candidate;
  }
  throw new Error("no chromium on PATH: install Debian's chromium (scripts/deps.sh)");
}

let browser;
let site;
before(async () => {
  assert.ok(existsSync(tool), `the native tool ${tool} is missing: run ./build.sh`);
  site = await serve(join(dist, "web"));
  browser = await chromium.launch({
    executablePath: findChromium(),
    args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
      "--disable-component-update", "--disable-sync"],
  });
});
after(async () => {
  await browser?.close();
  await site?.close();
});

// A fresh page, loaded and ready; requests lists every request it made, with its time.
async function open(options = {}) {
  const context = await browser.newContext({ viewport: { width: 1100, height: 900 }, ...options });
  const page = await context.newPage();
  const requests = [];
  const errors = [];
  page.on("request", (r) => requests.push(r.url()));
  page.on("pageerror", (e) => errors.push(e.message));
  page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
  await page.goto(site.url);
  await page.getByRole("status").filter({ hasText: "Ready" }).waitFor();
  return { page, context, requests, errors };
}

const field = (page, label) => page.getByLabel(label, { exact: true });
// The reverse's inputs, whose names (flags, dst_hours...) the decoded rows share.
const made = (page, label) =>
  page.getByRole("region", { name: "Bytes from a moment or fields" }).getByLabel(label, { exact: true });
const text = async (page, label) => (await field(page, label).innerText()).trim();
const decodedRow = async (page, label) =>
  (await field(page, "Decoded").getByLabel(label, { exact: true }).innerText()).trim();

// The native tool: its standard output, and its exit status.
function vostrel(args, password) {
  const run = spawnSync(tool, args, {
    input: password === undefined ? "" : `${password}\n`, encoding: "utf8",
  });
  // A tool that refuses its arguments exits before it reads the password: the pipe it closed
  // unread is no fault of the run's.
  if (run.error && !(run.error.code === "EPIPE" && run.status !== null)) throw run.error;
  return { out: run.stdout.trim(), status: run.status, err: run.stderr.trim() };
}

function toolJson(args) {
  const { out, status, err } = vostrel(["time", "--json", ...args]);
  assert.equal(status, 0, err);
  return JSON.parse(out);
}

const hex32 = (w) => `0x${(w >>> 0).toString(16).toUpperCase().padStart(8, "0")}`;

// The bytes of 32-bit words or a 64-bit word in an order, by Node's Buffer, as the page writes
// them: lower-case pairs of digits with a space between.
function bytesOf(words, little) {
  const parts = words.map((w) => {
    const b = Buffer.alloc(typeof w === "bigint" ? 8 : 4);
    if (typeof w === "bigint") little ? b.writeBigUInt64LE(w) : b.writeBigUInt64BE(w);
    else little ? b.writeUInt32LE(w >>> 0) : b.writeUInt32BE(w >>> 0);
    return b;
  });
  return Buffer.concat(parts).toString("hex").match(/../g).join(" ");
}

// As capture tools copy them: pairs with spaces, or one run of upper-case digits.
const pasted = (words, little) => (little ? bytesOf(words, true)
  : bytesOf(words, false).replaceAll(" ", "").toUpperCase());

// ---- the labels -----------------------------------------------------------------------------

test("every control and result has its visible label, the password input is not stored", async () => {
  const { page, context } = await open();
  for (const label of ["Name", "Password", "Encoding", "Challenge", "Key", "Read the key as the DLL does",
    "Version", "Login answer", "Change string", "Answer", "Verdict", "Bytes", "Read as",
    "Byte order", "Decoded", "Write as", "Moment", "Words", "Bytes, little-endian",
    "Bytes, big-endian"]) {
    await field(page, label).waitFor({ state: "visible", timeout: 2000 })
      .catch(() => assert.fail(`no visible control or result labelled "${label}"`));
  }
  for (const label of ["flags", "dst_hours", "zone_hours", "millis"]) {
    assert.equal(await made(page, label).isVisible(), true, label);
  }
  const password = field(page, "Password");
  assert.equal(await password.getAttribute("type"), "password");
  assert.match(await password.getAttribute("autocomplete"), /^(off|new-password)$/);
  assert.equal(await field(page, "Key").getAttribute("autocomplete"), "off");
  assert.deepEqual(await field(page, "Read as").locator("option").allInnerTexts(),
    ["time_u", "bigtime", "info word", "time_t", "GetSwappedGotoTime's pair (info, seconds)"]);
  // The encodings are the package's, the core's list, UTF-8 first and chosen.
  assert.deepEqual(await field(page, "Encoding").locator("option").allInnerTexts(), pkg.ENCODINGS.map((e) => e.label));
  assert.equal(await field(page, "Encoding").inputValue(), "utf-8");
  assert.deepEqual(await field(page, "Byte order").locator("option").allInnerTexts(),
    ["little-endian", "big-endian"]);
  assert.equal(await field(page, "Version").inputValue(), `0x${pkg.DEFAULT_VERSION.toString(16)}`);
  await context.close();
});

// ---- the strings ----------------------------------------------------------------------------

const STRINGS = [
  { name: "alice", password: "secret", challenge: "0x1234ABCD", version: "" },
  { name: "alice", password: "secret", challenge: "305441741", key: "0123456789AB" },
  { name: "Bob", password: "Pa55word", challenge: "0xffffffff", key: "0123456789ab", lenient: true },
  { name: "bob", password: "Pa55word", challenge: "7", key: "0123456789ab" },
  { name: "", password: "Secret", challenge: "-1", version: "0x104000" },
  { name: "zoë", password: "pässwörd", challenge: "0", version: "-5" },
  { name: "CAROL", password: "x", challenge: "2147483648", key: "FFFFFFFFFFFF", version: "1065000" },
  { name: "\u00e5lice", password: "\u20ac-pw", challenge: "7", encoding: "cp1252" },
  { name: "\u0416\u0430\u043d\u043d\u0430", password: "pw", challenge: "7", encoding: "cp20866" },
  { name: "zo\u00eb", password: "p\u00e4ss", challenge: "9", key: "0123456789AB", encoding: "cp28591" },
];

async function fillStrings(page, c) {
  await field(page, "Name").fill(c.name);
  await field(page, "Password").fill(c.password);
  await field(page, "Challenge").fill(c.challenge);
  await field(page, "Key").fill(c.key ?? "");
  await field(page, "Read the key as the DLL does").setChecked(c.lenient === true);
  await field(page, "Version").fill(c.version ?? `0x${pkg.DEFAULT_VERSION.toString(16)}`);
  await field(page, "Encoding").selectOption(c.encoding ?? "utf-8");
}

function toolArgs(c) {
  const args = ["--password-stdin"];
  if (c.name !== "") args.push("--name", c.name);
  if (c.key) args.push("--key", c.key);
  if (c.lenient) args.push("--lenient-key");
  if (c.version) args.push("--version", c.version);
  if (c.encoding) args.push("--encoding", c.encoding);
  return args;
}

test("the login answer and the change string are the native tool's, keyed and unkeyed", async () => {
  const { page, context } = await open();
  for (const c of STRINGS) {
    await fillStrings(page, c);
    const login = vostrel(["login", "--challenge", c.challenge, ...toolArgs(c)], c.password);
    const change = vostrel(["change", ...toolArgs(c)], c.password);
    assert.equal(login.status, 0, login.err);
    assert.equal(change.status, 0, change.err);
    assert.equal(await text(page, "Login answer"), login.out, JSON.stringify(c));
    assert.equal(await text(page, "Change string"), change.out, JSON.stringify(c));
  }
  // The DLL's reading of a key text.
  await fillStrings(page, STRINGS[2]);
  assert.equal(await text(page, "Key as read"), "0123456789CB");
  await context.close();
});

test("the verdict on a client's answer is the native tool's", async () => {
  const { page, context } = await open();
  for (const c of [STRINGS[0], STRINGS[2], STRINGS[4]]) {
    await fillStrings(page, c);
    const right = vostrel(["login", "--challenge", c.challenge, ...toolArgs(c)], c.password).out;
    const wrong = right.replace(/^./, (d) => (d === "0" ? "1" : "0"));
    // A malformed answer is a mismatch to the tool too (status 1), which says why on its standard
    // error ("vostrel: answer: ..."); the page says the same after "malformed: ".
    const cases = [
      [right, 0, "match"],
      [wrong, 1, "mismatch"],
      [right.toUpperCase(), 1, "malformed"],
      [right.replace(/[a-f]/, (d) => d.toUpperCase()), 1, "malformed"],
      [right.slice(1), 1, "malformed"],
      [`${right}0`, 1, "malformed"],
      [`${right.slice(0, 31)}g`, 1, "malformed"],
      [`${right.slice(0, 31)}\u00e9`, 1, "malformed"],
    ];
    for (const [answer, status, verdict] of cases) {
      await field(page, "Answer").fill(answer);
      const native = vostrel(["verify", "--challenge", c.challenge, "--answer", answer, ...toolArgs(c)],
        c.password);
      assert.equal(native.status, status, `${answer}: ${native.out} ${native.err}`);
      assert.equal(native.out, status === 0 ? "match" : "mismatch", answer);
      const shown = await text(page, "Verdict");
      if (verdict === "malformed") {
        assert.ok(native.err.startsWith("vostrel: answer: "), `${answer}: the tool says ${native.err}`);
        assert.equal(shown, `malformed: ${native.err.slice("vostrel: answer: ".length)}`, answer);
      } else {
        assert.equal(native.err, "", answer);
        assert.match(shown, new RegExp(`^${verdict}:`), answer);
      }
    }
  }
  await context.close();
});

test("a refusal is the package's, and the native tool refuses the same inputs", async () => {
  const { page, context } = await open();
  const reason = (f) => {
    try {
      f();
    } catch (e) {
      return e.message.replace(/^loginAnswer: /, "");
    }
    assert.fail("the package did not refuse");
  };
  const cases = [
    [{ key: "0123456789A" }, () => pkg.Key.parse("0123456789A")],
    [{ key: "0123456789AG" }, () => pkg.Key.parse("0123456789AG")],
    [{ key: "01234", lenient: true }, () => pkg.Key.lenient("01234")],
    [{ challenge: "4294967296" }, () => pkg.loginAnswer("a", "b", 4294967296)],
    [{ version: "0x80000000" }, () => pkg.loginAnswer("a", "b", 1, { version: 0x80000000 })],
  ];
  for (const [change, refusal] of cases) {
    const c = { ...STRINGS[0], ...change };
    await fillStrings(page, c);
    assert.equal(await text(page, "Login answer"), reason(refusal), JSON.stringify(c));
    assert.equal(await field(page, "Key").getAttribute("aria-invalid"), String("key" in change));
    assert.equal(vostrel(["login", "--challenge", c.challenge, ...toolArgs(c)], c.password).status, 2);
  }
  await fillStrings(page, { ...STRINGS[0], challenge: "12ab" });
  assert.match(await text(page, "Login answer"), /"12ab" is not a number/);
  await context.close();
});

test("numbers are read as the tool reads them: no plus, no space, exact at any size", async () => {
  const { page, context } = await open();
  for (const [change, shown] of [
    [{ challenge: "+5" }, 'challenge "+5" is not a number: decimal, or hexadecimal after 0x, with no sign but a minus'],
    [{ challenge: "5\u00a0" }, 'challenge "5\u00a0" is not a number'],
    [{ challenge: "5\u202e" }, 'challenge "5\\u{202E}" is not a number'],
    [{ challenge: " 5" }, 'challenge " 5" is not a number'],
    [{ challenge: "0x" }, 'challenge "0x" is not a number'],
    [{ version: "+5" }, 'version "+5" is not a number'],
    [{ version: "5\u00a0" }, 'version "5\u00a0" is not a number'],
    [{ challenge: "18446744073709551617" },
      "challenge 18446744073709551617 is out of range: expected -2147483648 to 4294967295"],
    [{ challenge: "-0x80000001" }, "challenge -2147483649 is out of range: expected -2147483648 to 4294967295"],
  ]) {
    const c = { ...STRINGS[0], ...change };
    await fillStrings(page, c);
    assert.ok((await text(page, "Login answer")).startsWith(shown), `${JSON.stringify(c)}: ${await text(page, "Login answer")}`);
    assert.equal(await field(page, "Login answer").getAttribute("class"), "mono problem");
    assert.equal(vostrel(["login", "--challenge", c.challenge, ...toolArgs(c)], c.password).status, 2, JSON.stringify(c));
  }
  // What the tool reads, the page reads: a minus, hexadecimal in either case.
  for (const challenge of ["-1", "0XFFFFFFFF", "-0x1", "000123"]) {
    const c = { ...STRINGS[0], challenge };
    await fillStrings(page, c);
    assert.equal(await text(page, "Login answer"), vostrel(["login", "--challenge", challenge, ...toolArgs(c)], c.password).out, challenge);
  }
  await context.close();
});

test("the encoding is the tool's: the same bytes, the same refusals", async () => {
  const { page, context } = await open();
  const c = { name: "\u00e5lice", password: "\u0113", challenge: "7", encoding: "cp1252" };
  await fillStrings(page, c);
  const refusal = "password: character 1 cannot be written in cp1252";
  assert.equal(await text(page, "Change string"), refusal);
  const tool = vostrel(["change", ...toolArgs(c)], c.password);
  assert.equal(tool.status, 2);
  assert.ok(tool.err.endsWith(refusal), tool.err);
  // The name the other surfaces refuse is not offered.
  assert.equal(await field(page, "Encoding").locator("option[value='latin-1']").count(), 0);
  assert.equal(vostrel(["change", ...toolArgs({ ...c, encoding: "latin-1" })], "pw").status, 2);
  await context.close();
});

test("before anything is typed nothing is shown in red, and no string of the empty text", async () => {
  const { page, context } = await open();
  assert.equal(await page.locator(".problem:visible").count(), 0,
    await page.locator(".problem:visible").allInnerTexts().then((t) => t.join(" / ")));
  assert.equal(await text(page, "Change string"), "enter a name and a password");
  assert.equal(await text(page, "Login answer"), "enter a name and a password");
  await field(page, "Password").fill("secret");
  assert.equal(await text(page, "Change string"), vostrel(["change", "--name", "", "--password-stdin"], "secret").out);
  assert.equal(await text(page, "Login answer"), "enter the challenge");
  assert.equal(await page.locator(".problem:visible").count(), 0);
  await context.close();
});

test("a pasted answer with a space around it is refused with the reason, and the verdict without it", async () => {
  const { page, context } = await open();
  const c = STRINGS[0];
  await fillStrings(page, c);
  const right = vostrel(["login", "--challenge", c.challenge, ...toolArgs(c)], c.password).out;
  for (const [answer, without] of [[`${right} `, "match"], [` ${right}\n`, "match"], [` ${right.slice(1)}`, "mismatch"]]) {
    await field(page, "Answer").fill(answer);
    assert.equal(await text(page, "Verdict"), "malformed: a space before or after the answer, which no " +
      `client's answer holds; without it, ${without}`, JSON.stringify(answer));
    // The tool, given the same text, gives no match either.
    assert.equal(vostrel(["verify", "--challenge", c.challenge, "--answer", answer, ...toolArgs(c)], c.password).status, 1);
  }
  await context.close();
});

// ---- records --------------------------------------------------------------------------------

const GOTO = vostrel(["time", "--json", "goto", "2000-02-29T12:30:15"]);
const RECORDS = [
  { kind: "time_u", words: [0x7B1580, 951782400] },
  { kind: "time_u", words: [0x3E7FC80, 3600] },
  { kind: "time_u", words: [0x7F00, 0] },
  { kind: "time_u", words: [0x3E80000, 951782400] },
  { kind: "time_u", words: [0x80, 0xFFFFFFFF] },
  { kind: "time_u", words: [0xFC00, 2147483647] },
  { kind: "bigtime", words: [62376011374466432n] },
  { kind: "bigtime", words: [((2n ** 32n + 5n) * 1000n + 7n) * 65536n + 0x180n] },
  { kind: "time_t", words: [951827415] },
  { kind: "time_t", words: [0x80000000] },
  { kind: "info", words: [0xFC00] },
  { kind: "info", words: [0x7B1580] },
  { kind: "goto", words: [JSON.parse(GOTO.out).info, JSON.parse(GOTO.out).seconds] },
  { kind: "goto", words: [0x81, 951827415] },
];

function toolDecode({ kind, words }) {
  if (kind === "bigtime") return toolJson(["--as", "bigtime", String(words[0])]);
  if (kind === "time_t") return toolJson(["--as", "time_t", String(words[0])]);
  if (kind === "info") return toolJson(["--as", "time_u", String(words[0]), "0"]);
  return toolJson(["--as", "time_u", String(words[0]), String(words[1])]);
}

const KIND_LABELS = { time_u: "time_u", bigtime: "bigtime", info: "info word", time_t: "time_t",
  goto: "GetSwappedGotoTime's pair (info, seconds)" };

test("records in both byte orders decode as the native tool decodes them", async () => {
  const { page, context } = await open();
  for (const r of RECORDS) {
    const native = toolDecode(r);
    for (const little of [true, false]) {
      const what = `${r.kind} ${r.words.map(String)} ${little ? "LE" : "BE"}`;
      await field(page, "Read as").selectOption({ label: KIND_LABELS[r.kind] });
      await field(page, "Byte order").selectOption({ label: little ? "little-endian" : "big-endian" });
      await field(page, "Bytes").fill(pasted(r.words, little));
      const notes = await field(page, "Decoded").getByLabel("Notes", { exact: true }).locator("li").allInnerTexts();
      if (r.kind !== "info") {
        assert.equal(await decodedRow(page, "time_t"), String(native.time_t), what);
        assert.equal(await decodedRow(page, "UTC"), native.utc, what);
        assert.equal(await decodedRow(page, "time_u"),
          `info ${hex32(native.time_u.info)}, seconds ${native.time_u.seconds}`, what);
      }
      if (r.kind !== "time_t") {
        const flags = await decodedRow(page, "flags");
        assert.equal(parseInt(flags, 16), native.flags, what);
        assert.equal(flags.includes("goto flag is set"), native.goto, what);
        assert.equal(await decodedRow(page, "dst_hours"), String(native.dst_hours), what);
        assert.equal(Number(await decodedRow(page, "zone_hours")), native.zone_hours, what);
        assert.equal(await decodedRow(page, "millis"), String(native.millis), what);
      }
      if (r.kind !== "info" && r.kind !== "time_t") {
        // The tool gives the local time in UTC when the offset has no ISO 8601 text.
        const writable = !native.notes.some((n) => n.includes("offset"));
        const millisOk = !native.notes.some((n) => n.startsWith("millis"));
        assert.equal(await decodedRow(page, "Local"),
          writable && millisOk ? native.local : "no ISO 8601 text (see the notes)", what);
      }
      if (r.kind === "bigtime") {
        assert.equal(await decodedRow(page, "bigtime"),
          `0x${r.words[0].toString(16).toUpperCase().padStart(16, "0")} (${r.words[0]})`, what);
      }
      // The tool notes what the page notes: a wrapped count, a signed word, millis or an offset
      // out of range.
      if (r.kind !== "info" && r.kind !== "goto") {
        assert.equal(notes[0] === "none", native.notes.length === 0, `${what}: ${notes} / ${native.notes}`);
      }
      if (r.kind === "goto") {
        assert.equal(await decodedRow(page, "Goto time"), r.words[0] === 0x80 ? "yes"
          : `no: GetSwappedGotoTime writes the info word ${hex32(JSON.parse(GOTO.out).info)}`, what);
      }
      // The picture: the bits as Node reads the word, the most significant first.
      const picture = page.getByRole("img", { name: r.kind === "bigtime" ? /^The bigtime .*info word/ : /^The info word / });
      if (r.kind === "time_t") {
        assert.equal(await page.getByRole("img").count(), 0, what);
        continue;
      }
      await picture.waitFor();
      const value = r.kind === "bigtime" ? r.words[0] : BigInt(native.time_u.info >>> 0);
      const width = r.kind === "bigtime" ? 64 : 32;
      assert.equal((await picture.locator("text.bit").allTextContents()).join(""),
        value.toString(2).padStart(width, "0"), what);
    }
  }
  await context.close();
});

test("the picture names and colours each field of the info word and the bigtime", async () => {
  const { page, context } = await open();
  await field(page, "Bytes").fill("80 15 7b 00 00 0c bb 38");
  const picture = page.getByRole("img", { name: /^The info word 0x007B1580/ });
  const name = await picture.getAttribute("aria-labelledby").then((id) => page.locator(`#${id}`).textContent());
  for (const part of ["flags (bits 0 to 7) 0x80", "dst_hours (bits 8 to 9) 1",
    "zone_hours (bits 10 to 15) +5", "millis (bits 16 to 31) 123"]) {
    assert.ok(name.includes(part), `${part} in ${name}`);
  }
  // Each field's cells have a colour of their own: the cells of the bits that are 0 (each field
  // of 0x007B1580 has some), bit 0 first.
  const cells = await picture.locator("rect.cell").evaluateAll((all) =>
    all.map((c) => ({ fill: getComputedStyle(c).fill, on: c.classList.contains("on") })).reverse());
  const colours = [[0, 8], [8, 10], [10, 16], [16, 32]].map(([low, high]) =>
    new Set(cells.slice(low, high).filter((c) => !c.on).map((c) => c.fill)));
  assert.ok(colours.every((set) => set.size === 1), colours.map((set) => [...set]).join(" / "));
  assert.equal(new Set(colours.map((set) => [...set][0])).size, 4);
  await field(page, "Read as").selectOption({ label: "bigtime" });
  await field(page, "Bytes").fill(bytesOf([62376011374466432n], true));
  const big = await page.getByRole("img", { name: /^The bigtime 0x00DD9AA6E07B1580,/ })
    .getAttribute("aria-labelledby").then((id) => page.locator(`#${id}`).textContent());
  assert.match(big, /info word's flags \(bits 0 to 7\) 0x80, dst_hours \(bits 8 to 9\) 1, zone_hours \(bits 10 to 15\) \+5; milliseconds since 1970 \(bits 16 to 63\) 951782400123/);
  await context.close();
});

test("bytes that are no such record are refused with the reason", async () => {
  const { page, context } = await open();
  const problem = page.locator("#decoded-problem");
  for (const [kind, bytes, reason] of [
    ["time_u", "80 15 7b", "a time_u: 3 bytes, expected exactly 8"],
    ["info word", "80 15 7b 00 01", "an info word: 5 bytes, expected exactly 4"],
    ["time_t", "80 15 7b", "a time_t: 3 bytes, expected exactly 4"],
    ["bigtime", "80157b00000dbb3", "15 hexadecimal digits: a byte is two, so one is missing"],
    ["bigtime", "80 15 7b 00 00 0d bb 3", "group 8, \"3\", is no whole bytes: a byte is two hexadecimal digits"],
    ["time_u", "8 0 1 5 7 b 0 0 0 c b b 3 8 0 0", "group 1, \"8\", is no whole bytes: a byte is two hexadecimal digits"],
    ["time_u", "0x 80 15 7b 00 00 0d bb 38", "group 1, \"0x\", has no hexadecimal digits after its 0x"],
    ["time_t", "80 15 zz 00", "character 7, \"z\", is not a hexadecimal digit"],
    ["time_t", "80 15 \u{1F600} 00", "character 7, \"\u{1F600}\", is not a hexadecimal digit"],
  ]) {
    await field(page, "Read as").selectOption({ label: kind });
    await field(page, "Bytes").fill(bytes);
    assert.equal((await problem.innerText()).trim(), reason);
    assert.equal(await field(page, "Bytes").getAttribute("aria-invalid"), "true");
  }
  await context.close();
});

test("a moment or fields come out as the native tool's words, in both byte orders", async () => {
  const { page, context } = await open();
  const check = async (words, kind) => {
    assert.equal(await text(page, "Bytes, little-endian"), bytesOf(words, true));
    assert.equal(await text(page, "Bytes, big-endian"), bytesOf(words, false));
    // And back: the page decodes its own bytes to the same words.
    await page.getByRole("button", { name: "Decode these bytes" }).click();
    assert.equal(await field(page, "Read as").inputValue(), kind);
  };
  const goto = JSON.parse(GOTO.out);
  await field(page, "Write as").selectOption({ label: KIND_LABELS.goto });
  await field(page, "Moment").fill("2000-02-29T12:30:15Z");
  assert.equal(await text(page, "Words"), `info ${hex32(goto.info)}, seconds ${goto.seconds}`);
  await check([goto.info, goto.seconds], "goto");
  assert.equal(await decodedRow(page, "Goto time"), "yes");

  await field(page, "Write as").selectOption({ label: "time_t" });
  await field(page, "Moment").fill("2038-01-19T03:14:07");
  const last = JSON.parse(vostrel(["time", "--json", "goto", "2038-01-19T03:14:07"]).out).seconds;
  await check([last], "time_t");
  assert.equal(await decodedRow(page, "time_t"), String(last));

  // A time_u from a moment with millis and an offset: the tool's record of the same bigtime.
  await field(page, "Write as").selectOption({ label: "time_u" });
  await field(page, "Moment").fill("2000-02-29T06:00:00.123+06:00");
  await made(page, "flags").fill("0x80");
  await made(page, "dst_hours").fill("1");
  await made(page, "zone_hours").fill("5");
  const native = toolJson(["--as", "bigtime", String(951782400123n * 65536n + 0x1580n)]).time_u;
  await check([native.info, native.seconds], "time_u");
  assert.equal(await decodedRow(page, "Local"), "2000-02-29T06:00:00.123+06:00");

  // An info word from its fields: the tool reads the same fields back from it.
  await field(page, "Write as").selectOption({ label: "info word" });
  await made(page, "flags").fill("3");
  await made(page, "dst_hours").fill("2");
  await made(page, "zone_hours").fill("-7");
  await made(page, "millis").fill("999");
  const info = parseInt((await text(page, "Words")).slice(5), 16);
  const back = toolJson(["--as", "time_u", String(info), "0"]);
  assert.deepEqual([back.flags, back.dst_hours, back.zone_hours, back.millis], [3, 2, -7, 999]);
  await check([info], "info");

  // Refusals are the package's.
  await made(page, "zone_hours").fill("40");
  assert.equal(await text(page, "Words"), "zone_hours 40 out of range [-32:31]");
  await field(page, "Write as").selectOption({ label: "time_u" });
  await field(page, "Moment").fill("2000-02-30T00:00:00Z");
  assert.match(await text(page, "Words"), /there is no day 30 in February 2000/);
  await context.close();
});

test("what a record cannot hold of a moment is refused, saying so, never dropped", async () => {
  const { page, context } = await open();
  const refused = async (what) => {
    assert.equal(await field(page, "Words").getAttribute("class"), "mono problem", what);
    assert.equal(await text(page, "Bytes, little-endian"), "—", what);
  };
  // A goto time with a fraction: the package's refusal in the core's words, as the tool refuses it.
  await field(page, "Write as").selectOption({ label: KIND_LABELS.goto });
  await field(page, "Moment").fill("2000-02-29T12:30:15.5Z");
  const sentence = (() => {
    try { pkg.TimeU.gotoTime(new Date("2000-02-29T12:30:15.5Z")); } catch (e) { return e.message.replace(/^TimeU.gotoTime: /, ""); }
    return assert.fail("the package took a fraction");
  })();
  assert.equal(await text(page, "Words"), sentence);
  await refused("goto");
  const native = vostrel(["time", "goto", "2000-02-29T12:30:15.5Z"]);
  assert.equal(native.status, 2);
  assert.ok(native.err.endsWith(sentence.replace(/^\S+ /, "")), native.err);
  await field(page, "Write as").selectOption({ label: "time_t" });
  assert.match(await text(page, "Words"), /has a fraction of a second, which a time_t cannot hold/);
  await refused("time_t");
  // A time_u whose offset is not the moment's.
  await field(page, "Write as").selectOption({ label: "time_u" });
  await field(page, "Moment").fill("2000-02-29T17:30:15+05:00");
  assert.match(await text(page, "Words"), /offset \+05:00, but the record's zone_hours \+ dst_hours is 0 hours/);
  await refused("time_u");
  await made(page, "zone_hours").fill("4");
  await made(page, "dst_hours").fill("1");
  const native5 = toolJson(["--as", "time_t", "951827415"]);
  assert.match(await text(page, "Words"), new RegExp(`seconds ${native5.time_t}$`));
  await page.getByRole("button", { name: "Decode these bytes" }).click();
  assert.equal(await decodedRow(page, "Local"), "2000-02-29T17:30:15.000+05:00");
  await context.close();
});

test("the choices' option texts are whole at 1280 pixels, and say the pair's word order", async () => {
  const { page, context } = await open({ viewport: { width: 1280, height: 900 } });
  for (const label of ["Read as", "Write as"]) {
    await field(page, label).selectOption({ label: KIND_LABELS.goto });
    const room = await field(page, label).evaluate((select) => {
      const style = getComputedStyle(select);
      const context2d = document.createElement("canvas").getContext("2d");
      context2d.font = style.font;
      const textWidth = context2d.measureText(select.selectedOptions[0].text).width;
      // The arrow takes about 1.5em of the inner width.
      const inner = select.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight) -
        1.5 * parseFloat(style.fontSize);
      return inner - textWidth;
    });
    assert.ok(room >= 0, `${label}: the option text is ${-room} pixels too wide`);
  }
  assert.match(await page.locator("#read-as-help").innerText(), /the info word first, then the seconds/);
  assert.match(await page.locator("#write-as-help").innerText(), /the info word first, then the seconds/);
  await context.close();
});

test("the page works from another static server: Python's http.server", async () => {
  const python = spawn("python3", ["-u", "-m", "http.server", "--bind", "127.0.0.1",
    "--directory", join(dist, "web"), "0"], { stdio: ["ignore", "pipe", "pipe"] });
  try {
    const port = await new Promise((found, failed) => {
      let out = "";
      python.stdout.on("data", (chunk) => {
        out += chunk;
        const m = out.match(/port (\d+)/);
        if (m) found(m[1]);
      });
      python.on("exit", (code) => failed(new Error(`http.server ended (${code}): ${out}`)));
    });
    const context = await browser.newContext();
    const page = await context.newPage();
    await page.goto(`http://127.0.0.1:${port}/`);
    await page.getByRole("status").filter({ hasText: "Ready" }).waitFor();
    await fillStrings(page, STRINGS[0]);
    assert.equal(await text(page, "Change string"), vostrel(["change", ...toolArgs(STRINGS[0])], "secret").out);
    await context.close();
  } finally {
    python.kill();
  }
});

test("a page whose module cannot be loaded says so", async () => {
  const context = await browser.newContext();
  await context.route("**/vostrel.wasm", (route) => route.fulfill({ status: 404, body: "" }));
  const page = await context.newPage();
  await page.goto(site.url);
  await page.getByRole("status").filter({ hasText: "The library could not be loaded" }).waitFor();
  await context.close();
});

// ---- nothing leaves the page ----------------------------------------------------------------

async function useEverything(page) {
  await fillStrings(page, STRINGS[1]);
  await field(page, "Answer").fill("0123");
  await field(page, "Read the key as the DLL does").check();
  for (const r of RECORDS.slice(5, 12)) {
    await field(page, "Read as").selectOption({ label: KIND_LABELS[r.kind] });
    await field(page, "Byte order").selectOption({ label: "big-endian" });
    await field(page, "Bytes").fill(pasted(r.words, false));
  }
  for (const kind of ["time_u", "info word", "time_t", KIND_LABELS.goto]) {
    await field(page, "Write as").selectOption({ label: kind });
    // A fraction where the record holds one; a goto time and a time_t refuse it.
    const moment = kind === "time_u" ? "2000-02-29T12:30:15.5Z" : "2000-02-29T12:30:15Z";
    if (await field(page, "Moment").isEnabled()) await field(page, "Moment").fill(moment);
    for (const f of ["flags", "dst_hours", "zone_hours", "millis"]) {
      if (await made(page, f).isEnabled()) await made(page, f).fill("1");
    }
  }
  await page.getByRole("button", { name: "Decode these bytes" }).click();
}

test("no request leaves the page after it is ready, and none went to another origin", async () => {
  const { page, context, requests, errors } = await open();
  const atReady = requests.length;
  assert.ok(requests.every((u) => u.startsWith(site.url) || u.startsWith("data:")), requests.join("\n"));
  await useEverything(page);
  await page.waitForTimeout(300);
  assert.deepEqual(requests.slice(atReady), [], "requests after the page was ready");
  assert.deepEqual(errors, []);
  await context.close();
});

test("the Content-Security-Policy keeps scripts and connections to the page's own origin", async () => {
  const elsewhere = await serve(here);
  const { page, context } = await open();
  const violations = [];
  await page.exposeFunction("reportViolation", (d) => violations.push(d));
  const outcome = await page.evaluate(async (other) => {
    document.addEventListener("securitypolicyviolation", (e) => reportViolation(e.violatedDirective));
    const tries = {};
    try { await fetch(`${other}serve.js`); tries.fetch = "fetched"; } catch { tries.fetch = "refused"; }
    try { await import(`${other}serve.js`); tries.import = "imported"; } catch { tries.import = "refused"; }
    const inline = document.createElement("script");
    inline.textContent = "window.inlineRan = true;";
    document.head.append(inline);
    await new Promise((r) => setTimeout(r, 100));
    tries.inline = window.inlineRan === true ? "ran" : "refused";
    return tries;
  }, elsewhere.url);
  await elsewhere.close();
  assert.deepEqual(outcome, { fetch: "refused", import: "refused", inline: "refused" });
  assert.deepEqual(elsewhere.requests, [], "the other origin was reached");
  assert.ok(violations.includes("connect-src") && violations.includes("script-src-elem"),
    violations.join());
  await context.close();
});

// Keeps the memory of every WebAssembly instance the page makes, as the package makes its one.
function catchModuleMemory() {
  window.moduleMemories = [];
  const { instantiate, instantiateStreaming } = WebAssembly;
  const keep = (result) => {
    window.moduleMemories.push(result.instance.exports.memory);
    return result;
  };
  WebAssembly.instantiate = (...args) => instantiate(...args).then(keep);
  WebAssembly.instantiateStreaming = (...args) => instantiateStreaming(...args).then(keep);
}

test("no secret stays in the module's memory or the browser's storage", async () => {
  const context = await browser.newContext();
  await context.addInitScript(catchModuleMemory);
  const page = await context.newPage();
  await page.goto(site.url);
  await page.getByRole("status").filter({ hasText: "Ready" }).waitFor();
  const c = { name: "mallory", password: "Sw0rdfish-41c3", challenge: "0x1234ABCD", key: "A1B2C3D4E5F6" };
  await fillStrings(page, c);
  const change = await text(page, "Change string");
  assert.equal(change, vostrel(["change", ...toolArgs(c)], c.password).out);
  const found = await page.evaluate(async (secrets) => {
    if (window.moduleMemories.length !== 1) throw new Error(`${window.moduleMemories.length} modules`);
    const memory = new Uint8Array(window.moduleMemories[0].buffer);
    const contains = (needle) => {
      outer: for (let i = 0; i + needle.length <= memory.length; ++i) {
        for (let j = 0; j < needle.length; ++j) if (memory[i + j] !== needle[j]) continue outer;
        return true;
      }
      return false;
    };
    const bytes = (s) => Array.from(new TextEncoder().encode(s));
    const key = secrets.key.match(/../g).map((h) => parseInt(h, 16));
    return {
      password: contains(bytes(secrets.password)),
      passwordUpper: contains(bytes(secrets.password.toUpperCase())),
      credential: contains(bytes(secrets.name.toUpperCase() + secrets.password.toUpperCase())),
      keyText: contains(bytes(secrets.key)),
      keyBytes: contains(key),
      change: contains(bytes(secrets.change)),
      changeUpper: contains(bytes(secrets.change.toUpperCase())),
      storage: localStorage.length + sessionStorage.length,
      cookies: document.cookie,
      databases: (await indexedDB.databases()).length,
    };
  }, { ...c, change });
  assert.deepEqual(found, { password: false, passwordUpper: false, credential: false, keyText: false,
    keyBytes: false, change: false, changeUpper: false, storage: 0, cookies: "", databases: 0 });
  assert.deepEqual(await context.cookies(), []);
  await context.close();
});

// ---- for everyone ---------------------------------------------------------------------------

test("every control is reached by the keyboard, with a visible focus, and works from it", async () => {
  const { page, context } = await open();
  const order = [];
  for (let i = 0; i < 20; ++i) {
    await page.keyboard.press("Tab");
    const focused = await page.evaluate(() => {
      const e = document.activeElement;
      const style = getComputedStyle(e);
      return { id: e.id, outline: style.outlineStyle, width: parseFloat(style.outlineWidth) };
    });
    if (focused.id === "") break;
    assert.ok(focused.outline !== "none" && focused.width >= 2, `${focused.id}: no visible focus`);
    order.push(focused.id);
  }
  assert.deepEqual(order, ["name", "password", "encoding", "challenge", "key", "lenient", "version", "answer",
    "bytes", "read-as", "byte-order", "write-as", "moment", "field-flags", "field-dstHours",
    "field-zoneHours"]);
  // Typed, not filled: the results follow the keys.
  await field(page, "Name").focus();
  await page.keyboard.type("alice");
  await page.keyboard.press("Tab");
  await page.keyboard.type("secret");
  await page.keyboard.press("Tab");  // the encoding, left at UTF-8
  await page.keyboard.press("Tab");
  await page.keyboard.type("0x1234ABCD");
  assert.equal(await text(page, "Login answer"),
    vostrel(["login", "--challenge", "0x1234ABCD", "--name", "alice", "--password-stdin"], "secret").out);
  await field(page, "Read as").focus();
  await page.keyboard.press("ArrowDown");
  assert.equal(await field(page, "Read as").inputValue(), "bigtime");
  await context.close();
});

async function filledForAudit(options) {
  const opened = await open(options);
  const { page } = opened;
  await fillStrings(page, STRINGS[1]);
  await field(page, "Answer").fill("ABC");
  await field(page, "Bytes").fill("80 15 7b 00 00 0c bb 38");
  await field(page, "Moment").fill("2000-02-29T12:30:15Z");
  return opened;
}

for (const colorScheme of ["light", "dark"]) {
  for (const [device, viewport] of [["a desktop", { width: 1100, height: 900 }], ["a phone", { width: 360, height: 800 }]]) {
    test(`axe-core finds nothing serious or critical: ${colorScheme} theme, ${device}`, async () => {
      const { page, context } = await filledForAudit({ colorScheme, viewport, isMobile: device === "a phone" });
      await page.evaluate(axeSource);
      const results = await page.evaluate(() => window.axe.run(document, { resultTypes: ["violations"] }));
      const serious = results.violations.filter((v) => v.impact === "serious" || v.impact === "critical");
      for (const v of results.violations) {
        console.log(`# axe ${v.impact}: ${v.id}: ${v.help} (${v.nodes.length})`);
      }
      assert.deepEqual(serious.map((v) => `${v.id}: ${v.nodes.map((n) => n.target).join(" ")}`), []);
      // A phone's width: nothing runs off the screen, and the picture takes 8 bits a row.
      if (device === "a phone") {
        const wide = await page.evaluate(() => document.documentElement.scrollWidth);
        assert.ok(wide <= viewport.width, `the page is ${wide} pixels wide`);
        assert.match(await page.locator("#bits").getAttribute("viewBox"), /^0 0 296 /);
      }
      if (process.env.VOSTREL_WEB_SCREENSHOTS && device === "a desktop") {
        const c = STRINGS[1];
        await field(page, "Answer").fill(vostrel(["login", "--challenge", c.challenge, ...toolArgs(c)], c.password).out);
        await page.screenshot({ path: join(process.env.VOSTREL_WEB_SCREENSHOTS, `web-${colorScheme}.png`), fullPage: true });
      }
      await context.close();
    });
  }
}
