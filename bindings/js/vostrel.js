// VostrelLib for JavaScript: the password strings a client presents, the keyed digest under
// them, a constant-time check of a client's answer, and the time records, computed by the
// library's own core compiled to WebAssembly, so the results are the DLL's, bit for bit.
//
// Texts are strings, encoded as UTF-8 or in a code page of the library's ({ encoding: "cp1252" }),
// or Uint8Arrays, taken as they are and never written. Every input is copied into the module's
// memory for the call and cleared there when it returns or throws; the stack the core used is
// cleared too.
// A JavaScript string cannot be cleared by anyone: pass a Uint8Array that you fill with zeros
// afterwards when that matters.
//
// Errors: TypeError for a value of the wrong type or form (a zero character in a name or
// password, a malformed key, an unknown option or encoding), RangeError for a number or a moment
// out of its range. A client's answer that is malformed is not an error: it is not the right
// one. No message holds a password or a key.
import { core } from "./module.js";

// ---- the contract with the module, read from it by name ---------------------------------------

// The module exports its statuses, the layout of its results, the ISO 8601 error numbers and the
// core's constants as pairs of a name (a C text) and a 32-bit value, ended by a null name.
function readContract() {
  const words = new DataView(core.memory.buffer);
  const memory = new Uint8Array(core.memory.buffer);
  const contract = Object.create(null);
  for (let at = core.vostrel_contract(); words.getUint32(at, true) !== 0; at += 8) {
    contract[cText(memory, words.getUint32(at, true))] = words.getInt32(at + 4, true);
  }
    return checked(contract);
}

// A name the module does not give is a package built against another module: refuse to load.
function checked(contract) {
  return new Proxy(contract, {
    get(target, name) {
      if (!Object.hasOwn(target, name)) throw new Error(`vostrel: the module lacks ${String(name)}`);
      return target[name];
    },
  });
}

// The C text at an address of the module's memory (ASCII).
function cText(memory, at) {
  let end = at;
  while (memory[end] !== 0) ++end;
  return String.fromCharCode(...memory.subarray(at, end));
}

// The core's sentences, as pairs of a name and a text (C texts), ended by a null name.
function readTexts() {
  const words = new DataView(core.memory.buffer);
  const memory = new Uint8Array(core.memory.buffer);
  const texts = Object.create(null);
  for (let at = core.vostrel_texts(); words.getUint32(at, true) !== 0; at += 8) {
    texts[cText(memory, words.getUint32(at, true))] = cText(memory, words.getUint32(at + 4, true));
  }
  return checked(texts);
}

const {
  kDone, kNameHoldsZero, kPasswordHoldsZero, kWrongAnswer, kKeyLength, kKeyNotHex, kKeyUnread,
  kDigestAt, kDigestTextAt, kKeyAt, kKeyTextAt, kIsoTextAt, kBadChar, kAnswerAt,
  kAnswerFine, kAnswerLength, kAnswerUpperCase, kAnswerNotHex,
  kTmSec, kTmMin, kTmHour, kTmMday, kTmMon, kTmYear, kTmWday, kTmYday, kTmWords,
  kTimeUInfo, kTimeUSeconds, kTimeUWords, kInfoFlags, kInfoDstHours, kInfoZoneHours, kInfoMillis,
  kInfoWords, kIsoYear, kIsoMonth, kIsoDay, kIsoHour, kIsoMinute, kIsoSecond, kIsoMillis,
  kIsoSeconds, kIsoMonthDays, kIsoWords, kIsoHasOffset, kIsoOffsetMinutes, kIsoNone, kIsoPattern,
  kIsoBadMonth, kIsoBadDay,
  kIsoBadHour, kIsoBadMinute, kIsoBadSecond, kIsoBadOffset,
  kDefaultVersion, kJoinedFormAbove, kKeyBytes, kKeyTextChars, kDigestBytes, kDigestTextChars,
  kContextBytes, kGotoFlag, kFlagsMask, kDstMask, kZoneMask, kMillisShift, kMillisPerSecond,
  kMaxIso8601OffsetHours, kNoMillis, kEncodingUnknown, kUnwritable, kEncodingTextAt,
  kRecordBytesAt, kInfoWordBytes, kBigTimeBytes, kTimeUBytes,
} = readContract();
const { kGotoFractionReason, kUnknownEncodingReason } = readTexts();

/** The version a current client sends. */
export const DEFAULT_VERSION = kDefaultVersion;
/** Above this version the name and the password are upper-cased and joined. */
export const JOINED_FORM_ABOVE = kJoinedFormAbove;
/** The flag of a goto time in an info word. */
export const GOTO_FLAG = kGotoFlag;

// Inputs larger than this reach the core in windows of this size.
const WINDOW = 64 * 1024;
// The module's sizes and addresses are 32-bit: no call can take more.
const MODULE_BYTES_MOST = 2 ** 32 - 1;

// ---- the module's memory --------------------------------------------------------------------

// One layer owns the module's memory: a call claims the scratch area for its inputs, writes them,
// calls the core, reads the result area, and clears both before it returns or throws. Nothing of
// the caller's runs in between: every input is read (once) before the scratch area is claimed.

const resultAt = core.vostrel_result();
let scratchAt = 0;
let scratchSize = 0;
// A view of the whole memory. Only vostrel_scratch grows the memory (which detaches the old
// buffer), so the view is made anew after that call alone.
let bytes = new Uint8Array(core.memory.buffer);

function view() {
  return bytes;
}

// Runs work(at) over a scratch area of size bytes, then clears the area, whatever work did.
function withScratch(size, work) {
  if (size > scratchSize) {
    const at = size > MODULE_BYTES_MOST ? 0 : core.vostrel_scratch(size);
    bytes = new Uint8Array(core.memory.buffer);
    if (at === 0) {
      throw new RangeError(`vostrel: ${size} bytes do not fit in the module's memory (4 GiB at most)`);
    }
    scratchAt = at;
    scratchSize = size;
  }
  try {
    return work(scratchAt);
  } finally {
    view().fill(0, scratchAt, scratchAt + size);
  }
}

function clearResult(offset, count) {
  view().fill(0, resultAt + offset, resultAt + offset + count);
}

function latin1(at, count) {
  return String.fromCharCode.apply(null, view().subarray(at, at + count));
}

