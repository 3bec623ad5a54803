// The package's checks, run by node --test and in a headless browser alike. Each check throws
// on failure. The oracles are a keyed MD5 written here from RFC 1321 and the published key
// table, and the native library's table of cases (tests/consumers/table.c's lines).

// ---- a keyed MD5, from RFC 1321 ---------------------------------------------------------------

// Key byte i replaces byte KEY_STATE_BYTES[i] of the 16-byte little-endian initial state.
const KEY_STATE_BYTES = [0, 5, 10, 15, 2, 7];
const S = [7, 12, 17, 22, 5, 9, 14, 20, 4, 11, 16, 23, 6, 10, 15, 21];
const K = Array.from({ length: 64 }, (_, i) => Math.floor(Math.abs(Math.sin(i + 1)) * 2 ** 32) >>> 0);

export function referenceDigest(data, key = null) {
  const state = new Uint8Array(new Uint32Array([0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476]).buffer);
  if (key) KEY_STATE_BYTES.forEach((at, i) => { state[at] = key[i]; });
  const h = Array.from(new Uint32Array(state.buffer));
  const padded = new Uint8Array(((data.length + 8) >> 6) * 64 + 64);
  padded.set(data);
  padded[data.length] = 0x80;
  const bits = new DataView(padded.buffer);
  bits.setUint32(padded.length - 8, (data.length * 8) >>> 0, true);
  bits.setUint32(padded.length - 4, Math.floor(data.length / 2 ** 29), true);
  for (let block = 0; block < padded.length; block += 64) {
    const m = Array.from({ length: 16 }, (_, i) => bits.getUint32(block + 4 * i, true));
    let [a, b, c, d] = h;
    for (let i = 0; i < 64; ++i) {
      let f, g;
      if (i < 16) { f = (b & c) | (~b & d); g = i; }
      else if (i < 32) { f = (d & b) | (~d & c); g = (5 * i + 1) % 16; }
      else if (i < 48) { f = b ^ c ^ d; g = (3 * i + 5) % 16; }
      else { f = c ^ (b | ~d); g = (7 * i) % 16; }
      const sum = (a + f + K[i] + m[g]) >>> 0;
      const s = S[(i >> 4) * 4 + (i % 4)];
      [a, d, c] = [d, c, b];
      b = (b + ((sum << s) | (sum >>> (32 - s)))) >>> 0;
    }
    h[0] = (h[0] + a) >>> 0; h[1] = (h[1] + b) >>> 0; h[2] = (h[2] + c) >>> 0; h[3] = (h[3] + d) >>> 0;
  }
  return Array.from(new Uint8Array(new Uint32Array(h).buffer), (x) => x.toString(16).padStart(2, "0")).join("");
}

const ascii = (text) => Uint8Array.from(text, (c) => c.charCodeAt(0));
const upper = (bytes) => bytes.map((x) => (x >= 0x61 && x <= 0x7a ? x - 32 : x));
const join = (...parts) => {
  const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const p of parts) { out.set(p, at); at += p.length; }
  return out;
};

// The two password strings, built from the reference digest as a peer builds them.
export function referenceChange(name, password, key, version) {
  return referenceDigest(version > 0x104000 ? join(upper(name), upper(password)) : password, key);
}
export function referenceLogin(name, password, challenge, key, version) {
  const first = referenceChange(name, password, key, version);
  const text = (challenge >>> 0).toString(16).toUpperCase().padStart(8, "0") + first.toUpperCase();
  return referenceDigest(ascii(text), key);
}

// ---- a little assertion kit -----------------------------------------------------------------

function fail(message) {
  throw new Error(message);
}
function equal(actual, expected, what) {
  if (actual !== expected) fail(`${what}: got ${String(actual)}, expected ${String(expected)}`);
}
function throwsError(call, type, pattern, what) {
  try {
    call();
  } catch (e) {
    if (!(e instanceof type)) fail(`${what}: threw ${e?.name} (${e?.message}), expected ${type.name}`);
    if (pattern && !pattern.test(e.message)) fail(`${what}: message "${e.message}" lacks ${pattern}`);
    return e;
  }
  return fail(`${what}: no error, expected ${type.name}`);
}

// A deterministic generator, so a failure shows the same inputs on every run.
function random(seed) {
  let x = seed >>> 0;
  return () => { x ^= x << 13; x >>>= 0; x ^= x >>> 17; x ^= x << 5; x >>>= 0; return x; };
}
function randomBytes(next, size) {
  return Uint8Array.from({ length: size }, () => next() & 0xFF);
}

function contains(haystack, needle) {
  outer: for (let i = 0; i + needle.length <= haystack.length; ++i) {
    for (let j = 0; j < needle.length; ++j) if (haystack[i + j] !== needle[j]) continue outer;
    return true;
  }
  return false;
}

const hexBytes = (hex) => Uint8Array.from(hex.match(/../g), (p) => parseInt(p, 16));

// ---- the checks -----------------------------------------------------------------------------

export const checks = [];
const check = (name, run) => checks.push({ name, run });

check("the reference digest is MD5 on RFC 1321's own vectors", () => {
  const vectors = {
    "": "d41d8cd98f00b204e9800998ecf8427e", a: "0cc175b9c0f1b6a831c399e269772661",
    abc: "900150983cd24fb0d6963f7d28e17f72",
    "12345678901234567890123456789012345678901234567890123456789012345678901234567890":
      "57edf4a22be3c955ac49da2e2107b67a",
  };
  for (const [text, digest] of Object.entries(vectors)) equal(referenceDigest(ascii(text)), digest, text);
});

check("digests of every length around the block edges, keyed and not, match the reference", (v) => {
  const next = random(1);
  const keys = [null, v.Key.parse("0123456789AB"), v.Key.parse("FFFFFFFFFFFF")];
  for (const size of [0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 128, 1000, 65535, 65536, 65537, 200000]) {
    const data = randomBytes(next, size);
    for (const key of keys) {
      const expected = referenceDigest(data, key?.bytes ?? null);
      equal(v.digest(data, { key }), expected, `digest of ${size} bytes`);
      // In pieces of random lengths, and in three parts.
      const pieces = new v.Digester({ key });
      for (let at = 0, step; at < size; at += step) {
        step = 1 + (next() % 7000);
        pieces.update(data.subarray(at, at + step));
      }
      equal(pieces.digest("hex"), expected, `digester over ${size} bytes in pieces`);
      const d = new v.Digester({ key });
      d.update(data.subarray(0, size / 3)).update(data.subarray(size / 3, size / 2)).update(data.subarray(size / 2));
      equal(d.digest("hex"), expected, `digester over ${size} bytes`);
    }
  }
});

check("a digester gives bytes or hex, copies independently, and is done after digest()", (v) => {
  const d = new v.Digester().update("ab");
  const twin = d.copy();
  twin.update("c");
  const raw = d.digest();
  equal(raw instanceof Uint8Array && raw.length, 16, "digest() length");
  equal(Array.from(raw, (x) => x.toString(16).padStart(2, "0")).join(""), referenceDigest(ascii("ab")), "digest()");
  equal(twin.digest("hex"), referenceDigest(ascii("abc")), "copy");
  // A copy of a digester whose input outgrew what it keeps for one call.
  const long = randomBytes(random(3), 10000);
  const started = new v.Digester({ key: "0123456789AB" }).update(long.subarray(0, 6000));
  const fork = started.copy().update(long.subarray(6000));
  equal(started.digest("hex"), referenceDigest(long.subarray(0, 6000), hexBytes("0123456789AB")), "started");
  equal(fork.digest("hex"), referenceDigest(long, hexBytes("0123456789AB")), "copy of a started digester");
  const pending = new v.Digester({ key: "0123456789AB" }).update(long.subarray(0, 100));
  const grown = pending.copy().update(long.subarray(100));
  equal(pending.digest("hex"), referenceDigest(long.subarray(0, 100), hexBytes("0123456789AB")), "pending");
  equal(grown.digest("hex"), referenceDigest(long, hexBytes("0123456789AB")), "copy of a pending digester, grown");
  throwsError(() => d.update("x"), Error, /already/, "update after digest");
  throwsError(() => d.digest(), Error, /already/, "digest after digest");
  throwsError(() => new v.Digester().digest("base64"), TypeError, /"hex"/, "digest format");
  equal(new v.Digester().update("é").digest("hex"), referenceDigest(new Uint8Array([0xc3, 0xa9])), "utf-8");
  equal(new v.Digester().update("é", "latin1").digest("hex"), referenceDigest(new Uint8Array([0xe9])), "latin1");
});

