// The page: reads what a person types, hands it to the npm package vostrel (the library's core
// as WebAssembly) and shows what the package gives back, or why it refused. Every answer, every
// refusal and every range is the package's; the page keeps no secret beyond the call that uses
// it, and the package clears the module's memory after each one.
const status = document.getElementById("status");
let v;
let records;
let drawBits;
try {
  v = await import("./vostrel/vostrel.js");
  records = await import("./records.js");
  ({ drawBits } = await import("./picture.js"));
} catch (e) {
  status.textContent = `The library could not be loaded: ${e.message}`;
  status.classList.add("problem");
  throw e;
}

const $ = (id) => document.getElementById(id);
const hexNumber = (n) => `0x${n.toString(16)}`;

// ---- showing results ------------------------------------------------------------------------

function show(output, text) {
  output.textContent = text;
  output.classList.remove("problem");
}

function refuse(output, text) {
  output.textContent = text;
  output.classList.add("problem");
}

// What to type next, before anything is wrong: not a warning.
const prompt = show;

// Why the package refused, in its words (a refusal of the library's is the core's sentence, as
// every surface gives it). Its errors are TypeError or RangeError; anything else is a fault and
// is thrown.
function reason(e) {
  if (e instanceof TypeError || e instanceof RangeError) return e.message;
  throw e;
}

// ---- the strings ----------------------------------------------------------------------------

function readKey() {
  const text = $("key").value;
  if (text === "") return { key: null };
  try {
    return { key: $("lenient").checked ? v.Key.lenient(text) : v.Key.parse(text) };
  } catch (e) {
    return { problem: reason(e) };
  }
}

function updateStrings() {
  const name = $("name").value;
  const password = $("password").value;
  const { key, problem: keyProblem } = readKey();
  let problem = keyProblem;
  let version;
  if (problem === undefined && $("version").value !== "") {
    try {
      version = v.parseInteger($("version").value, "version");
    } catch (e) {
      problem = reason(e);
    }
  }
  $("key").setAttribute("aria-invalid", String(keyProblem !== undefined));
  if (key) show($("key-read"), key.text);
  else if (keyProblem !== undefined) refuse($("key-read"), keyProblem);
  else show($("key-read"), "no key");

  const options = { key, version, encoding: $("encoding").value };
  if (problem !== undefined) {
    for (const id of ["login", "change", "verdict"]) refuse($(id), problem);
    return;
  }
  // Nothing typed yet: no string of the empty text.
  if (name === "" && password === "") {
    for (const id of ["login", "change", "verdict"]) prompt($(id), "enter a name and a password");
    return;
  }
  try {
    show($("change"), v.changeString(name, password, options));
  } catch (e) {
    refuse($("change"), reason(e));
  }

  let challenge;
  if ($("challenge").value === "") {
    prompt($("login"), "enter the challenge");
    prompt($("verdict"), "enter the challenge");
    return;
  }
  try {
    challenge = v.parseInteger($("challenge").value, "challenge");
    show($("login"), v.loginAnswer(name, password, challenge, options));
  } catch (e) {
    const why = reason(e);
    refuse($("login"), why);
    refuse($("verdict"), why);
    return;
  }
  const answer = $("answer").value;
  if (answer === "") {
    prompt($("verdict"), "enter a client's answer");
    return;
  }
  try {
    // A space pasted with the answer is not the client's: said, with the verdict without it.
    const bare = answer.trim();
    if (bare !== answer) {
      const right = bare !== "" && v.verifyLoginAnswer(name, password, challenge, bare, options);
      refuse($("verdict"), "malformed: a space before or after the answer, which no client's " +
        `answer holds; without it, ${right ? "match" : "mismatch"}`);
      return;
    }
    if (v.verifyLoginAnswer(name, password, challenge, answer, options)) {
      show($("verdict"), "match: this is the answer the client should send");
      return;
    }
    // A malformed answer is no match; the package says why, as the tool does.
    const problem = v.answerTextProblem(answer);
    if (problem === null) show($("verdict"), "mismatch: this is not the answer the client should send");
    else refuse($("verdict"), `malformed: ${problem.replace(/^answer: /, "")}`);
  } catch (e) {
    refuse($("verdict"), reason(e));
  }
}

// ---- the picture of the bits ----------------------------------------------------------------

const { INFO_FIELDS, fieldName, fieldText, hex32 } = records;
// Which field each bit belongs to, asked of the package: the field that a word with that bit
// alone set unpacks to. A bit of a bigtime that moves its moment counts milliseconds; the others
// are the info word fields they unpack to.
const COUNT = "count";
const infoBits = Array.from({ length: 32 }, (_, i) => {
  const f = v.InfoWord.unpack(2 ** i);
  return INFO_FIELDS.find((k) => f[k] !== 0);
});
const bigtimeBits = Array.from({ length: 64 }, (_, i) => {
  const lone = new v.BigTime(1n << BigInt(i));
  if (lone.toDate().getTime() !== 0) return COUNT;
  const f = lone.fields;
  return INFO_FIELDS.find((k) => f[k] !== 0);
});