function words(count) {
  const result = new Int32Array(bytes.buffer, resultAt, count).slice();
  clearResult(0, 4 * count);
  return result;
}

// ---- encodings ------------------------------------------------------------------------------

function encodingText(size) {
  const text = latin1(resultAt + kEncodingTextAt, size);
  clearResult(kEncodingTextAt, size);
  return text;
}

/** The library's encodings, as the tool and the Python package write them: UTF-8, then every code
 *  page, each with its name ("cp1252") and its label ("cp932 (shift_jis)", the name and its
 *  others). */
export const ENCODINGS = Object.freeze(Array.from({ length: core.vostrel_encoding_count() }, (_, i) =>
  Object.freeze({ name: encodingText(core.vostrel_encoding_name(i)),
    label: encodingText(core.vostrel_encoding_label(i)) })));

// An encoding as a call uses it: the core's number for it (0 is UTF-8) and the name as given.
const UTF8 = Object.freeze({ index: 0, name: ENCODINGS[0].name });

// ---- checking arguments ---------------------------------------------------------------------

function typeName(value) {
  if (value === null) return "null";
  if (typeof value !== "object") return typeof value;
  // A message names the object's class; a getter or proxy trap that throws leaves it "object".
  try {
    const name = value.constructor?.name;
    if (typeof name === "string" && name !== "") return name;
  } catch { /* no name to give */ }
  return "object";
}

// An options object (or the fields of a record): undefined for none; every name known. The
// values of its own properties, each read once, in an object with no prototype: an inherited
// property (Object.prototype.version, say) is no option.
function checkOptions(options, allowed, what, noun = "option") {
  const own = Object.create(null);
  if (options === undefined) return own;
  if (options === null || typeof options !== "object") {
    throw new TypeError(`${what}: ${noun}s must be an object, not ${typeName(options)}`);
  }
  for (const name of Object.keys(options)) {
    if (!allowed.includes(name)) {
      throw new TypeError(`${what}: unknown ${noun} "${name}" (expected ${allowed.join(", ")})`);
    }
    own[name] = options[name];
  }
  return own;
}

// An integer given as a number or a BigInt (exact at any size, as a person types it), as a
// number in [low, high].
function integer(value, what, low, high) {
  const big = typeof value === "bigint";
  if (!big && (typeof value !== "number" || !Number.isInteger(value))) {
    throw new TypeError(`${what}: expected an integer, not ${typeName(value)}`);
  }
  if (big ? value < BigInt(low) || value > BigInt(high) : value < low || value > high) {
    throw new RangeError(`${what} ${value} is out of range: expected ${low} to ${high}`);
  }
  return Number(value);
}

const INT32_MIN = -0x80000000, INT32_MAX = 0x7FFFFFFF;

// A 32-bit word given signed or unsigned.
function word(value, what) {
  return integer(value, what, INT32_MIN, 0xFFFFFFFF) >>> 0;
}

// A signed 32-bit number, -0 as 0.
function signed(value, what) {
  return integer(value, what, INT32_MIN, INT32_MAX) | 0;
}

function version(value) {
  return value === undefined ? kDefaultVersion : signed(value, "version");
}

// The encoding of a name, as the core finds it; UTF-8 when none is given.
function encoding(value) {
  if (value === undefined) return UTF8;
  if (typeof value !== "string") {
    throw new TypeError(`encoding: expected a name such as "cp1252", not ${typeName(value)}`);
  }
  // One byte a character, any beyond ASCII a byte that no name holds.
  const index = withScratch(value.length, (at) => {
    const memory = view();
    for (let i = 0; i < value.length; ++i) {
      const code = value.charCodeAt(i);
      memory[at + i] = code > 0x7F ? 0xFF : code;
    }
    return core.vostrel_encoding_find(at, value.length);
  });
  if (index === kEncodingUnknown) {
    throw new TypeError(`encoding ${JSON.stringify(value)} ${kUnknownEncodingReason}`);
  }
  return index === 0 ? UTF8 : { index, name: value };
}

// The built-in accessors of typed arrays, data views and buffers: a caller's subclass may
// override the properties, but not these.
const accessor = (proto, name) => Object.getOwnPropertyDescriptor(proto, name).get;
const typedArray = Object.getPrototypeOf(Uint8Array.prototype);
const typedBuffer = accessor(typedArray, "buffer");
const typedOffset = accessor(typedArray, "byteOffset");
const typedLength = accessor(typedArray, "byteLength");
const viewBuffer = accessor(DataView.prototype, "buffer");
const viewOffset = accessor(DataView.prototype, "byteOffset");
const viewLength = accessor(DataView.prototype, "byteLength");
const bufferLength = accessor(ArrayBuffer.prototype, "byteLength");
const sharedLength = typeof SharedArrayBuffer === "function"
  ? accessor(SharedArrayBuffer.prototype, "byteLength") : null;
const isView = ArrayBuffer.isView;
// The name of a typed array's kind ("Uint8Array"), from the built-in getter: true of an array of
// another realm (a vm context, a frame) too, and no subclass can change it.
const typedKind = accessor(typedArray, Symbol.toStringTag);
// A built-in method that refuses a typed array whose buffer was detached, or shrank below it (a
// resizable buffer): the length and offset accessors give 0 for such an array, as for an empty one.
const typedKeys = typedArray.keys;

// A text as a call reads it: a string, or the package's own Uint8Array over the caller's bytes.
// Read through the built-in accessors alone, so no getter, species or method of the caller's runs.
function source(text, what) {
  if (typeof text === "string") return text;
  // A buffer that was transferred (detached), or a resizable one that shrank below the view,
  // holds none of the view's bytes: it is refused, never read as empty.
  const detached = () => new TypeError(`${what}: its buffer was detached (transferred) or ` +
                                       "resized below the view, so it has no bytes to read");
  const over = (buffer, offset, length) => {
    try {
      return new Uint8Array(buffer, offset, length);
    } catch {
      throw detached();
    }
  };
  if (isView(text)) {
    try {
      typedLength.call(text);
    } catch {
      // A DataView, whose offset and length accessors throw when its buffer is detached.
      const buffer = viewBuffer.call(text);
      let offset, length;
      try {
        offset = viewOffset.call(text);
        length = viewLength.call(text);
      } catch {
        throw detached();
      }
      return over(buffer, offset, length);
    }
    try {
      typedKeys.call(text);
    } catch {
      throw detached();
    }
    return over(typedBuffer.call(text), typedOffset.call(text), typedLength.call(text));
  }
  for (const byteLength of [bufferLength, sharedLength]) {
    let isBuffer = false;
    try {
      byteLength?.call(text);
      isBuffer = byteLength !== null;
    } catch { /* not a buffer of this kind */ }
    if (isBuffer) return over(text);
  }
  throw new TypeError(`${what}: expected a string or a Uint8Array, not ${typeName(text)}`);
}