check("the password strings match a peer's construction from the reference digest", (v) => {
  const next = random(2);
  const keys = [null, "0123456789AB", "a0b1c2d3e4f5"];
  const challenges = [0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x1234ABCD];
  for (let i = 0; i < 60; ++i) {
    const name = randomBytes(next, 1 + (next() % 40)).map((x) => x || 1);
    const password = randomBytes(next, 1 + (next() % (i < 50 ? 40 : 300))).map((x) => x || 1);
    const keyText = keys[i % 3];
    const key = keyText === null ? null : v.Key.parse(keyText);
    const version = [0x104001, 0x104000, -1, 0x7FFFFFFF][i % 4];
    const challenge = challenges[i % challenges.length];
    const opts = { key, version };
    equal(v.changeString(name, password, opts), referenceChange(name, password, key?.bytes, version), `change ${i}`);
    const answer = v.loginAnswer(name, password, challenge, opts);
    equal(answer, referenceLogin(name, password, challenge, key?.bytes, version), `login ${i}`);
    equal(v.verifyLoginAnswer(name, password, challenge, answer, opts), true, `verify ${i}`);
    const wrong = answer.slice(0, 31) + (answer[31] === "0" ? "1" : "0");
    equal(v.verifyLoginAnswer(name, password, challenge, wrong, opts), false, `verify wrong ${i}`);
  }
  // A challenge given signed is the same word as given unsigned.
  equal(v.loginAnswer("alice", "secret", -1), v.loginAnswer("alice", "secret", 0xFFFFFFFF), "signed challenge");
  // The name plays no part at or below 0x104000, and may then be null.
  equal(v.changeString(null, "secret", { version: 0x104000 }), v.changeString("bob", "secret", { version: 0x104000 }), "null name");
});

check("texts: UTF-8 by default, Latin-1 on request, a Uint8Array as it is and never written", (v) => {
  const latin = new Uint8Array([0x41, 0x6c, 0x69, 0x63, 0xe9]);
  equal(v.changeString("Alicé", "pw", { encoding: "latin1" }), v.changeString(latin, "pw"), "latin1");
  equal(v.changeString("Alicé", "pw"), v.changeString(new Uint8Array([0x41, 0x6c, 0x69, 0x63, 0xc3, 0xa9]), "pw"), "utf-8");
  const name = Uint8Array.from(ascii("alice")), password = Uint8Array.from(ascii("secret"));
  v.loginAnswer(name, password, 7);
  equal(String.fromCharCode(...name, 32, ...password), "alice secret", "inputs unchanged");
  // Any typed array or view is read as its bytes.
  equal(v.digest(new Uint16Array([0x6261])), referenceDigest(ascii("ab")), "Uint16Array");
  equal(v.digest(new DataView(ascii("xaby").buffer, 1, 2)), referenceDigest(ascii("ab")), "DataView");
});

check("the native library's table of cases: the same bits as the DLLs", (v, env) => {
  const keys = [null, "0123456789AB", "a0a0a0a0a0a0", "01ABBA1045EF"];
  const versions = [0x104000, 0x104001, -1];
  const name = new Uint8Array([0x41, 0x6c, 0x69, 0x63, 0x65, 0xe9]), password = ascii("s3cret!");
  const lines = [];
  keys.forEach((keyText, k) => versions.forEach((version, i) => {
    const key = keyText === null ? null : v.Key.lenient(keyText);
    lines.push(`login key ${k} version ${i} ${v.loginAnswer(name, password, 0xDEADBEEF, { key, version })}`);
    lines.push(`change key ${k} version ${i} ${v.changeString(name, password, { key, version })}`);
  }));
  const tm = (what, t, isdst) => `${what} ${t.year - 1900}-${t.month - 1}-${t.day} ${t.hour}:${t.minute}:${t.second}` +
    ` wday ${t.weekday} yday ${t.yearday} isdst ${isdst}`;
  const hex = (x) => (x >>> 0).toString(16).toUpperCase().padStart(8, "0");
  const moments = [0, 86399, 68169600, 951782400, 2147483647, -1, -2147483648];
  const infos = [0, 0x7F00, 0x8000, 0x3E7FC80, 0x7B1580, 0xFFFFFFFF];
  for (const s of moments) {
    for (const info of infos) {
      const t = new v.TimeU(info, s);
      lines.push(tm("time_u_to_struct_tm", t.local(), t.fields.dstHours));
    }
  }
  for (const value of [0n, (951782400123n << 16n) | 0x1580n, ((4294967301n * 1000n + 7n) << 16n) | 0x0180n, 0xFFFFFFFFFFFFFFFFn]) {
    const b = new v.BigTime(value);
    lines.push(tm("bigtime_to_struct_tm", b.local(), b.fields.dstHours));
    const u = b.timeU();
    lines.push(`bigtime_to_time_u ${hex(u.info)} ${u.seconds}`);
  }
  const kinds = ["login ", "change ", "time_u_to_struct_tm ", "bigtime_to_struct_tm ", "bigtime_to_time_u "];
  const expected = env.table.filter((line) => kinds.some((kind) => line.startsWith(kind)));
  equal(lines.length, expected.length, "lines of the table");
  lines.forEach((line, i) => equal(line, expected[i], `table line ${i}`));
});