function bitRange(map, key) {
  const low = map.indexOf(key), high = map.lastIndexOf(key);
  return low === high ? `bit ${low}` : `bits ${low} to ${high}`;
}

const narrow = window.matchMedia("(max-width: 40rem)");
let lastPicture = null;

function drawPicture(picture) {
  lastPicture = picture;
  const figure = $("bits-figure");
  if (picture === null) {
    figure.hidden = true;
    return;
  }
  let map, value, fields, title;
  if (picture.info !== undefined) {
    map = infoBits;
    value = BigInt(picture.info >>> 0);
    const unpacked = v.InfoWord.unpack(picture.info);
    fields = new Map(INFO_FIELDS.map((k) => [k, { name: fieldName(k), value: fieldText(k, unpacked[k]) }]));
    title = `The info word ${hex32(picture.info)}, bit by bit`;
  } else {
    const big = picture.bigtime;
    map = bigtimeBits;
    value = big.value;
    const low = big.fields;
    const millis = big.wholeSeconds * 1000n + BigInt(big.timeU().fields.millis);
    fields = new Map(INFO_FIELDS.filter((k) => map.includes(k))
      .map((k) => [k, { name: fieldName(k), value: fieldText(k, low[k]) }]));
    fields.set(COUNT, { name: "milliseconds since 1970", value: String(millis) });
    title = `The bigtime 0x${value.toString(16).toUpperCase().padStart(16, "0")}, bit by bit: ` +
      "its low 16 bits hold the info word's";
  }
  const parts = [...fields].map(([k, f]) => `${f.name} (${bitRange(map, k)}) ${f.value}`);
  title += picture.info !== undefined ? `: ${parts.join(", ")}`
    : ` ${parts.slice(0, -1).join(", ")}; ${parts.at(-1)}`;
  drawBits($("bits"), {
    bits: map.length,
    perRow: narrow.matches ? 8 : 16,
    bitOf: (i) => Number((value >> BigInt(i)) & 1n),
    fieldOf: (i) => map[i],
    fields,
    title,
  });
  $("bits-caption").textContent = picture.info !== undefined
    ? "The info word's 32 bits, the most significant first"
    : "The bigtime's 64 bits, the most significant first: milliseconds since 1970 above the info word's low half";
  const legend = $("bits-legend");
  legend.replaceChildren();
  for (const [k, f] of fields) {
    const item = document.createElement("li");
    const swatch = document.createElement("span");
    swatch.className = `swatch field-${k}`;
    const text = document.createElement("span");
    const code = document.createElement("code");
    code.textContent = f.name;
    text.append(code, `, ${bitRange(map, k)}: ${f.value}`);
    item.append(swatch, text);
    legend.append(item);
  }
  figure.hidden = false;
}

narrow.addEventListener("change", () => drawPicture(lastPicture));

// ---- records from a capture -----------------------------------------------------------------

function updateRecord() {
  const problem = $("decoded-problem");
  const rows = $("decoded-rows");
  rows.replaceChildren();
  const text = $("bytes").value;
  $("read-as-help").textContent = READ_HELP[$("read-as").value];
  let result;
  const empty = text.trim() === "";
  try {
    if (empty) throw new TypeError("enter the bytes of a record");
    const bytes = records.readHex(text);
    result = records.decode($("read-as").value, bytes, $("byte-order").value);
  } catch (e) {
    problem.textContent = reason(e);
    problem.classList.toggle("problem", !empty);
    problem.hidden = false;
    $("bytes").setAttribute("aria-invalid", String(!empty));
    drawPicture(null);
    return;
  }
  problem.hidden = true;
  $("bytes").setAttribute("aria-invalid", "false");
  const notes = result.notes.length === 0 ? ["none"] : result.notes;
  result.rows.forEach(([label, value], i) => row(rows, `decoded-${i}`, label, value));
  const list = document.createElement("ul");
  for (const note of notes) {
    const item = document.createElement("li");
    item.textContent = note;
    list.append(item);
  }
  row(rows, "decoded-notes", "Notes", list);
  drawPicture(result.picture);
}

function row(list, id, label, value) {
  const term = document.createElement("dt");
  term.id = id;
  term.textContent = label;
  const definition = document.createElement("dd");
  definition.setAttribute("aria-labelledby", id);
  definition.append(value);
  list.append(term, definition);
}