// The most bytes a text (a source) can take in the module's memory: a string is written in UTF-8
// first, and a code page takes no more bytes than that.
function capacity(text) {
  return typeof text === "string" ? 3 * text.length : text.length;
}

// Whether a string holds no lone surrogate, which UTF-8 cannot encode. No regular expression:
// one would leave the text readable through RegExp.input.
const isWellFormed = String.prototype.isWellFormed;
function wellFormed(text) {
  if (typeof isWellFormed === "function") return isWellFormed.call(text);
  for (let i = 0; i < text.length; ++i) {
    const code = text.charCodeAt(i);
    if (code < 0xD800 || code > 0xDFFF) continue;
    const next = i + 1 < text.length ? text.charCodeAt(i + 1) : 0;
    if (code > 0xDBFF || next < 0xDC00 || next > 0xDFFF) return false;
    ++i;
  }
  return true;
}

const encoder = new TextEncoder();

// Writes a text (a source) into memory at at, a string in the encoding how; returns its length in
// bytes. A string in a code page is written there in UTF-8, then by the core in the code page, in
// place: memory is the module's.
function put(text, memory, at, what, how) {
  if (typeof text !== "string") {
    memory.set(text, at);
    return text.length;
  }
  const size = putUtf8(text, memory, at, what);
  if (how.index === 0) return size;
  const written = core.vostrel_encode(how.index, at, size);
  if (written === kUnwritable) {
    const bad = words(kBadChar + 1)[kBadChar];
    throw new TypeError(`${what}: character ${bad} cannot be written in ${how.name}`);
  }
  return written;
}

// A string's bytes in an encoding, in an array of their own (which the caller clears).
function encodedBytes(text, what, how) {
  if (how.index === 0) {
    if (!wellFormed(text)) throw new TypeError(`${what}: holds a lone surrogate, which UTF-8 cannot encode`);
    return encoder.encode(text);
  }
  return withScratch(capacity(text), (at) => {
    const size = put(text, view(), at, what, how);
    return view().slice(at, at + size);
  });
}

function putUtf8(text, memory, at, what) {
  // A short text of ASCII alone, the usual name or password, is written as it is read.
  if (text.length <= 64) {
    let i = 0;
    for (; i < text.length; ++i) {
      const code = text.charCodeAt(i);
      if (code >= 0x80) break;
      memory[at + i] = code;
    }
    if (i === text.length) return i;
  }
  if (!wellFormed(text)) {
    throw new TypeError(`${what}: holds a lone surrogate, which UTF-8 cannot encode`);
  }
  const { read, written } = encoder.encodeInto(text, memory.subarray(at, at + 3 * text.length));
  if (read !== text.length) throw new RangeError(`${what}: could not be written whole`);
  return written;
}

// ---- keys -----------------------------------------------------------------------------------

const keyBytes = new WeakMap();

// The six bytes of a Key the package made; TypeError for anything else, an object made from
// Key.prototype included.
function bytesOf(key, what) {
  const bytes = typeof key === "object" && key !== null ? keyBytes.get(key) : undefined;
  if (bytes === undefined) {
    throw new TypeError(`${what}: not a Key that the package made (new Key, Key.parse or Key.lenient)`);
  }
  return bytes;
}

// The six bytes the core left at kKeyAt, moved into a new array (the result area cleared).
function takeKeyBytes() {
  const key = new Uint8Array(kKeyBytes);
  key.set(view().subarray(resultAt + kKeyAt, resultAt + kKeyAt + kKeyBytes));
  clearResult(kKeyAt, kKeyBytes);
  return key;
}

// A key text read strictly, as the tool reads --key: its six bytes in a new array.
function parseKey(text) {
  if (typeof text !== "string") {
    throw new TypeError(`Key.parse: expected a key text, not ${typeName(text)}`);
  }
  // One byte a character, so the core's positions and count are characters: any character
  // beyond ASCII is written as a byte that is no digit.
  let status = kDone, size = 0;
  withScratch(text.length, (at) => {
    const memory = view();
    for (const ch of text) {
      const code = ch.codePointAt(0);
      memory[at + size++] = code > 0x7F ? 0xFF : code;
    }
    status = core.vostrel_key_parse(at, size);
  });
  if (status === kKeyLength) {
    throw new TypeError(`key: ${size} characters, expected exactly ${kKeyTextChars} hexadecimal ` +
                        "digits (0-9, A-F)");
  }
  if (status === kKeyNotHex) {
    const bad = words(kBadChar + 1)[kBadChar];
    throw new TypeError(`key: character ${bad + 1} is not hexadecimal, expected exactly ` +
                        `${kKeyTextChars} hexadecimal digits (0-9, A-F)`);
  }
  return takeKeyBytes();
}

/** The six-byte key that replaces six bytes of MD5's initial state. */
export class Key {
  /** The six bytes of a key, copied. */
  constructor(raw) {
    if (typedKind.call(raw) !== "Uint8Array") {
      throw new TypeError(`Key: expected a Uint8Array of 6 bytes, not ${typeName(raw)}` +
                          (typeof raw === "string" ? " (Key.parse reads a key text)" : ""));
    }
    const own = source(raw, "Key");
    if (own.length !== kKeyBytes) {
      throw new RangeError(`Key: ${own.length} bytes, expected exactly ${kKeyBytes}`);
    }
    keyBytes.set(this, Uint8Array.from(own));
    Object.freeze(this);
  }

  /** Exactly twelve hexadecimal digits, either case, as the tool reads --key. */
  static parse(text) {
    return keyOf(parseKey(text));
  }