check("keys: strict parse, the DLL's lenient reading, and six raw bytes", (v) => {
  equal(v.Key.parse("0123456789ab").text, "0123456789AB", "either case");
  equal(v.Key.parse("0123456789ab").equals(v.Key.parse("0123456789AB")), true, "equals");
  // The two readings differ on lower-case letters in a pair's high digit.
  equal(v.Key.lenient("0123456789ab").text, "0123456789CB", "lenient");
  equal(v.Key.lenient("0123456789ABxyz").text, "0123456789AB", "lenient reads twelve");
  // A key text's bytes, as the DLL reads a C text and the Python package takes bytes.
  // A string is its UTF-8 bytes, as the tool reads its argument; past the twelfth byte nothing
  // is read, a lone surrogate included.
  const utf8 = (text) => new TextEncoder().encode(text);
  for (const text of ["0123456789a\u00e9", "0123456789a\u1234", "\u00e923456789AB", "0123456789a\u{1F600}"]) {
    equal(v.Key.lenient(utf8(text)).text, v.Key.lenient(text).text, `lenient ${JSON.stringify(text)}`);
  }
  equal(v.Key.lenient("0123456789ab\uD800").text, "0123456789CB", "lenient stops at twelve bytes");
  equal(new v.Key(new Uint8Array([1, 2, 3, 4, 5, 6])).text, "010203040506", "raw");
  equal(String(v.Key.parse("0123456789AB")), "Key(<6 bytes>)", "no key in its text");
  equal(JSON.stringify({ k: v.Key.parse("0123456789AB") }), '{"k":"Key(<6 bytes>)"}', "no key in JSON");
  const cases = [
    [() => v.Key.parse("0123456789A"), RangeError, /11 characters, expected exactly 12/],
    [() => v.Key.parse("0123456789AG"), RangeError, /character 12 is not hexadecimal/],
    [() => v.Key.parse("é123456789AB"), RangeError, /character 1 is not hexadecimal/],
    [() => v.Key.parse("é23456789AB"), RangeError, /11 characters/],
    [() => v.Key.parse("0123456789A\u{1F511}"), RangeError, /character 12 is not hexadecimal/],
    [() => v.Key.parse(12), TypeError, /expected a key text, not number/],
    [() => v.Key.lenient("0123456789A"), RangeError, /^key: 11 characters, where the DLL reads 12 and gives no key with fewer$/],
    [() => v.Key.lenient("01234\u000056789AB"), RangeError, /^key: a zero byte at character 6, within the 12 characters the DLL reads/],
    [() => v.Key.lenient(ascii("01234\u000056789AB")), RangeError, /^key: a zero byte at character 6/],
    [() => v.Key.lenient("0123456789a\uD800"), RangeError, /^key: character 12 is not UTF-8/],
    [() => v.Key.lenient("012345678\u00e9"), RangeError, /^key: 11 characters, where the DLL reads 12/],
    [() => v.Key.lenient(5), TypeError, /Key.lenient: expected a key text \(a string or a Uint8Array\), not number/],
    [() => new v.Key(new Uint8Array(5)), RangeError, /5 bytes, expected exactly 6/],
    [() => new v.Key("0123456789AB"), TypeError, /Key\.parse/],
    [() => v.digest("x", { key: 12 }), TypeError, /key must be a Key, a key text or null, not number/],
  ];
  for (const [call, type, pattern] of cases) {
    const e = throwsError(call, type, pattern, String(call));
    if (/0123456789|56789/.test(e.message)) fail(`a message holds the key: ${e.message}`);
  }
});

// An object made from a class's prototype, with fields of the caller's choosing.
function forged(Type, fields) {
  return Object.assign(Object.create(Type.prototype), fields);
}

// A view or buffer whose buffer was transferred away: it holds no bytes.
function detached(view) {
  structuredClone(view.buffer ?? view, { transfer: [view.buffer ?? view] });
  return view;
}

check("wrong arguments are TypeError, refusals RangeError in the core's words, never holding a secret", (v) => {
  const secret = "Hunter2-Zebra";
  const cases = [
    [() => v.changeString("alice", "sec\u0000ret"), RangeError, /^password: holds a zero byte, which no client can send$/],
    [() => v.changeString("al\u0000ice", secret), RangeError, /^name: holds a zero byte, which no client can send$/],
    [() => v.loginAnswer("alice", new Uint8Array([65, 0, 66]), 1), RangeError, /^password: holds a zero byte/],
    [() => v.changeString("alice", `${secret}\uD800`), RangeError, /^password: character 14 is not UTF-8, so the text cannot be written in utf-8$/],
    [() => v.changeString("alice", `${secret}€`, { encoding: "latin1" }), RangeError, /^password: character 14 cannot be written in cp28591$/],
    [() => v.changeString("alice", secret, { encoding: "u8" }), RangeError, /^encoding "u8" is not known: expected utf-8 or a code page/],
    [() => v.changeString("alice", secret, { encoding: "latin-1" }), RangeError, /encoding "latin-1" is not known/],
    [() => v.changeString("alice", secret, { encoding: 1252 }), TypeError, /encoding: expected a name such as "cp1252", not number/],
    [() => v.changeString("alice", `${secret}\u0113`, { encoding: "cp1252" }), RangeError, /^password: character 14 cannot be written in cp1252$/],
    [() => v.changeString("alice", secret, { Key: "0123456789AB" }), TypeError, /unknown option "Key"/],
    [() => v.changeString("alice", secret, "0123456789AB"), TypeError, /options must be an object, not string/],
    [() => v.changeString("alice", 42), TypeError, /password: expected a string or a Uint8Array, not number/],
    [() => v.changeString(null, secret), TypeError, /name: expected a string or a Uint8Array, not null/],
    [() => v.changeString("alice", secret, { version: 0x80000000 }), RangeError, /version 2147483648 is out of range/],
    [() => v.changeString("alice", secret, { version: 1.5 }), TypeError, /version: expected an integer/],
    [() => v.loginAnswer("alice", secret, 2 ** 32), RangeError, /challenge 4294967296 is out of range/],
    [() => v.loginAnswer("alice", secret, "1"), TypeError, /challenge: expected an integer, not string/],
    [() => v.verifyLoginAnswer("alice", secret, 1, 12), TypeError, /answer must be a string or a Uint8Array, not number/],
    [() => v.verifyLoginAnswer("alice", secret, 1, new ArrayBuffer(32)), TypeError, /answer must be a string or a Uint8Array, not ArrayBuffer/],
    [() => v.verifyLoginAnswer("alice", `${secret}\u0000`, 1, "abc"), RangeError, /^password: holds a zero byte/],
    [() => v.answerTextProblem(null), TypeError, /answerTextProblem: answer must be a string, not null/],
    [() => v.digest(undefined), TypeError, /data: expected a string or a Uint8Array, not undefined/],
    [() => v.digest("x".repeat(70000), { key: 5 }), TypeError, /^digest: key must be a Key/],
    [() => v.digest(detached(new Uint8Array(3))), TypeError, /data: its buffer was detached/],
    [() => new v.Digester().update(detached(new DataView(new ArrayBuffer(3)))), TypeError, /data: its buffer was detached/],
    [() => v.changeString("alice", detached(new ArrayBuffer(3))), TypeError, /password: its buffer was detached/],
    [() => new v.Key(detached(new Uint8Array(6))), TypeError, /Key: its buffer was detached/],
    [() => v.changeString("alice", secret, { key: Object.create(v.Key.prototype) }), TypeError,
      /changeString: key: not a Key that the package made/],
    [() => Object.create(v.Key.prototype).text, TypeError, /Key.text: not a Key that the package made/],
    [() => v.digest(new Proxy({}, { get() { throw new Error(secret); } })), TypeError, /data: expected .*, not object$/],
  ];
  for (const [call, type, pattern] of cases) {
    const e = throwsError(call, type, pattern, String(call));
    if (e.message.includes("Hunter2") || e.message.includes("sec")) fail(`a message holds the password: ${e.message}`);
  }
});

check("an integer a person typed: the tool's grammar, exact at any size, refused in the core's words", (v) => {
  const read = [["0", 0n], ["-0x80000000", -(2n ** 31n)], ["0XfF", 255n], ["007", 7n],
    ["18446744073709551615", 2n ** 64n - 1n], ["-9223372036854775808", -(2n ** 63n)],
    ["-0x10000000000000000", -(2n ** 64n)], ["123456789012345678901234567890", 123456789012345678901234567890n]];
  for (const [text, value] of read) equal(v.parseInteger(text, "challenge"), value, text);
  const notNumbers = ["", "-", "0x", "+5", " 5", "5\u00a0", "0x0x1", "12x", "1e3", "--1"];
  for (const text of notNumbers) {
    throwsError(() => v.parseInteger(text, "challenge"), RangeError,
      new RegExp(`^challenge ".*" is not a number: decimal, or hexadecimal after 0x, with no sign but a minus$`), text);
  }
  throwsError(() => v.parseInteger("x"), RangeError, /^number "x" is not a number/, "no subject");
  throwsError(() => v.parseInteger(5), TypeError, /parseInteger: expected a string, not number/, "a number");
  // What it reads, the call that takes it refuses beyond its range, as the tool does.
  throwsError(() => v.loginAnswer("a", "b", v.parseInteger("0x100000000", "challenge")), RangeError,
    /^challenge 4294967296 is out of range: expected -2147483648 to 4294967295$/, "hex out of range");
  throwsError(() => v.loginAnswer("a", "b", v.parseInteger("-99999999999999999999", "challenge")), RangeError,
    /^challenge -99999999999999999999 is out of range: expected -2147483648 to 4294967295$/, "beyond 64 bits");
  throwsError(() => v.loginAnswer("a", "b", -1e30), RangeError,
    /^challenge -1000000000000000019884624838656 is out of range/, "a huge Number");
});