// ---- the reverse ----------------------------------------------------------------------------

// An input for each field of the info word, labelled with the record's name of the field.
const FIELD_INPUTS = Object.fromEntries(INFO_FIELDS.map((field) => {
  const box = document.createElement("div");
  box.className = "field";
  const label = document.createElement("label");
  const input = document.createElement("input");
  input.id = `field-${field}`;
  label.htmlFor = input.id;
  label.textContent = fieldName(field);
  input.className = "mono";
  input.autocomplete = "off";
  input.spellcheck = false;
  box.append(label, input);
  $("reverse-inputs").append(box);
  return [field, input.id];
}));
const GOTO_WORDS = "two 32-bit words, the info word first, then the seconds";
const READ_HELP = {
  time_u: "Two 32-bit words, the info word first, then the seconds.",
  bigtime: "One 64-bit word.",
  info: "One 32-bit word.",
  time_t: "One signed 32-bit word.",
  goto: `The pair GetSwappedGotoTime writes: ${GOTO_WORDS}.`,
};
const WRITE_HELP = {
  time_u: "The moment's UTC seconds and millis, with flags, dst_hours and zone_hours; an offset in " +
    "the moment must be zone_hours + dst_hours.",
  info: "The info word of flags, dst_hours, zone_hours and millis.",
  time_t: "The moment's seconds, whole.",
  goto: `The moment's UTC date and time to the whole second, as GetSwappedGotoTime builds its pair: ${GOTO_WORDS}.`,
};
let lastBytes = null;

function updateReverse() {
  const kind = $("write-as").value;
  const reads = records.WRITES[kind];
  $("write-as-help").textContent = WRITE_HELP[kind];
  $("moment").disabled = !reads.moment;
  const fields = {};
  let problem;
  for (const [field, id] of Object.entries(FIELD_INPUTS)) {
    const input = $(id);
    input.disabled = !reads.fields.includes(field);
    if (input.disabled || input.value === "" || problem !== undefined) continue;
    try {
      fields[field] = v.parseInteger(input.value, fieldName(field));
    } catch (e) {
      problem = reason(e);
    }
  }
  lastBytes = null;
  $("decode-these").disabled = true;
  if (problem === undefined && reads.moment && $("moment").value === "") {
    for (const id of ["words", "bytes-little", "bytes-big"]) prompt($(id), id === "words" ? "enter a moment" : "—");
    return;
  }
  try {
    if (problem !== undefined) throw new TypeError(problem);
    const words = records.build(kind, $("moment").value, fields);
    const little = records.writeWords(kind, words, "little");
    show($("words"), records.wordsText(kind, words));
    show($("bytes-little"), records.hexText(little));
    show($("bytes-big"), records.hexText(records.writeWords(kind, words, "big")));
    lastBytes = { kind, text: records.hexText(little) };
    $("decode-these").disabled = false;
  } catch (e) {
    refuse($("words"), reason(e));
    refuse($("bytes-little"), "—");
    refuse($("bytes-big"), "—");
  }
}

function decodeThese() {
  if (lastBytes === null) return;
  $("bytes").value = lastBytes.text;
  $("read-as").value = lastBytes.kind;
  $("byte-order").value = "little";
  updateRecord();
  $("decoded").scrollIntoView({ block: "nearest" });
  $("bytes").focus();
}

// ---- wiring ---------------------------------------------------------------------------------

for (const fact of document.querySelectorAll("[data-fact=joined]")) {
  fact.textContent = `above version ${hexNumber(v.JOINED_FORM_ABOVE)}`;
}
for (const fact of document.querySelectorAll("[data-fact=default-version]")) {
  fact.textContent = hexNumber(v.DEFAULT_VERSION);
}
$("version").value = hexNumber(v.DEFAULT_VERSION);
$("strings").addEventListener("submit", (e) => e.preventDefault());
// The encodings the package writes, the core's list: UTF-8 first.
for (const { name, label } of v.ENCODINGS) $("encoding").append(new Option(label, name));
for (const id of ["name", "password", "encoding", "challenge", "key", "lenient", "version", "answer"]) {
  $(id).addEventListener("input", updateStrings);
}
for (const id of ["bytes", "read-as", "byte-order"]) $(id).addEventListener("input", updateRecord);
for (const id of ["write-as", "moment", ...Object.values(FIELD_INPUTS)]) {
  $(id).addEventListener("input", updateReverse);
}
$("decode-these").addEventListener("click", decodeThese);
// Secrets do not stay in a page kept for the back button.
window.addEventListener("pagehide", () => {
  $("password").value = "";
  $("key").value = "";
});
updateStrings();
updateRecord();
updateReverse();
status.textContent = "Ready: the library's core is loaded.";