  /** The DLL's reading of a key text: its first twelve bytes by the formula peers share, any
   *  bytes (a Uint8Array's, as the DLL reads a C text, or a string's in UTF-8, as every other
   *  text and the tool's argument). TypeError when a zero or the end comes within them. */
  static lenient(text) {
    if (typeof text !== "string" && typedKind.call(text) !== "Uint8Array") {
      throw new TypeError(`Key.lenient: expected a key text (a string or a Uint8Array), not ${typeName(text)}`);
    }
    const given = source(text, "key");
    // Twelve units of a string are twelve bytes at least in UTF-8; a pair is not cut in two.
    let units = kKeyTextChars;
    if (typeof given === "string" && (given.charCodeAt(units - 1) & 0xFC00) === 0xD800) ++units;
    const head = typeof given === "string" ? given.slice(0, units) : given.subarray(0, kKeyTextChars);
    const status = withScratch(3 * units, (at) =>
      core.vostrel_key_lenient(at, put(head, view(), at, "key", UTF8)));
    if (status === kKeyUnread) {
      throw new TypeError("key: a zero or the end within its first twelve characters: the DLL " +
                          "reads no key from such a text");
    }
    return keyOf(takeKeyBytes());
  }

  /** A copy of the six bytes. */
  get bytes() {
    return Uint8Array.from(bytesOf(this, "Key.bytes"));
  }

  /** Twelve upper-case hexadecimal digits. */
  get text() {
    withScratch(kKeyBytes, (at) => {
      view().set(bytesOf(this, "Key.text"), at);
      core.vostrel_key_text(at);
    });
    const text = latin1(resultAt + kKeyTextAt, kKeyTextChars);
    clearResult(kKeyTextAt, kKeyTextChars);
    return text;
  }

  equals(other) {
    const a = bytesOf(this, "Key.equals");
    if (!keyBytes.has(other)) return false;
    const b = keyBytes.get(other);
    return a.every((x, i) => x === b[i]);
  }

  toString() {
    return "Key(<6 bytes>)";
  }

  toJSON() {
    return "Key(<6 bytes>)";
  }

  [Symbol.for("nodejs.util.inspect.custom")]() {
    return "Key(<6 bytes>)";
  }
}

// A Key that holds the given array itself (one the package made for it).
function keyOf(bytes) {
  const key = Object.create(Key.prototype);
  keyBytes.set(key, bytes);
  return Object.freeze(key);
}

// A call's key: { bytes, own } with the six bytes and whether they are the call's own copy (a
// key text's), which the call fills with zeros when it is done; null for none.
function callKey(key, what) {
  if (key === undefined || key === null) return null;
  if (key instanceof Key) return { bytes: bytesOf(key, `${what}: key`), own: false };
  if (typeof key === "string") return { bytes: parseKey(key), own: true };
  throw new TypeError(`${what}: key must be a Key, a key text or null, not ${typeName(key)}`);
}

function dropKey(key) {
  if (key !== null && key.own) key.bytes.fill(0);
}

// ---- the password strings -------------------------------------------------------------------

const PASSWORD_OPTIONS = ["key", "version", "encoding"];

// Reads the options and texts once, then runs call(at, nameSize, passwordAt, passwordSize,
// keyAt, version, end) over the scratch area with extra bytes free at end.
function credentialCall(what, name, password, options, extra, call) {
  const o = checkOptions(options, PASSWORD_OPTIONS, what);
  const keyOption = o.key, versionOption = o.version, encodingOption = o.encoding;
  const v = version(versionOption);
  const how = encoding(encodingOption);
  // At or below the joined-form threshold the name plays no part: it is not read, and may be null.
  const n = v > kJoinedFormAbove ? source(name, "name") : "";
  const p = source(password, "password");
  const key = callKey(keyOption, what);
  try {
    const total = capacity(n) + capacity(p) + kKeyBytes + extra;
    const status = withScratch(total, (at) => {
      const memory = view();
      const nameSize = put(n, memory, at, "name", how);
      const passwordAt = at + nameSize;
      const passwordSize = put(p, memory, passwordAt, "password", how);
      let end = passwordAt + passwordSize, keyAt = 0;
      if (key !== null) {
        keyAt = end;
        memory.set(key.bytes, keyAt);
        end += kKeyBytes;
      }
      return call(at, nameSize, passwordAt, passwordSize, keyAt, v, end);
    });
    if (status === kNameHoldsZero) throw new TypeError(`${what}: the name holds a zero character`);
    if (status === kPasswordHoldsZero) {
      throw new TypeError(`${what}: the password holds a zero character`);
    }
    return status;
  } finally {
    dropKey(key);
  }
}

// The 32 characters of a digest text at r. Spelled out: a call with 32 arguments is several
// times quicker than any loop or array over them.
function digestChars(m, r) {
  return String.fromCharCode(m[r], m[r + 1], m[r + 2], m[r + 3], m[r + 4], m[r + 5], m[r + 6],
    m[r + 7], m[r + 8], m[r + 9], m[r + 10], m[r + 11], m[r + 12], m[r + 13], m[r + 14], m[r + 15],
    m[r + 16], m[r + 17], m[r + 18], m[r + 19], m[r + 20], m[r + 21], m[r + 22], m[r + 23],
    m[r + 24], m[r + 25], m[r + 26], m[r + 27], m[r + 28], m[r + 29], m[r + 30], m[r + 31]);
}

function digestText() {
  const text = digestChars(view(), resultAt + kDigestTextAt);
  clearResult(kDigestTextAt, kDigestTextChars);
  return text;
}

/** The password-change string: 32 lower-case hexadecimal characters. */
export function changeString(name, password, options) {
  credentialCall("changeString", name, password, options, 0,
    (n, ns, p, ps, k, v) => core.vostrel_change_string(n, ns, p, ps, k, v));
  return digestText();
}

/** The answer to a login challenge (a 32-bit number, signed or unsigned). */
export function loginAnswer(name, password, challenge, options) {
  const c = word(challenge, "challenge");
  credentialCall("loginAnswer", name, password, options, 0,
    (n, ns, p, ps, k, v) => core.vostrel_login_answer(n, ns, p, ps, c, k, v));
  return digestText();
}

/** Whether answer is the client's correct answer, compared in constant time. Any other answer,
 *  one that is not 32 lower-case hexadecimal characters included, is false: a server checks what
 *  a client sent. The answer is a string, or the bytes a client sent (a Uint8Array, as the
 *  Python package takes bytes); TypeError for anything else. */