check("a malformed answer is false, as a wrong one is: a server checks what a client sent", (v) => {
  const right = v.loginAnswer("alice", "secret", 7);
  equal(v.verifyLoginAnswer("alice", "secret", 7, right), true, "the right answer");
  // A character whose low byte is the right one's must not pass for it.
  const wide = String.fromCharCode(0x100 + right.charCodeAt(0)) + right.slice(1);
  equal(v.answerTextProblem(right), null, "the right answer is well formed");
  const upperAt = right.search(/[a-f]/) + 1;
  const length = (n) => `answer: ${n} characters, expected 32 lower-case hexadecimal characters`;
  const notHex = (n) => `answer: character ${n} is not hexadecimal, expected 32 lower-case hexadecimal characters`;
  // Each with what answerTextProblem (and the C++ API's check_answer_text) says is wrong.
  for (const [answer, problem] of [
    [right.toUpperCase(), `answer: character ${upperAt} is upper-case; a client's answer is lower-case hexadecimal`],
    [`A${right.slice(1)}`, "answer: character 1 is upper-case; a client's answer is lower-case hexadecimal"],
    [right.slice(0, 31), length(31)], [`${right}0`, length(33)], [`${right}\n`, length(33)], ["", length(0)],
    [wide, notHex(1)], [`${right.slice(0, 31)}g`, notHex(32)], [" ".repeat(32), notHex(1)],
    ["\u0000".repeat(32), notHex(1)], [right.repeat(1000), length(32000)],
    [`\u20ac${right.slice(0, 30)}`, length(31)], [`${right.slice(0, 30)}\u{1F600}`, length(31)],
    [`${right.slice(0, 31)}\u{1F600}`, notHex(32)], [`${right.slice(0, 31)}\uD800`, notHex(32)]]) {
    const what = JSON.stringify(answer.slice(0, 40));
    equal(v.verifyLoginAnswer("alice", "secret", 7, answer), false, what);
    equal(v.answerTextProblem(answer), problem, what);
  }
  // The bytes a client sent, as the Python package takes them.
  equal(v.verifyLoginAnswer("alice", "secret", 7, ascii(right)), true, "the right answer's bytes");
  for (const answer of [ascii(right.toUpperCase()), ascii(`${right}\r\n`), ascii(right).subarray(1), new Uint8Array(32)]) {
    equal(v.verifyLoginAnswer("alice", "secret", 7, answer), false, `bytes ${answer.length}`);
  }
});

check("a caller's subclass or getter that calls the package cannot change the call's input", (v) => {
  const reenter = () => { v.digest("x".repeat(100)); v.changeString("bob", "y".repeat(50)); };
  class R extends Uint8Array {
    get length() { reenter(); return super.length; }
    get byteLength() { reenter(); return super.byteLength; }
    get byteOffset() { reenter(); return super.byteOffset; }
    get buffer() { reenter(); return super.buffer; }
    subarray(...a) { reenter(); return super.subarray(...a); }
    static get [Symbol.species]() { reenter(); return Uint8Array; }
  }
  const abc = () => R.from(ascii("abc"));
  equal(v.digest(abc()), referenceDigest(ascii("abc")), "digest");
  equal(new v.Digester().update(abc()).digest("hex"), referenceDigest(ascii("abc")), "Digester");
  const big = R.from(randomBytes(random(9), 70000));
  equal(new v.Digester().update(big).digest("hex"), referenceDigest(Uint8Array.from(big)), "Digester, windows");
  equal(v.changeString(R.from(ascii("alice")), R.from(ascii("secret"))), v.changeString("alice", "secret"), "changeString");
  const options = { get key() { reenter(); return "0123456789AB"; }, get version() { reenter(); return 0x104001; } };
  equal(v.loginAnswer("alice", "secret", 5, options), v.loginAnswer("alice", "secret", 5, { key: "0123456789AB" }), "options");
});

check("a lone surrogate is refused at every length, through every call that encodes a text", (v) => {
  for (const length of [1, 64, 65, 21845, 21846, 30000, 70000]) {
    for (const text of ["a".repeat(length - 1) + "\uD800", "\uDC00" + "é".repeat(length - 1)]) {
      const what = `${text.length} units`;
      // The core's sentence for a text that is no UTF-8, naming the lone surrogate's place.
      const place = new RegExp(`^[a-z]+: character ${text.charCodeAt(0) === 0xDC00 ? 1 : length} is not UTF-8`);
      throwsError(() => v.digest(text), RangeError, place, `digest, ${what}`);
      throwsError(() => new v.Digester().update(text), RangeError, place, `Digester, ${what}`);
      throwsError(() => v.changeString("alice", text), RangeError, place, `changeString, ${what}`);
      // The ISO 8601 reader takes the text's bytes as they are and refuses them as no time, as
      // Python's does, quoting them.
      throwsError(() => v.parseIso8601(text), RangeError, /^bad date and time "/, `parseIso8601, ${what}`);
    }
  }
  // A pair is one character, at every length.
  const pair = "a".repeat(30000) + "\u{1F511}";
  equal(v.digest(pair), v.digest(new TextEncoder().encode(pair)), "a surrogate pair");
});

// The Uint8Arrays made (through the global constructor) while run runs, but for views of the
// module's memory.
function arraysMade(run, env) {
  const made = [];
  const Original = globalThis.Uint8Array;
  globalThis.Uint8Array = new Proxy(Original, {
    construct(target, args, newTarget) {
      const array = Reflect.construct(target, args, newTarget);
      made.push(array);
      return array;
    },
  });
  try {
    run();
  } finally {
    globalThis.Uint8Array = Original;
  }
  if (made.length === 0) fail("no array was watched");
  const memory = env.moduleMemory().buffer;
  return made.filter((a) => a.buffer !== memory);
}

check("a refused text leaves no copy in an array the package made", (v, env) => {
  const secret = "Zebra-Quartz-917".repeat(300);
  const made = arraysMade(() => {
    for (const call of [
      () => new v.Digester().update(`${secret}€`, "latin1"),
      () => v.digest(`${secret}€`, { encoding: "latin1" }),
      () => new v.Digester().update("Zebra-Quartz-917€", "latin1"),
      () => v.changeString("alice", `${secret}\u0113`, { encoding: "cp1252" }),
    ]) throwsError(call, RangeError, /cannot be written in (cp28591|cp1252)$/, String(call));
    // A text the digester keeps, so that the watch is seen to work.
    new v.Digester().update("another text €", "cp1252").digest();
  }, env);
  const left = made.filter((a) => contains(a, ascii("Zebra-Quartz-917")));
  equal(left.length, 0, "arrays holding the refused text");
});

check("a key given as text leaves no copy of its bytes in an array the package made", (v, env) => {
  const keyText = "5EC12E7B0A77";
  const keyBytes = hexBytes(keyText);
  const made = arraysMade(() => {
    for (let i = 0; i < 20; ++i) {
      const key = keyText;
      v.changeString("alice", "secret", { key });
      v.verifyLoginAnswer("alice", "secret", i, v.loginAnswer("alice", "secret", i, { key }), { key });
      v.digest("abc", { key });
      new v.Digester({ key }).update("abc").digest();
      new v.Digester({ key: v.Key.parse(keyText) }).update("x".repeat(5000)).digest();
    }
  }, env);
  const left = made.filter((a) => contains(a, keyBytes));
  // The Keys that Key.parse made hold theirs, as a Key does; nothing else may.
  equal(left.length, 20, "arrays still holding the key");
});

// A view of size bytes from offset, whose resizable buffer then shrank a byte below its end.
function shrunk(View, size = 8, offset = 0) {
  const buffer = new ArrayBuffer(size, { maxByteLength: 2 * size });
  const view = new View(buffer, offset, (size - offset) / (View.BYTES_PER_ELEMENT ?? 1));
  buffer.resize(size - 1);
  return view;
}

check("a view over a resizable buffer that shrank below it is refused as a detached one", (v) => {
  if (typeof ArrayBuffer.prototype.resize !== "function") {
    // Node 18 has no resizable buffers; what has them must refuse such a view.
    equal(new ArrayBuffer(8, { maxByteLength: 16 }).resizable, undefined, "a resizable buffer without resize");
    return;
  }
  const right = v.loginAnswer("alice", "secret", 7);
  // A length-tracking view whose start the buffer no longer reaches.
  const tracking = () => {
    const buffer = new ArrayBuffer(8, { maxByteLength: 16 });
    const view = new Uint8Array(buffer, 4);
    buffer.resize(2);
    return view;
  };
  const refused = /its buffer was detached \(transferred\) or resized below the view/;
  const cases = [
    [() => v.changeString("alice", shrunk(Uint8Array)), /^changeString|^password/],
    [() => v.changeString(shrunk(Uint8Array), "secret"), /^name/],
    [() => v.changeString("alice", tracking()), /^password/],
    [() => v.loginAnswer("alice", shrunk(Uint16Array), 7), /^password/],
    [() => v.verifyLoginAnswer("alice", "secret", 7, shrunk(Uint8Array, 32)), /^answer/],
    [() => v.verifyLoginAnswer("alice", shrunk(Uint8Array), 7, right), /^password/],
    [() => new v.Key(shrunk(Uint8Array, 6)), /^Key/],
    [() => v.Key.lenient(shrunk(Uint8Array, 12)), /^key/],
    [() => v.digest(shrunk(Uint8Array)), /^data/],
    [() => v.digest(shrunk(DataView, 8, 2)), /^data/],
    [() => new v.Digester().update(shrunk(Uint8Array, 8, 4)), /^data/],
    [() => v.TimeU.fromBytes(shrunk(Uint8Array, 8), "little"), /^TimeU.fromBytes/],
  ];
  for (const [call, who] of cases) {
    const e = throwsError(call, TypeError, refused, String(call));
    if (!who.test(e.message)) fail(`${call}: the message "${e.message}" names another input`);
  }
  // A view the buffer still holds is read as it is, after the buffer grew or shrank.
  const buffer = new ArrayBuffer(6, { maxByteLength: 16 });
  const whole = new Uint8Array(buffer);
  whole.set(ascii("secret"));
  buffer.resize(16);
  buffer.resize(6);
  equal(v.loginAnswer("alice", whole, 7), right, "a length-tracking view");
});

check("inherited properties are no options: a polluted Object.prototype changes no result", (v) => {
  const key = v.Key.parse("0123456789AB");
  const calls = () => [
    v.changeString("alice", "pw\u00e9"), v.changeString("alice", "pw\u00e9", {}),
    v.loginAnswer("alice", "secret", 7), v.loginAnswer("alice", "secret", 7, { key }),
    v.verifyLoginAnswer("alice", "secret", 7, v.loginAnswer("alice", "secret", 7, { version: 0x104001 })),
    v.digest("abc\u00e9"), new v.Digester().update("abc").digest("hex"),
    JSON.stringify(v.TimeU.fromDate(new Date(951827415123))), new v.InfoWord().pack(), new v.InfoWord({}).pack(),
  ].map(String);
  const clean = calls();
  const polluted = { version: 0, key: "FFFFFFFFFFFF", encoding: "cp1252", flags: 0x80, dstHours: 1,
    zoneHours: 5, millis: 999 };
  for (const [name, value] of Object.entries(polluted)) Object.prototype[name] = value;
  let dirty;
  try {
    dirty = calls();
  } finally {
    for (const name of Object.keys(polluted)) delete Object.prototype[name];
  }
  clean.forEach((result, i) => equal(dirty[i], result, `call ${i} with a polluted prototype`));
});

check("each option is read once, and only the options object's own", (v) => {
  const reads = {};
  const options = Object.create({ version: 0 });
  for (const [name, value] of [["key", "0123456789AB"], ["version", 0x104001], ["encoding", "cp1252"]]) {
    Object.defineProperty(options, name, { enumerable: true, get() { reads[name] = (reads[name] ?? 0) + 1; return value; } });
  }
  equal(v.changeString("alice", "\u20ac", options), v.changeString("alice", new Uint8Array([0x80]), { key: "0123456789AB" }), "result");
  equal(JSON.stringify(reads), JSON.stringify({ key: 1, version: 1, encoding: 1 }), "reads");
});

check("a goto time is to the whole second: a Date with a fraction is refused, in the core's words", (v) => {
  equal(v.TimeU.gotoTime(new Date("2000-02-29T12:30:15Z")).seconds, 951827415, "whole second");
  for (const text of ["2000-02-29T12:30:15.500Z", "2000-02-29T12:30:15.001Z", "1969-12-31T23:59:59.999Z"]) {
    throwsError(() => v.TimeU.gotoTime(new Date(text)), RangeError,
      new RegExp(`^"${text.replace(/\./g, "\\.")}" has a fraction of a second, which a goto time cannot hold`), text);
  }
});

check("records from a capture's bytes and back, in either byte order", (v) => {
  const t = v.TimeU.fromBytes(new Uint8Array([0x80, 0x15, 0x7B, 0x00, 0xFF, 0xFF, 0xFF, 0xFF]), "little");
  equal(`${t.info} ${t.seconds}`, `${0x7B1580} -1`, "time_u, little-endian");
  const b = v.TimeU.fromBytes(new Uint8Array([0x00, 0x7B, 0x15, 0x80, 0x80, 0x00, 0x00, 0x00]), "big");
  equal(`${b.info} ${b.seconds}`, `${0x7B1580} -2147483648`, "time_u, big-endian");
  equal(Array.from(b.toBytes("little")).join(","), "128,21,123,0,0,0,0,128", "time_u to bytes");
  const big = v.BigTime.fromBytes(new Uint8Array([0x80, 0x15, 0x7B, 0xE0, 0xA6, 0x9A, 0xDD, 0x00]), "little");
  equal(big.value, (951782400123n << 16n) | 0x1580n, "bigtime, little-endian");
  equal(Array.from(big.toBytes("big")).join(","), "0,221,154,166,224,123,21,128", "bigtime to bytes");
  equal(v.BigTime.fromBytes(new Uint8Array(8).fill(0xFF), "big").value, 0xFFFFFFFFFFFFFFFFn, "bigtime 2^64 - 1");
  const info = v.InfoWord.fromBytes(new Uint8Array([0x00, 0x7B, 0x15, 0x80]).buffer, "big");
  equal(`${info.flags} ${info.dstHours} ${info.zoneHours} ${info.millis}`, "128 1 5 123", "info word");
  equal(Array.from(info.toBytes("little")).join(","), "128,21,123,0", "info word to bytes");
  // Against DataView, on random words.
  const next = random(11);
  for (let i = 0; i < 200; ++i) {
    const bytes = randomBytes(next, 8);
    const data = new DataView(bytes.buffer);
    for (const [order, little] of [["little", true], ["big", false]]) {
      const r = v.TimeU.fromBytes(bytes, order);
      equal(`${r.info} ${r.seconds}`, `${data.getUint32(0, little)} ${data.getInt32(4, little)}`, `time_u ${i} ${order}`);
      equal(v.BigTime.fromBytes(bytes, order).value, data.getBigUint64(0, little), `bigtime ${i} ${order}`);
      equal(v.InfoWord.fromBytes(bytes.subarray(0, 4), order).pack(), data.getUint32(0, little), `info ${i} ${order}`);
      equal(Array.from(r.toBytes(order)).join(), Array.from(bytes).join(), `time_u back ${i} ${order}`);
    }
  }
  const cases = [
    [() => v.TimeU.fromBytes(new Uint8Array(7), "little"), RangeError, /^a time_u: 7 bytes, expected exactly 8$/],
    [() => v.InfoWord.fromBytes(new Uint8Array(8), "big"), RangeError, /^an info word: 8 bytes, expected exactly 4$/],
    [() => v.BigTime.fromBytes(new Uint8Array(8), "network"), TypeError, /byteorder must be "little" or "big", not "network"/],
    [() => v.BigTime.fromBytes(new Uint8Array(8)), TypeError, /byteorder must be "little" or "big", not undefined/],
    [() => v.TimeU.fromBytes("0123456789ab", "little"), TypeError, /expected a Uint8Array, not string/],
    [() => new v.TimeU(0, 0).toBytes("LITTLE"), TypeError, /TimeU.toBytes: byteorder must be/],
    [() => v.TimeU.fromBytes(new Uint8Array(3), "big", "a time_u"), RangeError, /^a time_u: 3 bytes, expected exactly 8$/],
    [() => v.BigTime.fromBytes(new Uint8Array(1), "big", "a \"b\""), RangeError, /^record: 1 byte, expected exactly 8$/],
    [() => v.secondsFromBytes(new Uint8Array(8), "big"), RangeError, /^a time_t: 8 bytes, expected exactly 4$/],
    [() => v.BigTime.fromBytes(new Uint8Array(9), "big"), RangeError, /^a bigtime: 9 bytes, expected exactly 8$/],
    [() => v.InfoWord.fromBytes(new Uint8Array(4), "big", 4), TypeError, /expected a string for what, not number/],
  ];
  for (const [call, type, pattern] of cases) throwsError(call, type, pattern, String(call));
  // A time_t is the signed word, against DataView.
  for (let i = 0; i < 50; ++i) {
    const bytes = randomBytes(next, 4);
    const data = new DataView(bytes.buffer);
    for (const [order, little] of [["little", true], ["big", false]]) {
      equal(v.secondsFromBytes(bytes, order), data.getInt32(0, little), `time_t ${i} ${order}`);
    }
  }
});

check("the bytes of a hexadecimal text, and each refusal in the core's words", (v) => {
  for (const [text, expected] of [["80 15 7b", "128,21,123"], ["0x80:15,\t0X7B\n", "128,21,123"],
    ["80157B00", "128,21,123,0"], ["", ""], [" , ", ""]]) {
    const got = v.bytesFromHex(text);
    equal(got instanceof Uint8Array, true, `${text} is a Uint8Array`);
    equal(Array.from(got).join(","), expected, text);
  }
  for (const [text, message] of [
    ["80157b00000dbb3", "15 hexadecimal digits: a byte is two, so one is missing"],
    ["80 15 7b 00 00 0d bb 3", 'group 8, "3", is no whole bytes: a byte is two hexadecimal digits'],
    ["8 0 1 5", 'group 1, "8", is no whole bytes: a byte is two hexadecimal digits'],
    ["0x", 'group 1, "0x", has no hexadecimal digits after its 0x'],
    ["0x 80", 'group 1, "0x", has no hexadecimal digits after its 0x'],
    ["80 15 zz 00", 'character 7, "z", is not a hexadecimal digit'],
    ["80 15 \u{1F600} 00", 'character 7, "\u{1F600}", is not a hexadecimal digit'],
    ["80 \uD800", 'character 4, "\\xED", is not a hexadecimal digit'],
  ]) {
    throwsError(() => v.bytesFromHex(text), RangeError, new RegExp(`^${message.replace(/[\\{}()]/g, "\\$&")}$`), text);
  }
  throwsError(() => v.bytesFromHex(new Uint8Array(2)), TypeError, /bytesFromHex: expected a string, not Uint8Array/, "bytes");
});

check("a time_t and a time_u of an ISO 8601 text refuse what the record cannot hold", (v) => {
  equal(v.secondsFromIso8601("2000-02-29T18:30:15+06:00"), 951827415, "time_t");
  const t = v.TimeU.fromIso8601("2000-02-29T18:30:15.123+06:00", { zoneHours: 5, dstHours: 1 });
  equal(`${t.seconds} ${t.fields.millis} ${t.fields.zoneHours} ${t.fields.dstHours}`, "951827415 123 5 1", "time_u");
  equal(v.TimeU.fromIso8601("2000-02-29T12:30:15Z", { zoneHours: -3, flags: 1 }).info,
    new v.InfoWord({ zoneHours: -3, flags: 1 }).pack(), "a UTC text takes any fields");
  for (const [call, type, pattern] of [
    [() => v.secondsFromIso8601("2000-02-29T12:30:15.5Z"), RangeError,
      /^"2000-02-29T12:30:15.5Z" has a fraction of a second, which a time_t cannot hold: give YYYY-MM-DDTHH:MM:SS$/],
    [() => v.TimeU.fromIso8601("2000-02-29T17:30:15+05:00"), RangeError,
      /^the moment is written at the offset \+05:00, but the record's zone_hours \+ dst_hours is 0 hours: give the fields of that offset, or the moment in UTC$/],
    [() => v.TimeU.fromIso8601("2000-02-30T00:00:00Z"), RangeError, /there is no day 30 in February 2000/],
    [() => v.TimeU.fromIso8601("2000-02-29T12:30:15Z", { zoneHours: 40 }), RangeError, /^zone_hours 40 out of range \[-32:31\]$/],
    [() => v.TimeU.fromIso8601("2000-02-29T12:30:15Z", { millis: 1 }), TypeError, /unknown option "millis"/],
    [() => v.secondsFromIso8601(0), TypeError, /secondsFromIso8601: expected a string, not number/],
  ]) {
    throwsError(call, type, pattern, String(call));
  }
});

check("the encodings are the library's: every code page, by the core's names", (v) => {
  const names = v.ENCODINGS.map((e) => e.name);
  equal(names[0], "utf-8", "UTF-8 first");
  for (const name of ["cp437", "cp932", "cp1252", "cp20866", "cp28591", "cp28605"]) {
    equal(names.includes(name), true, name);
  }
  equal(v.ENCODINGS.find((e) => e.name === "cp932").label, "cp932 (shift_jis)", "a label");
  // Every name and its windows-N form writes what a Uint8Array of the code page's bytes digests.
  for (const { name } of v.ENCODINGS) {
    equal(v.digest("abc", { encoding: name }), referenceDigest(ascii("abc")), `ASCII in ${name}`);
    if (name !== "utf-8") equal(v.digest("abc", { encoding: name.replace("cp", "Windows-") }), referenceDigest(ascii("abc")), name);
  }
  const writes = [["cp1252", "\u20ac\u00e9", [0x80, 0xE9]], ["cp932", "\u9ad9", [0xFB, 0xFC]],
    ["koi8-r", "\u0416", [0xF6]], ["ISO-8859-2", "\u017d", [0xAE]], ["shift_jis", "\uff71", [0xB1]]];
  for (const [name, text, bytes] of writes) {
    const expected = referenceDigest(Uint8Array.from(bytes));
    equal(v.digest(text, { encoding: name }), expected, `digest in ${name}`);
    equal(new v.Digester().update(text, name).digest("hex"), expected, `Digester in ${name}`);
    // A long text goes through the digester's windows.
    const long = text.repeat(40000);
    const longBytes = Uint8Array.from({ length: 40000 * bytes.length }, (_, i) => bytes[i % bytes.length]);
    equal(v.digest(long, { encoding: name }), referenceDigest(longBytes), `a long text in ${name}`);
  }
});

// The calls of tests/hostile_cases.json, in the package's terms.
// An integer beyond 2^53 is a string of decimal digits in the table: a BigInt here.
const exact = (n) => (typeof n === "string" ? BigInt(n) : n);
const HOSTILE_CALLS = {
  change_string: (v, a, o) => v.changeString(a.name, a.password, o),
  login_answer: (v, a, o) => v.loginAnswer(a.name, a.password, exact(a.challenge), o),
  verify_login_answer: (v, a, o) => v.verifyLoginAnswer(a.name, a.password, a.challenge, a.answer, o),
  key_parse: (v, a) => v.Key.parse(a.text).text,
  key_lenient: (v, a) => v.Key.lenient(a.text).text,
  parse_iso8601: (v, a) => {
    const ms = v.parseIso8601(a.text).getTime();
    return { seconds: Math.floor(ms / 1000), millis: ((ms % 1000) + 1000) % 1000 };
  },
  format_iso8601_utc: (v, a) => v.formatIso8601Utc(a.seconds, a.millis),
  format_iso8601_local: (v, a) => v.formatIso8601Local(new v.TimeU(a.info, a.seconds)),
  info_word_pack: (v, a) => new v.InfoWord({
    flags: exact(a.flags), dstHours: exact(a.dst_hours), zoneHours: exact(a.zone_hours), millis: exact(a.millis),
  }).pack(),
  info_word_repack: (v, a) => v.InfoWord.unpack(a.word).pack(),
  time_u_local_clock: (v, a) => {
    const t = new v.TimeU(a.info, a.seconds).local();
    return [t.year, t.month, t.day, t.hour, t.minute, t.second];
  },
  time_u_local_millis: (v, a) => new v.TimeU(a.info, a.seconds).local().millis,
  bigtime_millis: (v, a) => new v.BigTime(BigInt(a.value)).fields.millis,
  record_from_bytes: (v, a) => ({ time_u: v.TimeU, bigtime: v.BigTime, info_word: v.InfoWord })[a.record]
    .fromBytes(new Uint8Array(a.length), a.byteorder),
};

check("the shared table of hostile and edge cases: the answers and refusals of every surface", (v, env) => {
  let ran = 0;
  for (const c of env.hostile.cases) {
    if (c.surfaces && !c.surfaces.includes("js")) continue;
    const call = HOSTILE_CALLS[c.call];
    if (!call) fail(`${c.id}: the table's call ${c.call} is not known here`);
    const a = c.args;
    const options = {};
    for (const name of ["key", "version", "encoding"]) if (a[name] !== undefined) options[name] = a[name];
    let got;
    try {
      got = { value: call(v, a, options) };
    } catch (e) {
      if (!(e instanceof TypeError || e instanceof RangeError)) fail(`${c.id}: threw ${e}`);
      // The library's one sentence, as every surface gives it.
      if (c.message !== undefined) equal(e.message, c.message, c.id);
      got = { refused: true };
    }
    equal(JSON.stringify(got), JSON.stringify(c.expect), c.id);
    ++ran;
  }
  if (ran < 20) fail(`only ${ran} cases of the table ran`);
});

check("no password, credential text, first digest or key is left in the module's memory", (v, env) => {
  const memory = env.moduleMemory;
  const name = "Mallory", password = "Zebra-Quartz-917";
  const keyText = "C0FFEE15BEEF";
  const key = v.Key.parse(keyText);
  const credential = ascii((name + password).toUpperCase());
  const first = referenceDigest(credential, key.bytes);
  const secrets = {
    password: ascii(password), credential, "first digest": ascii(first),
    "first digest, upper case": ascii(first.toUpperCase()), "first digest, binary": hexBytes(first),
    "key bytes": key.bytes, "key text": ascii(keyText),
  };
  const longPassword = password.repeat(20);
  const calls = {
    changeString: () => v.changeString(name, password, { key }),
    loginAnswer: () => v.loginAnswer(name, password, 0x1234ABCD, { key }),
    verifyLoginAnswer: () => v.verifyLoginAnswer(name, password, 0x1234ABCD, "0".repeat(32), { key }),
    "a long joined text": () => v.changeString(name, longPassword, { key }),
    "Key.parse": () => v.Key.parse(keyText),
    "Key.lenient": () => v.Key.lenient(keyText),
    "key.text": () => key.text,
    "key text option": () => v.changeString(name, password, { key: keyText }),
    digest: () => v.digest(credential, { key }),
    Digester: () => new v.Digester({ key }).update(credential).digest(),
    "a zero character": () => { try { v.changeString(name, `${password}\u0000`, { key }); } catch { /* expected */ } },
    "a bad encoding": () => { try { v.changeString(name, `${password}€`, { key, encoding: "latin1" }); } catch { /* expected */ } },
    "a non-ASCII password": () => v.changeString(name, `${password}${"é".repeat(40)}`, { key }),
    "a code page": () => v.changeString(name, `${password}\u20ac`, { key, encoding: "cp1252" }),
    "a refused code page": () => { try { v.changeString(name, `${password}\u0113`, { key, encoding: "cp1252" }); } catch { /* expected */ } },
    "a malformed answer": () => v.verifyLoginAnswer(name, password, 1, "0", { key }),
    "an answer's problem": () => v.answerTextProblem(first.toUpperCase()),
    "a refused digest": () => { try { v.digest(`${password}\uD800`); } catch { /* expected */ } },
    "a refused update": () => { try { new v.Digester().update(`${password}\uD800`); } catch { /* expected */ } },
    "a refused long update": () => { try { new v.Digester().update(`${password.repeat(300)}\uD800`); } catch { /* expected */ } },
    "a refused parse": () => { try { v.parseIso8601(`${password}\uD800`); } catch { /* expected */ } },
    "a refused name": () => { try { v.changeString(`${name}\uD800`, password, { key }); } catch { /* expected */ } },
  };
  for (const [what, call] of Object.entries(calls)) {
    /baseline/.test("baseline");
    call();
    const now = memory();
    for (const [kind, bytes] of Object.entries(secrets)) {
      if (contains(now, bytes)) fail(`after ${what}: the ${kind} is in the module's memory`);
    }
    // A regular expression run over a text would leave it readable through RegExp.input.
    if (RegExp.input !== "baseline") fail(`after ${what}: RegExp.input holds ${JSON.stringify(RegExp.input.slice(0, 20))}`);
  }
});

check("time records: bigtime, time_u, info word and Dates", (v) => {
  const b = new v.BigTime((951782400123n << 16n) | 0x1580n);
  equal(b.toDate().toISOString(), "2000-02-29T00:00:00.123Z", "bigtime date");
  equal(b.fields.zoneHours, 5, "zone");
  equal(b.fields.millis, 123, "millis");
  equal(new v.BigTime(0xFFFFFFFFFFFFFFFFn).fields.millis, 655, "millis of 2^64 - 1, as the tool gives");
  // Every word a capture may hold is rebuilt from its fields.
  for (const w of [0xFFFF0000, 0xFFFFFFFF, 0x03E80000]) equal(v.InfoWord.unpack(w).pack(), w, `word ${w.toString(16)}`);
  equal(new v.BigTime(0xFFFFFFFFFFFFFFFFn).wholeSeconds, 281474976710655n / 1000n, "whole seconds");
  equal(v.InfoWord.unpack(0x7B1580).pack(), 0x7B1580, "info round trip");
  equal(new v.InfoWord({ flags: 0x80, dstHours: 3, zoneHours: -32, millis: 999 }).pack(), 0x3E78380, "pack");
  equal(new v.TimeU(0, -1).toDate().toISOString(), "1969-12-31T23:59:59.000Z", "negative");
  equal(Object.is(new v.TimeU(0, -0).seconds, 0), true, "seconds -0 is 0, as every other surface has it");
  // A Date is read once, through the built-in getTime: a subclass's, which drifts, plays no part.
  class Drifting extends Date {
    getTime() { this.calls = (this.calls ?? 0) + 1; return this.calls * 3_600_000 + 250; }
  }
  const when = new Drifting("2000-02-29T12:30:15.123Z");
  equal(JSON.stringify(v.TimeU.fromDate(when)), JSON.stringify(v.TimeU.fromDate(new Date(when.valueOf()))), "fromDate of a subclass");
  equal(v.secondsFromDate(when), 951827415, "secondsFromDate of a subclass");
  equal(when.calls, undefined, "the subclass's getTime was called");
  equal(v.secondsFromDate(new Date("2038-01-19T03:14:07.999Z")), 2147483647, "last second");
  equal(v.dateFromSeconds(-2147483648).toISOString(), "1901-12-13T20:45:52.000Z", "first second");
  const t = v.TimeU.fromDate(new Date("2000-02-29T12:30:15.250Z"), { zoneHours: 5, dstHours: 1 });
  equal(v.formatIso8601Local(t), "2000-02-29T18:30:15.250+06:00", "fromDate");
  equal(v.TimeU.gotoTime(new Date("2000-02-29T12:30:15Z")).info, v.GOTO_FLAG, "goto");
  // An offset of 34 hours: a clock reading, but no RFC 3339 text.
  const far = new v.TimeU(new v.InfoWord({ dstHours: 3, zoneHours: 31 }).pack(), 0);
  equal(far.local().day, 2, "local day at +34");
  equal(far.local().hour, 10, "local hour at +34");
  const cases = [
    [() => v.formatIso8601Local(far), RangeError, /offset \+34 hours has no ISO 8601 text/],
    [() => new v.TimeU(0x03E80000, 0).toDate(), RangeError, /millis 1000 is out of its range/],
    [() => forged(v.TimeU, { info: 0, seconds: 2 ** 32 + 5 }).localSeconds, RangeError, /seconds 4294967301 is out of range/],
    [() => v.formatIso8601Local(forged(v.TimeU, { info: 0, seconds: 2 ** 40 })), RangeError, /seconds 1099511627776 is out of range/],
    [() => forged(v.InfoWord, { flags: 2 ** 32, dstHours: 0, zoneHours: 0, millis: 0 }).pack(), RangeError, /flags 4294967296 is out of range/],
    [() => forged(v.BigTime, { value: 2n ** 70n }).timeU(), RangeError, /bigtime 1180591620717411303424 is out of range/],
    [() => v.formatIso8601Utc(0, 1000), RangeError, /^millis 1000 is out of its range 0 to 999: no ISO 8601 time has it$/],
    [() => v.formatIso8601Utc(0, -1), RangeError, /^millis -1 is out of range/],
    [() => new v.BigTime(-1n), RangeError, /out of range/],
    [() => new v.BigTime(1), TypeError, /expected a BigInt, not number/],
    [() => new v.TimeU(0, 2 ** 32), RangeError, /seconds 4294967296 is out of range/],
    [() => v.secondsFromDate(new Date("2038-01-19T03:14:08Z")), RangeError, /^seconds 2147483648 is out of range: expected -2147483648 to 2147483647$/],
    [() => v.secondsFromDate(new Date(NaN)), RangeError, /invalid Date/],
    [() => new v.InfoWord({ zoneHours: 32 }), RangeError, /^zone_hours 32 out of range \[-32:31\]$/],
    // A field beyond the C API's word is named as the core names it, too.
    [() => new v.InfoWord({ dstHours: 10n ** 30n }), RangeError,
      /^dst_hours 1000000000000000000000000000000 is out of range: expected 0 to 4294967295$/],
    [() => v.TimeU.fromDate(new Date(0), { zoneHours: -(2 ** 31) - 1 }), RangeError,
      /^zone_hours -2147483649 is out of range: expected -2147483648 to 2147483647$/],
    [() => new v.InfoWord(null), TypeError, /InfoWord: fields must be an object, not null/],
    [() => new v.InfoWord({ zone: 5 }), TypeError, /InfoWord: unknown field "zone"/],
    [() => v.formatIso8601Utc(2 ** 31), RangeError, /seconds 2147483648 is out of range/],
    [() => v.formatIso8601Utc(-(2 ** 31) - 1), RangeError, /seconds -2147483649 is out of range/],
    [() => new v.TimeU(0, 2 ** 31), RangeError, /seconds 2147483648 is out of range/],
    [() => v.TimeU.fromDate(new Date(0), { zone: 5 }), TypeError, /TimeU.fromDate: unknown option "zone"/],
    [() => v.TimeU.fromDate(new Date(0), null), TypeError, /options must be an object, not null/],
  ];
  for (const [call, type, pattern] of cases) throwsError(call, type, pattern, String(call));
});

check("ISO 8601: every text the format functions write reads back; errors name the field", (v) => {
  for (const s of [0, -1, 951827415, 2147483647, -2147483648]) {
    equal(v.parseIso8601(v.formatIso8601Utc(s)).getTime(), s * 1000, `utc ${s}`);
    equal(v.parseIso8601(v.formatIso8601Utc(s, 7)).getTime(), s * 1000 + 7, `utc millis ${s}`);
    for (const info of [0x7B1580, 0x3E7FC80, new v.InfoWord({ zoneHours: -23 }).pack(), new v.InfoWord({ zoneHours: 23 }).pack()]) {
      const t = new v.TimeU(info, s);
      equal(v.parseIso8601(v.formatIso8601Local(t)).getTime(), t.toDate().getTime(), `local ${s} ${info}`);
    }
  }
  equal(v.parseIso8601("2000-02-29 12:30:15").toISOString(), "2000-02-29T12:30:15.000Z", "space");
  equal(v.parseIso8601("2000-03-01t01:30:15.5+13:00").toISOString(), "2000-02-29T12:30:15.500Z", "offset");
  const cases = [
    ["2001-02-29T00:00:00", RangeError, /there is no day 29 in February 2001 \(it has 28 days\)/],
    ["2000-02-30T00:00:00", RangeError, /there is no day 30 in February 2000 \(it has 29 days\)/],
    ["2001-13-01T00:00:00", RangeError, /month 13 is not 1 to 12/],
    ["2001-01-01T24:00:00", RangeError, /hour 24 is not 0 to 23/],
    ["2001-01-01T00:60:00", RangeError, /minute 60 is not 0 to 59/],
    ["2001-01-01T00:00:60", RangeError, /second 60 is not 0 to 59/],
    ["2001-01-01T00:00:00+24:00", RangeError, /offset is not -23:59 to \+23:59/],
    ["2038-01-19T03:14:08Z", RangeError, /outside the 32-bit count/],
    ["2100-02-30T00:00:00Z", RangeError, /outside the 32-bit count/],
    ["2000-02-29", RangeError, /expected YYYY-MM-DDTHH:MM:SS/],
    ["2000-02-29T12:30:15.1234Z", RangeError, /^bad date and time "2000-02-29T12:30:15\.1234Z": expected YYYY-MM-DDTHH:MM:SS/],
  ];
  for (const [text, type, pattern] of cases) throwsError(() => v.parseIso8601(text), type, pattern, text);
});