export function verifyLoginAnswer(name, password, challenge, answer, options) {
  const c = word(challenge, "challenge");
  if (typeof answer !== "string" && !isView(answer)) {
    throw new TypeError(`verifyLoginAnswer: answer must be a string or a Uint8Array, not ${typeName(answer)}`);
  }
  const given = source(answer, "answer");
  // The core judges the text: at most one character more than an answer has is written, each
  // beyond ASCII as a byte that is no digit.
  const size = Math.min(given.length, kDigestTextChars + 1);
  const text = typeof given === "string";
  const status = credentialCall("verifyLoginAnswer", name, password, options, size,
    (n, ns, p, ps, k, v, end) => {
      const memory = view();
      for (let i = 0; i < size; ++i) {
        const code = text ? given.charCodeAt(i) : given[i];
        memory[end + i] = code > 0x7F ? 0xFF : code;
      }
      return core.vostrel_verify_login_answer(n, ns, p, ps, c, k, v, end, size);
    });
  return status === kDone;
}

/** What is wrong with a client's answer text, in the words of the C++ API's check_answer_text
 *  and the tool: its count of characters, or its first character that is upper-case or not
 *  hexadecimal; null for 32 lower-case hexadecimal characters. Counts and places are of
 *  characters (code points). The answer is not repeated. TypeError when answer is not a string. */
export function answerTextProblem(answer) {
  if (typeof answer !== "string") {
    throw new TypeError(`answerTextProblem: answer must be a string, not ${typeName(answer)}`);
  }
  // The core judges the text, one byte a character, each beyond ASCII a byte that is no digit.
  const fault = withScratch(answer.length, (at) => {
    const memory = view();
    let size = 0;
    for (let i = 0; i < answer.length; ++i) {
      const code = answer.charCodeAt(i);
      if (code >= 0xD800 && code <= 0xDBFF && i + 1 < answer.length) {
        const next = answer.charCodeAt(i + 1);
        if (next >= 0xDC00 && next <= 0xDFFF) ++i;
      }
      memory[at + size++] = code > 0x7F ? 0xFF : code;
    }
    return core.vostrel_answer_text_problem(at, size);
  });
  const n = words(kAnswerAt + 1)[kAnswerAt];
  const expected = `expected ${kDigestTextChars} lower-case hexadecimal characters`;
  switch (fault) {
    case kAnswerFine: return null;
    case kAnswerLength: return `answer: ${n} characters, ${expected}`;
    case kAnswerUpperCase:
      return `answer: character ${n} is upper-case; a client's answer is lower-case hexadecimal`;
    case kAnswerNotHex: return `answer: character ${n} is not hexadecimal, ${expected}`;
    default: throw new Error(`vostrel: the module gave the unknown answer fault ${fault}`);
  }
}

// ---- the digest -----------------------------------------------------------------------------

// Up to this many bytes a digester keeps what it absorbs, and digests them in one call at the end.
const PENDING_MOST = 4096;

/** The keyed digest of an input that arrives in pieces, in node:crypto's shape. */
export class Digester {
  #key = null;       // the key's six bytes (the digester's own copy) until the context starts
  #pending = null;   // what was absorbed and not yet digested, while there is no context
  #pendingSize = 0;
  #context = null;   // the core's context, once the input outgrows the pending bytes
  #done = false;

  constructor(options) {
    const o = checkOptions(options, ["key"], "Digester");
    const key = callKey(o.key, "Digester");
    if (key !== null) this.#key = key.own ? key.bytes : Uint8Array.from(key.bytes);
  }

  #check(what) {
    if (this.#done) throw new Error(`Digester.${what}: digest() was called already`);
  }

  // The context, started with the key and what is pending.
  #start() {
    const context = new Uint8Array(kContextBytes);
    withScratch(kContextBytes + kKeyBytes + this.#pendingSize, (at) => {
      const memory = view();
      const keyAt = at + kContextBytes, dataAt = keyAt + kKeyBytes;
      if (this.#key !== null) memory.set(this.#key, keyAt);
      core.vostrel_digest_init(at, this.#key === null ? 0 : keyAt);
      if (this.#pendingSize > 0) {
        memory.set(this.#pending.subarray(0, this.#pendingSize), dataAt);
        core.vostrel_digest_update(at, dataAt, this.#pendingSize);
      }
      context.set(memory.subarray(at, at + kContextBytes));
    });
    this.#dropPending();
    this.#context = context;
  }

  #dropPending() {
    this.#pending?.fill(0);
    this.#key?.fill(0);
    this.#pending = this.#key = null;
    this.#pendingSize = 0;
  }

  /** Absorbs data (a string, encoded as encoding says, or a Uint8Array); returns this. */
  update(data, encodingName) {
    this.#check("update");
    const how = encoding(encodingName);
    const text = source(data, "data");
    if (typeof text === "string" && how.index !== 0) {
      // A code page's bytes come from the module: they are absorbed as bytes.
      const encoded = encodedBytes(text, "data", how);
      try {
        return this.update(encoded);
      } finally {
        encoded.fill(0);
      }
    }
    const most = capacity(text);
    if (this.#context === null && this.#pendingSize + most <= PENDING_MOST) {
      const size = this.#pendingSize + most;
      if (this.#pending === null || this.#pending.length < size) {
        const grown = new Uint8Array(Math.max(64, size));
        if (this.#pending !== null) {
          grown.set(this.#pending.subarray(0, this.#pendingSize));
          this.#pending.fill(0);
        }
        this.#pending = grown;
      }
      try {
        this.#pendingSize += put(text, this.#pending, this.#pendingSize, "data", how);
      } catch (e) {
        this.#pending.fill(0, this.#pendingSize);
        throw e;
      }
      return this;
    }
    if (typeof text === "string") {
      // A long text is encoded once, into an array that is cleared whatever happens, then read
      // in windows.
      let encoded = null;
      try {
        encoded = encodedBytes(text, "data", how);
        return this.update(encoded);
      } finally {
        encoded?.fill(0);
      }
    }
    if (this.#context === null) this.#start();
    withScratch(kContextBytes + Math.min(text.length, WINDOW), (at) => {
      const memory = view();
      const dataAt = at + kContextBytes;
      memory.set(this.#context, at);
      for (let offset = 0; offset < text.length; offset += WINDOW) {
        const piece = text.subarray(offset, offset + WINDOW);
        memory.set(piece, dataAt);
        core.vostrel_digest_update(at, dataAt, piece.length);
      }
      this.#context.set(memory.subarray(at, at + kContextBytes));
    });
    return this;
  }

  /** The digest: 16 bytes, or with "hex" its 32-character text. The digester is then done. */
  digest(format) {
    this.#check("digest");
    if (format !== undefined && format !== "hex") {
      throw new TypeError(`Digester.digest: format must be "hex" or none, not ${JSON.stringify(format)}`);
    }
    this.#done = true;
    if (this.#context === null) {
      const size = this.#pendingSize, key = this.#key, pending = this.#pending;
      withScratch(kKeyBytes + size, (at) => {
        const memory = view(), dataAt = at + kKeyBytes;
        if (key !== null) memory.set(key, at);
        // A short input by a loop: quicker than a subarray made to copy it.
        if (size <= 128) {
          for (let i = 0; i < size; ++i) memory[dataAt + i] = pending[i];
        } else {
          memory.set(pending.subarray(0, size), dataAt);
        }
        core.vostrel_digest_text(dataAt, size, key === null ? 0 : at);
      });
      this.#dropPending();
    } else {
      withScratch(kContextBytes, (at) => {
        view().set(this.#context, at);
        this.#context.fill(0);
        core.vostrel_digest_final(at);
      });
    }
    const memory = view();
    const result = format === "hex" ? digestChars(memory, resultAt + kDigestTextAt)
      : memory.slice(resultAt + kDigestAt, resultAt + kDigestAt + kDigestBytes);
    // The digest and its text, in one fill.
    const first = Math.min(kDigestAt, kDigestTextAt);
    clearResult(first, Math.max(kDigestAt + kDigestBytes, kDigestTextAt + kDigestTextChars) - first);
    return result;
  }

  /** An independent digester in the same state. */
  copy() {
    this.#check("copy");
    const twin = new Digester();
    if (this.#key !== null) twin.#key = Uint8Array.from(this.#key);
    if (this.#pending !== null) twin.#pending = Uint8Array.from(this.#pending);
    twin.#pendingSize = this.#pendingSize;
    if (this.#context !== null) twin.#context = Uint8Array.from(this.#context);
    return twin;
  }
}

/** The keyed digest text of data; without a key it is MD5's hex digest. */
export function digest(data, options) {
  const o = checkOptions(options, ["key", "encoding"], "digest");
  const keyOption = o.key, encodingOption = o.encoding;
  const how = encoding(encodingOption);
  const text = source(data, "data");
  const most = capacity(text);
  const key = callKey(keyOption, "digest");
  try {
    if (most > WINDOW) {
      const d = new Digester(key === null ? undefined : { key: keyOf(key.bytes) });
      return d.update(text, how.name).digest("hex");
    }
    withScratch(kKeyBytes + most, (at) => {
      const memory = view();
      const size = put(text, memory, at + kKeyBytes, "data", how);
      if (key !== null) memory.set(key.bytes, at);
      core.vostrel_digest_text(at + kKeyBytes, size, key === null ? 0 : at);
    });
  } finally {
    dropKey(key);
  }
  clearResult(kDigestAt, kDigestBytes);
  return digestText();
}

// ---- time -----------------------------------------------------------------------------------

// Records as bytes: the core reads and writes each record's layout.

// Whether a byte order, named as Python's int.from_bytes names it, is little-endian.
function byteOrder(value, what) {
  if (value === "little") return true;
  if (value === "big") return false;
  throw new TypeError(`${what}: byteorder must be "little" or "big", not ` +
                      (typeof value === "string" ? JSON.stringify(value) : typeName(value)));
}

// Runs read(at, little) over a copy of a record's count bytes in the module's memory.
function fromBytes(data, byteorder, count, what, read) {
  const little = byteOrder(byteorder, what);
  if (typeof data === "string") throw new TypeError(`${what}: expected a Uint8Array, not string`);
  const given = source(data, what);
  if (given.length !== count) {
    throw new RangeError(`${what}: ${given.length} bytes, expected exactly ${count}`);
  }
  return withScratch(count, (at) => {
    view().set(given, at);
    return read(at, little);
  });
}

// The count bytes of a record the core wrote, moved into a new array.
function resultBytes(count) {
  const at = resultAt + kRecordBytesAt;
  const out = view().slice(at, at + count);
  clearResult(kRecordBytesAt, count);
  return out;
}

// The ranges of an info word's fields, from the core's masks.
const ZONE_LOW = -((kZoneMask + 1) / 2), ZONE_HIGH = (kZoneMask + 1) / 2 - 1;
const MILLIS_FIELD_MOST = 2 ** (32 - kMillisShift) - 1, MILLIS_MOST = kMillisPerSecond - 1;
const INFO_FIELDS = ["flags", "dstHours", "zoneHours", "millis"];

/** The fields of a time_u info word (a bigtime's low 16 bits carry the first three). */
export class InfoWord {
  constructor(fields) {
    const f = checkOptions(fields, INFO_FIELDS, "InfoWord", "field");
    const { flags = 0, dstHours = 0, zoneHours = 0, millis = 0 } = f;
    this.flags = integer(flags, "flags", 0, kFlagsMask);
    this.dstHours = integer(dstHours, "dstHours", 0, kDstMask);
    this.zoneHours = integer(zoneHours, "zoneHours", ZONE_LOW, ZONE_HIGH);
    this.millis = integer(millis, "millis", 0, MILLIS_FIELD_MOST);
    Object.freeze(this);
  }

  /** Every field as the word holds it (millis up to 65535). */
  static unpack(value) {
    core.vostrel_unpack_info(word(value, "info word"));
    const w = words(kInfoWords);
    return new InfoWord({ flags: w[kInfoFlags], dstHours: w[kInfoDstHours],
      zoneHours: w[kInfoZoneHours], millis: w[kInfoMillis] });
  }

  /** The fields of an info word in the kInfoWordBytes (4) bytes of a capture, in the byte order
   *  "little" or "big". */
  static fromBytes(data, byteorder) {
    return fromBytes(data, byteorder, kInfoWordBytes, "InfoWord.fromBytes", (at, little) =>
      InfoWord.unpack(core.vostrel_info_from_bytes(at, little) >>> 0));
  }

  /** The word's bytes, as fromBytes reads them. */
  toBytes(byteorder) {
    const little = byteOrder(byteorder, "InfoWord.toBytes");
    core.vostrel_info_to_bytes(this.pack(), little);
    return resultBytes(kInfoWordBytes);
  }

  /** The word: every field as it was given, so unpack(word).pack() is word. */
  pack() {
    // The fields read again through the constructor's checks: an object made from the prototype
    // has no others.
    const f = new InfoWord(this);
    return core.vostrel_pack_info(f.flags, f.dstHours, f.zoneHours, f.millis) >>> 0;
  }

  /** How far the record's local time runs ahead of UTC: zone plus DST hours. */
  get offsetHours() {
    return this.zoneHours + this.dstHours;
  }
}

function millisOf(fields) {
  if (fields.millis > MILLIS_MOST) {
    throw new RangeError(`millis ${fields.millis} is out of its range 0 to ${MILLIS_MOST}: no time has it`);
  }
  return fields.millis;
}

function breakdown(seconds, millis) {
  core.vostrel_breakdown(seconds);
  const w = words(kTmWords);
  return { year: w[kTmYear] + 1900, month: w[kTmMon] + 1, day: w[kTmMday], hour: w[kTmHour],
    minute: w[kTmMin], second: w[kTmSec], millis, weekday: w[kTmWday], yearday: w[kTmYday] };
}

/** The 8-byte record: an info word and UTC seconds (signed 32 bits). */
export class TimeU {
  constructor(info, seconds) {
    this.info = word(info, "info word");
    this.seconds = signed(seconds, "seconds");
    Object.freeze(this);
  }

  get fields() {
    return InfoWord.unpack(this.info);
  }

  /** UTC seconds plus the zone and DST hours, wrapping modulo 2^32 as the library does. */
  get localSeconds() {
    const t = new TimeU(this.info, this.seconds);
    return core.vostrel_local_seconds(t.seconds, t.info);
  }

  /** The moment, with the record's millis. */
  toDate() {
    const t = new TimeU(this.info, this.seconds);
    return new Date(t.seconds * 1000 + millisOf(t.fields));
  }

  /** The record's local clock reading: year, month (1-12), day, hour, minute, second, millis,
   *  weekday (0 is Sunday), yearday (0-365), and offsetHours and dstHours. Every record has one,
   *  whatever its offset. Its millis are the record's when the field holds 0 to 999; above, the
   *  reading is to the whole second (millis 0), as the library's breakdowns read no millis
   *  (fields.millis gives the field). */
  local() {
    const f = this.fields;
    const millis = f.millis > MILLIS_MOST ? 0 : f.millis;
    return { ...breakdown(this.localSeconds, millis), offsetHours: f.offsetHours, dstHours: f.dstHours };
  }

  /** The record of a moment: its UTC seconds and millis, with the given zone and DST hours. */
  static fromDate(date, options) {
    const o = checkOptions(options, ["zoneHours", "dstHours", "flags"], "TimeU.fromDate");
    const { zoneHours = 0, dstHours = 0, flags = 0 } = o;
    const ms = time(date, "TimeU.fromDate");
    const millis = ((ms % 1000) + 1000) % 1000;
    const info = new InfoWord({ flags, dstHours, zoneHours, millis }).pack();
    return new TimeU(info, secondsOfTime(ms));
  }

  /** The goto time of a UTC date and time, as GetSwappedGotoTime builds it: to the whole second,
   *  so a Date with a fraction of a second is a RangeError. */
  static gotoTime(date) {
    const ms = time(date, "TimeU.gotoTime");
    if (ms % 1000 !== 0) {
      throw new RangeError(`TimeU.gotoTime: ${new Date(ms).toISOString()} ${kGotoFractionReason}`);
    }
    return new TimeU(kGotoFlag, secondsOfTime(ms));
  }

  /** The record in kTimeUBytes (8) bytes of a capture: the info word, then the seconds, each in
   *  the byte order "little" or "big". */
  static fromBytes(data, byteorder) {
    return fromBytes(data, byteorder, kTimeUBytes, "TimeU.fromBytes", (at, little) => {
      core.vostrel_time_u_from_bytes(at, little);
      const w = words(kTimeUWords);
      return new TimeU(w[kTimeUInfo] >>> 0, w[kTimeUSeconds]);
    });
  }

  /** The record's bytes, as fromBytes reads them. */
  toBytes(byteorder) {
    const little = byteOrder(byteorder, "TimeU.toBytes");
    const t = new TimeU(this.info, this.seconds);
    core.vostrel_time_u_to_bytes(t.info, t.seconds, little);
    return resultBytes(kTimeUBytes);
  }
}

/** Milliseconds since 1970 shifted left by 16, an info word's low half below (a BigInt). */
export class BigTime {
  constructor(value) {
    if (typeof value !== "bigint") {
      throw new TypeError(`BigTime: expected a BigInt, not ${typeName(value)}`);
    }
    if (value < 0n || value > 0xFFFFFFFFFFFFFFFFn) {
      throw new RangeError(`bigtime ${value} is out of range: expected 0 to 2^64 - 1`);
    }
    this.value = value;
    Object.freeze(this);
  }

  /** The bigtime in the kBigTimeBytes (8) bytes of a capture, in the byte order "little" or
   *  "big". */
  static fromBytes(data, byteorder) {
    return fromBytes(data, byteorder, kBigTimeBytes, "BigTime.fromBytes", (at, little) =>
      new BigTime(BigInt.asUintN(64, core.vostrel_bigtime_from_bytes(at, little))));
  }

  /** The bigtime's bytes, as fromBytes reads them. */
  toBytes(byteorder) {
    const little = byteOrder(byteorder, "BigTime.toBytes");
    core.vostrel_bigtime_to_bytes(BigInt.asIntN(64, new BigTime(this.value).value), little);
    return resultBytes(kBigTimeBytes);
  }

  /** The record: seconds wrap modulo 2^32 into a signed 32-bit count. */
  timeU() {
    core.vostrel_time_u_of_bigtime(BigInt.asIntN(64, new BigTime(this.value).value));
    const w = words(kTimeUWords);
    return new TimeU(w[kTimeUInfo] >>> 0, w[kTimeUSeconds]);
  }

  /** The whole seconds since 1970, which may pass 32 bits. */
  get wholeSeconds() {
    const value = new BigTime(this.value).value;
    return BigInt.asUintN(64, core.vostrel_bigtime_whole_seconds(BigInt.asIntN(64, value)));
  }

  /** The fields of the record's info word: the low 16 bits' flags, DST and zone hours, and the
   *  millis of the moment. */
  get fields() {
    return this.timeU().fields;
  }

  toDate() {
    return this.timeU().toDate();
  }

  local() {
    return this.timeU().local();
  }
}

// A Date's time value, read once through the built-in method: a subclass's getTime plays no
// part, and a Date of another realm is a Date.
const dateTime = Date.prototype.getTime;
function time(date, what) {
  let ms;
  try {
    ms = dateTime.call(date);
  } catch {
    throw new TypeError(`${what}: expected a Date, not ${typeName(date)}`);
  }
  if (Number.isNaN(ms)) throw new RangeError(`${what}: an invalid Date`);
  return ms;
}

// The whole seconds of a time value; RangeError outside the 32-bit count.
function secondsOfTime(ms) {
  const seconds = Math.floor(ms / 1000);
  if (seconds < INT32_MIN || seconds > INT32_MAX) {
    throw new RangeError(`${new Date(ms).toISOString()} is outside the 32-bit count of seconds ` +
                         "(1901-12-13T20:45:52Z to 2038-01-19T03:14:07Z)");
  }
  return seconds;
}

/** The Date of a signed 32-bit count of seconds since 1970 (the library's time_t). */
export function dateFromSeconds(seconds) {
  return new Date(signed(seconds, "seconds") * 1000);
}

/** The library's time_t of a Date, to the whole second; RangeError outside the 32-bit range. */
export function secondsFromDate(date) {
  return secondsOfTime(time(date, "secondsFromDate"));
}

function iso8601(seconds, millis, utc, offsetHours) {
  const size = core.vostrel_format_iso8601(seconds, millis, utc, offsetHours);
  const text = latin1(resultAt + kIsoTextAt, size);
  clearResult(kIsoTextAt, size);
  return text;
}

/** "2000-02-29T12:30:15Z", with ".123" when millis (0 to 999) is given; null is none, as a
 *  key of null is (and Python's None). */
export function formatIso8601Utc(seconds, millis) {
  const s = signed(seconds, "seconds");
  const m = millis === undefined || millis === null ? kNoMillis : integer(millis, "millis", 0, MILLIS_MOST);
  return iso8601(s, m, true, 0);
}

/** The local time a record denotes, with its offset: "2000-02-29T18:30:15.123+06:00".
 *  RangeError when its millis is above 999, or its offset is 24 hours or more, which RFC 3339
 *  cannot write (local() still gives the clock reading). */
export function formatIso8601Local(record) {
  if (!(record instanceof TimeU)) {
    throw new TypeError(`formatIso8601Local: expected a TimeU, not ${typeName(record)}`);
  }
  const t = new TimeU(record.info, record.seconds);
  const f = t.fields;
  const millis = millisOf(f);
  if (f.offsetHours > kMaxIso8601OffsetHours || f.offsetHours < -kMaxIso8601OffsetHours) {
    throw new RangeError(`offset ${f.offsetHours > 0 ? "+" : ""}${f.offsetHours} hours has no ` +
                         "ISO 8601 text (RFC 3339 offsets run from -23:59 to +23:59)");
  }
  return iso8601(t.seconds, millis, false, f.offsetHours);
}

/** The offset an ISO 8601 text writes (+HH:MM or -HH:MM), in minutes ahead of UTC; null for "Z"
 *  or no zone, which are UTC. TypeError or RangeError as parseIso8601 for a text it refuses. */
export function parseIso8601Offset(text) {
  parseIso8601(text);
  withScratch(3 * text.length, (at) =>
    core.vostrel_parse_iso8601(at, put(text, view(), at, "text", UTF8)));
  const w = words(kIsoWords);
  return w[kIsoHasOffset] === 1 ? w[kIsoOffsetMinutes] : null;
}

const MONTHS = ["January", "February", "March", "April", "May", "June", "July", "August",
  "September", "October", "November", "December"];

/** Reads "YYYY-MM-DDTHH:MM:SS", then optionally ".mmm" (one to three digits) and "Z" or
 *  "+HH:MM"/"-HH:MM" (none is UTC); every text the format functions write. The moment as a Date
 *  (with its millis); TypeError for a malformed text, RangeError for a field or a moment out of
 *  its range. */
export function parseIso8601(text) {
  if (typeof text !== "string") {
    throw new TypeError(`parseIso8601: expected a string, not ${typeName(text)}`);
  }
  const error = withScratch(3 * text.length, (at) =>
    core.vostrel_parse_iso8601(at, put(text, view(), at, "text", UTF8)));
  const w = words(kIsoWords);
  const bad = (what) => `bad date and time ${JSON.stringify(text)}: ${what}`;
  switch (error) {
    case kIsoNone: return new Date(w[kIsoSeconds] * 1000 + Math.max(w[kIsoMillis], 0));
    case kIsoPattern: throw new TypeError(bad("expected YYYY-MM-DDTHH:MM:SS, with .mmm and Z or " +
                                    "+HH:MM optional (no zone is UTC), for example 2000-02-29T12:30:15Z"));
    case kIsoBadMonth: throw new RangeError(bad(`month ${w[kIsoMonth]} is not 1 to 12`));
    case kIsoBadDay: throw new RangeError(bad(`there is no day ${w[kIsoDay]} in ` +
      `${MONTHS[w[kIsoMonth] - 1]} ${w[kIsoYear]} (it has ${w[kIsoMonthDays]} days)`));
    case kIsoBadHour: throw new RangeError(bad(`hour ${w[kIsoHour]} is not 0 to 23`));
    case kIsoBadMinute: throw new RangeError(bad(`minute ${w[kIsoMinute]} is not 0 to 59`));
    case kIsoBadSecond: throw new RangeError(bad(`second ${w[kIsoSecond]} is not 0 to 59`));
    case kIsoBadOffset: throw new RangeError(bad("the offset is not -23:59 to +23:59"));
    default: throw new RangeError(bad("outside the 32-bit count of seconds, 1901-12-13T20:45:52Z " +
                                      "to 2038-01-19T03:14:07Z"));
  }
}
