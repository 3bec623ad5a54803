// VostrelLib for JavaScript: the password strings a client presents, the keyed digest under
// them, a constant-time check of a client's answer, and the time records, computed by the
// library's own core compiled to WebAssembly, so the results are the DLL's, bit for bit.
//
// Texts are strings, encoded as UTF-8 (or as Latin-1 with { encoding: "latin1" }), or
// Uint8Arrays, taken as they are and never written. Every input is copied into the module's
// memory for the call and cleared there when it returns; the stack the core used is cleared too.
// A JavaScript string cannot be cleared by anyone: pass a Uint8Array that you fill with zeros
// afterwards when that matters.
//
// Errors: TypeError for a value of the wrong type or form (a zero character in a name or
// password, a malformed key or answer, an unknown option or encoding), RangeError for a number
// or a moment out of its range. No message holds a password or a key.
import { core } from "./module.js";

export const DEFAULT_VERSION = 0x104001;
export const JOINED_FORM_ABOVE = 0x104000;
export const GOTO_FLAG = 0x80;

const KEY_BYTES = 6;
const DIGEST_CHARS = 32;
// Inputs larger than this reach the core in windows of this size.
const WINDOW = 64 * 1024;

// ---- the module's memory --------------------------------------------------------------------

const resultAt = core.vostrel_result();
const contextBytes = core.vostrel_context_bytes();
let scratchAt = 0;
let scratchSize = 0;
let bytes = new Uint8Array(core.memory.buffer);

function view() {
  if (bytes.buffer !== core.memory.buffer) bytes = new Uint8Array(core.memory.buffer);
  return bytes;
}

// The scratch area, at least size bytes.
function scratch(size) {
  if (size > scratchSize) {
    const at = core.vostrel_scratch(size);
    if (at === 0) throw new RangeError(`vostrel: cannot grow the module's memory by ${size} bytes`);
    scratchAt = at;
    scratchSize = size;
  }
  return scratchAt;
}

function clear(at, end) {
  view().fill(0, at, end);
}

function latin1(at, count) {
  return String.fromCharCode.apply(null, view().subarray(at, at + count));
}

function words(count) {
  return new Int32Array(core.memory.buffer, resultAt, count).slice();
}

// ---- checking arguments ---------------------------------------------------------------------

function typeName(value) {
  if (value === null) return "null";
  if (typeof value === "object") return value.constructor?.name ?? "object";
  return typeof value;
}

function checkOptions(options, allowed, what) {
  if (options === undefined) return {};
  if (options === null || typeof options !== "object") {
    throw new TypeError(`${what}: options must be an object, not ${typeName(options)}`);
  }
  for (const name of Object.keys(options)) {
    if (!allowed.includes(name)) {
      throw new TypeError(`${what}: unknown option "${name}" (expected ${allowed.join(", ")})`);
    }
  }
  return options;
}

function integer(value, what, low, high) {
  if (typeof value !== "number" || !Number.isInteger(value)) {
    throw new TypeError(`${what}: expected an integer, not ${typeName(value)}`);
  }
  if (value < low || value > high) {
    throw new RangeError(`${what} ${value} is out of range: expected ${low} to ${high}`);
  }
  return value;
}

// A 32-bit word given signed or unsigned.
function word(value, what) {
  return integer(value, what, -0x80000000, 0xFFFFFFFF) >>> 0;
}

function version(value) {
  return value === undefined ? DEFAULT_VERSION : integer(value, "version", -0x80000000, 0x7FFFFFFF);
}

const LONE_SURROGATE = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/;

function encoding(value) {
  if (value === undefined) return "utf-8";
  const name = typeof value === "string" ? value.toLowerCase() : value;
  if (name === "utf-8" || name === "utf8") return "utf-8";
  if (name === "latin1" || name === "latin-1" || name === "iso-8859-1") return "latin1";
  throw new TypeError(`encoding ${typeof value === "string" ? JSON.stringify(value) : typeName(value)}` +
                      " is not supported: expected \"utf-8\" or \"latin1\"");
}

// The most bytes a text can take in the module's memory.
function capacity(text, what) {
  if (typeof text === "string") return 3 * text.length;
  if (text instanceof Uint8Array) return text.length;
  if (ArrayBuffer.isView(text)) return text.byteLength;
  if (text instanceof ArrayBuffer) return text.byteLength;
  throw new TypeError(`${what}: expected a string or a Uint8Array, not ${typeName(text)}`);
}

const encoder = new TextEncoder();

// Writes a text at at; returns its length in bytes.
function put(text, at, what, how) {
  const memory = view();
  if (typeof text !== "string") {
    const source = text instanceof Uint8Array ? text
      : ArrayBuffer.isView(text) ? new Uint8Array(text.buffer, text.byteOffset, text.byteLength)
        : new Uint8Array(text);
    memory.set(source, at);
    return source.length;
  }
  if (how === "latin1") {
    for (let i = 0; i < text.length; ++i) {
      const code = text.charCodeAt(i);
      if (code > 0xFF) {
        memory.fill(0, at, at + i);
        throw new TypeError(`${what}: character ${i + 1} cannot be written in latin1`);
      }
      memory[at + i] = code;
    }
    return text.length;
  }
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
  if (LONE_SURROGATE.test(text)) {
    throw new TypeError(`${what}: holds a lone surrogate, which UTF-8 cannot encode`);
  }
  return encoder.encodeInto(text, memory.subarray(at, at + 3 * text.length)).written;
}

// ---- keys -----------------------------------------------------------------------------------

const keyBytes = new WeakMap();

/** The six-byte key that replaces six bytes of MD5's initial state. */
export class Key {
  /** The six bytes of a key, copied. */
  constructor(raw) {
    if (!(raw instanceof Uint8Array)) {
      throw new TypeError(`Key: expected a Uint8Array of 6 bytes, not ${typeName(raw)}` +
                          (typeof raw === "string" ? " (Key.parse reads a key text)" : ""));
    }
    if (raw.length !== KEY_BYTES) {
      throw new RangeError(`Key: ${raw.length} bytes, expected exactly 6`);
    }
    keyBytes.set(this, Uint8Array.from(raw));
    Object.freeze(this);
  }

  /** Exactly twelve hexadecimal digits, either case, as the tool reads --key. */
  static parse(text) {
    if (typeof text !== "string") {
      throw new TypeError(`Key.parse: expected a key text, not ${typeName(text)}`);
    }
    // One byte a character, so the core's positions and count are characters: any character
    // beyond ASCII is written as a byte that is no digit.
    const at = scratch(text.length);
    const memory = view();
    let size = 0;
    for (const ch of text) {
      const code = ch.codePointAt(0);
      memory[at + size++] = code > 0x7F ? 0xFF : code;
    }
    const status = core.vostrel_key_parse(at, size);
    clear(at, at + size);
    if (status === -2) {
      throw new TypeError(`key: ${size} characters, expected exactly 12 hexadecimal digits ` +
                          "(0-9, A-F)");
    }
    if (status >= 0) {
      throw new TypeError(`key: character ${status + 1} is not hexadecimal, expected exactly 12 ` +
                          "hexadecimal digits (0-9, A-F)");
    }
    return takeKey();
  }

  /** The DLL's reading of a key text: its first twelve characters by the formula peers share,
   *  any characters (Latin-1). TypeError when a zero or the end comes within them. */
  static lenient(text) {
    if (typeof text !== "string") {
      throw new TypeError(`Key.lenient: expected a key text, not ${typeName(text)}`);
    }
    const head = text.slice(0, 12);
    const at = scratch(12);
    const size = put(head, at, "key", "latin1");
    const status = core.vostrel_key_lenient(at, size);
    clear(at, at + size);
    if (status !== 0) {
      throw new TypeError("key: a zero or the end within its first twelve characters: the DLL " +
                          "reads no key from such a text");
    }
    return takeKey();
  }

  /** A copy of the six bytes. */
  get bytes() {
    return Uint8Array.from(keyBytes.get(this));
  }

  /** Twelve upper-case hexadecimal digits. */
  get text() {
    const at = scratch(KEY_BYTES);
    view().set(keyBytes.get(this), at);
    core.vostrel_key_text(at);
    clear(at, at + KEY_BYTES);
    const text = latin1(resultAt, 12);
    clear(resultAt, resultAt + 12);
    return text;
  }

  equals(other) {
    if (!(other instanceof Key)) return false;
    const a = keyBytes.get(this), b = keyBytes.get(other);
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

function takeKey() {
  const key = new Key(view().subarray(resultAt, resultAt + KEY_BYTES));
  clear(resultAt, resultAt + KEY_BYTES);
  return key;
}

function toKey(key, what) {
  if (key === undefined || key === null) return null;
  if (key instanceof Key) return keyBytes.get(key);
  if (typeof key === "string") return keyBytes.get(Key.parse(key));
  throw new TypeError(`${what}: key must be a Key, a key text or null, not ${typeName(key)}`);
}

// ---- the password strings -------------------------------------------------------------------

const PASSWORD_OPTIONS = ["key", "version", "encoding"];

function credentialCall(what, name, password, options, extra, call) {
  const o = checkOptions(options, PASSWORD_OPTIONS, what);
  const key = toKey(o.key, what);
  const v = version(o.version);
  const how = encoding(o.encoding);
  // At or below 0x104000 the name plays no part: it is not read, and may be null.
  const joined = v > JOINED_FORM_ABOVE;
  if (!joined) name = "";
  const nameMost = capacity(name, "name");
  const passwordMost = capacity(password, "password");
  const total = nameMost + passwordMost + KEY_BYTES + extra;
  const at = scratch(total);
  let end = at;
  try {
    const nameSize = put(name, at, "name", how);
    end = at + nameSize;
    const passwordSize = put(password, end, "password", how);
    end += passwordSize;
    let keyAt = 0;
    if (key !== null) {
      keyAt = end;
      view().set(key, keyAt);
      end += KEY_BYTES;
    }
    const status = call(at, nameSize, at + nameSize, passwordSize, keyAt, v, end);
    if (status === 1) throw new TypeError(`${what}: the name holds a zero character`);
    if (status === 2) throw new TypeError(`${what}: the password holds a zero character`);
    return status;
  } finally {
    clear(at, at + total);
  }
}

// The 32 characters of a digest text at at. Spelled out: a call with 32 arguments is several
// times quicker than any loop or array over them.
function digestChars(m, r) {
  return String.fromCharCode(m[r], m[r + 1], m[r + 2], m[r + 3], m[r + 4], m[r + 5], m[r + 6],
    m[r + 7], m[r + 8], m[r + 9], m[r + 10], m[r + 11], m[r + 12], m[r + 13], m[r + 14], m[r + 15],
    m[r + 16], m[r + 17], m[r + 18], m[r + 19], m[r + 20], m[r + 21], m[r + 22], m[r + 23],
    m[r + 24], m[r + 25], m[r + 26], m[r + 27], m[r + 28], m[r + 29], m[r + 30], m[r + 31]);
}

function digestText() {
  const text = digestChars(view(), resultAt);
  clear(resultAt, resultAt + DIGEST_CHARS);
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

const ANSWER = /^[0-9a-f]{32}$/;

/** Whether answer is the client's correct answer, compared in constant time. TypeError when
 *  answer is not 32 lower-case hexadecimal characters. */
export function verifyLoginAnswer(name, password, challenge, answer, options) {
  const c = word(challenge, "challenge");
  if (typeof answer !== "string") {
    throw new TypeError(`verifyLoginAnswer: answer must be a string, not ${typeName(answer)}`);
  }
  if (!ANSWER.test(answer)) {
    throw new TypeError("verifyLoginAnswer: the answer is not 32 lower-case hexadecimal characters");
  }
  const status = credentialCall("verifyLoginAnswer", name, password, options, DIGEST_CHARS,
    (n, ns, p, ps, k, v, end) => {
      const memory = view();
      for (let i = 0; i < DIGEST_CHARS; ++i) memory[end + i] = answer.charCodeAt(i);
      return core.vostrel_verify_login_answer(n, ns, p, ps, c, k, v, end);
    });
  return status === 0;
}

// ---- the digest -----------------------------------------------------------------------------

/** The keyed digest of an input that arrives in pieces, in node:crypto's shape. */
export class Digester {
  #context;
  #done = false;

  constructor(options) {
    const o = checkOptions(options, ["key"], "Digester");
    const key = toKey(o.key, "Digester");
    this.#context = new Uint8Array(contextBytes);
    const at = scratch(contextBytes + KEY_BYTES);
    if (key !== null) view().set(key, at + contextBytes);
    core.vostrel_digest_init(at, key === null ? 0 : at + contextBytes);
    this.#save(at);
    clear(at + contextBytes, at + contextBytes + KEY_BYTES);
  }

  #save(at) {
    this.#context.set(view().subarray(at, at + contextBytes));
    clear(at, at + contextBytes);
  }

  #check(what) {
    if (this.#done) throw new Error(`Digester.${what}: digest() was called already`);
  }

  /** Absorbs data (a string, encoded as encoding says, or a Uint8Array); returns this. */
  update(data, encodingName) {
    this.#check("update");
    const how = encoding(encodingName);
    const most = capacity(data, "data");
    if (typeof data === "string" && most > WINDOW) {
      // A long text is encoded once, then read in windows.
      const encoded = how === "utf-8" ? encoder.encode(data) : Uint8Array.from(data, latin1Code);
      try {
        return this.update(encoded);
      } finally {
        encoded.fill(0);
      }
    }
    const at = scratch(contextBytes + Math.min(most, WINDOW));
    const dataAt = at + contextBytes;
    view().set(this.#context, at);
    let used = 0;
    try {
      if (typeof data === "string") {
        used = put(data, dataAt, "data", how);
        core.vostrel_digest_update(at, dataAt, used);
      } else {
        const source = data instanceof Uint8Array ? data
          : ArrayBuffer.isView(data) ? new Uint8Array(data.buffer, data.byteOffset, data.byteLength)
            : new Uint8Array(data);
        for (let offset = 0; offset < source.length; offset += WINDOW) {
          const piece = source.subarray(offset, offset + WINDOW);
          view().set(piece, dataAt);
          used = Math.max(used, piece.length);
          core.vostrel_digest_update(at, dataAt, piece.length);
        }
      }
      this.#save(at);
    } finally {
      clear(at, dataAt + used);
    }
    return this;
  }

  /** The digest: 16 bytes, or with "hex" its 32-character text. The digester is then done. */
  digest(format) {
    this.#check("digest");
    if (format !== undefined && format !== "hex") {
      throw new TypeError(`Digester.digest: format must be "hex" or none, not ${JSON.stringify(format)}`);
    }
    const at = scratch(contextBytes);
    view().set(this.#context, at);
    this.#context.fill(0);
    this.#done = true;
    core.vostrel_digest_final(at);
    clear(at, at + contextBytes);
    const memory = view();
    const raw = memory.slice(resultAt, resultAt + 16);
    const text = digestChars(memory, resultAt + 16);
    clear(resultAt, resultAt + 16 + DIGEST_CHARS + 1);
    return format === "hex" ? text : raw;
  }

  /** An independent digester in the same state. */
  copy() {
    this.#check("copy");
    const twin = new Digester();
    twin.#context.set(this.#context);
    return twin;
  }
}

function latin1Code(ch, i) {
  const code = ch.charCodeAt(0);
  if (code > 0xFF) throw new TypeError(`data: character ${i + 1} cannot be written in latin1`);
  return code;
}

/** The keyed digest text of data; without a key it is MD5's hex digest. */
export function digest(data, options) {
  const o = checkOptions(options, ["key", "encoding"], "digest");
  const key = toKey(o.key, "digest");
  const how = encoding(o.encoding);
  const most = capacity(data, "data");
  if (most > WINDOW) {
    return new Digester({ key: key === null ? null : new Key(key) }).update(data, how).digest("hex");
  }
  const at = scratch(most + KEY_BYTES);
  let end = at;
  try {
    const size = put(data, at, "data", how);
    end = at + size;
    if (key !== null) view().set(key, end);
    core.vostrel_digest_text(at, size, key === null ? 0 : end);
    end += KEY_BYTES;
  } finally {
    clear(at, end);
  }
  return digestText();
}

// ---- time -----------------------------------------------------------------------------------

const INT32_MIN = -0x80000000, INT32_MAX = 0x7FFFFFFF;

function signed(value, what) {
  return word(value, what) | 0;
}

/** The fields of a time_u info word (a bigtime's low 16 bits carry the first three). */
export class InfoWord {
  constructor({ flags = 0, dstHours = 0, zoneHours = 0, millis = 0 } = {}) {
    this.flags = integer(flags, "flags", 0, 255);
    this.dstHours = integer(dstHours, "dstHours", 0, 3);
    this.zoneHours = integer(zoneHours, "zoneHours", -32, 31);
    this.millis = integer(millis, "millis", 0, 65535);
    Object.freeze(this);
  }

  /** Every field as the word holds it (millis up to 65535). */
  static unpack(value) {
    core.vostrel_unpack_info(word(value, "info word"));
    const [flags, dstHours, zoneHours, millis] = words(4);
    return new InfoWord({ flags, dstHours, zoneHours, millis });
  }

  /** The word; RangeError when millis is above 999. */
  pack() {
    integer(this.millis, "millis", 0, 999);
    return core.vostrel_pack_info(this.flags, this.dstHours, this.zoneHours, this.millis) >>> 0;
  }

  /** How far the record's local time runs ahead of UTC: zone plus DST hours. */
  get offsetHours() {
    return this.zoneHours + this.dstHours;
  }
}

function millisOf(fields) {
  if (fields.millis > 999) {
    throw new RangeError(`millis ${fields.millis} is out of its range 0 to 999: no time has it`);
  }
  return fields.millis;
}

function breakdown(seconds, millis) {
  core.vostrel_breakdown(seconds);
  const [second, minute, hour, day, month, year, weekday, yearday] = words(9);
  return { year: year + 1900, month: month + 1, day, hour, minute, second, millis, weekday, yearday };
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
    return core.vostrel_local_seconds(this.seconds, this.info);
  }

  /** The moment, with the record's millis. */
  toDate() {
    return new Date(this.seconds * 1000 + millisOf(this.fields));
  }

  /** The record's local clock reading: year, month (1-12), day, hour, minute, second, millis,
   *  weekday (0 is Sunday), yearday (0-365), and offsetHours and dstHours. Every record has one,
   *  whatever its offset. */
  local() {
    const f = this.fields;
    return { ...breakdown(this.localSeconds, f.millis), offsetHours: f.offsetHours, dstHours: f.dstHours };
  }

  /** The record of a moment: its UTC seconds and millis, with the given zone and DST hours. */
  static fromDate(date, { zoneHours = 0, dstHours = 0, flags = 0 } = {}) {
    const ms = time(date, "TimeU.fromDate");
    const millis = ((ms % 1000) + 1000) % 1000;
    const info = new InfoWord({ flags, dstHours, zoneHours, millis }).pack();
    return new TimeU(info, secondsFromDate(date));
  }

  /** The goto time of a UTC date and time, as GetSwappedGotoTime builds it. */
  static gotoTime(date) {
    return new TimeU(GOTO_FLAG, secondsFromDate(date));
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

  /** The record: seconds wrap modulo 2^32 into a signed 32-bit count. */
  timeU() {
    core.vostrel_time_u_of_bigtime(BigInt.asIntN(64, this.value));
    const [info, seconds] = words(2);
    return new TimeU(info >>> 0, seconds);
  }

  /** The whole seconds since 1970, which may pass 32 bits. */
  get wholeSeconds() {
    return BigInt.asUintN(64, core.vostrel_bigtime_whole_seconds(BigInt.asIntN(64, this.value)));
  }

  get fields() {
    return InfoWord.unpack(Number(this.value & 0xFFFFn));
  }

  toDate() {
    return this.timeU().toDate();
  }

  local() {
    return this.timeU().local();
  }
}

function time(date, what) {
  if (!(date instanceof Date)) throw new TypeError(`${what}: expected a Date, not ${typeName(date)}`);
  const ms = date.getTime();
  if (Number.isNaN(ms)) throw new RangeError(`${what}: an invalid Date`);
  return ms;
}

/** The Date of a signed 32-bit count of seconds since 1970 (the library's time_t). */
export function dateFromSeconds(seconds) {
  return new Date(integer(seconds, "seconds", INT32_MIN, INT32_MAX) * 1000);
}

/** The library's time_t of a Date, to the whole second; RangeError outside the 32-bit range. */
export function secondsFromDate(date) {
  const seconds = Math.floor(time(date, "secondsFromDate") / 1000);
  if (seconds < INT32_MIN || seconds > INT32_MAX) {
    throw new RangeError(`${date.toISOString()} is outside the 32-bit count of seconds ` +
                         "(1901-12-13T20:45:52Z to 2038-01-19T03:14:07Z)");
  }
  return seconds;
}

function iso8601(clockSeconds, millis, utc, offsetHours) {
  const size = core.vostrel_format_iso8601(clockSeconds, millis, utc, offsetHours);
  const text = latin1(resultAt, size);
  clear(resultAt, resultAt + size);
  return text;
}

/** "2000-02-29T12:30:15Z", with ".123" when millis (0 to 999) is given. */
export function formatIso8601Utc(seconds, millis) {
  const m = millis === undefined ? -1 : integer(millis, "millis", 0, 999);
  return iso8601(signed(seconds, "seconds"), m, true, 0);
}

/** The local time a record denotes, with its offset: "2000-02-29T18:30:15.123+06:00".
 *  RangeError when its millis is above 999, or its offset is 24 hours or more, which RFC 3339
 *  cannot write (local() still gives the clock reading). */
export function formatIso8601Local(record) {
  if (!(record instanceof TimeU)) {
    throw new TypeError(`formatIso8601Local: expected a TimeU, not ${typeName(record)}`);
  }
  const f = record.fields;
  const millis = millisOf(f);
  if (f.offsetHours > 23 || f.offsetHours < -23) {
    throw new RangeError(`offset ${f.offsetHours > 0 ? "+" : ""}${f.offsetHours} hours has no ` +
                         "ISO 8601 text (RFC 3339 offsets run from -23:59 to +23:59)");
  }
  return iso8601(record.localSeconds, millis, false, f.offsetHours);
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
  const at = scratch(3 * text.length);
  const size = put(text, at, "text", "utf-8");
  const error = core.vostrel_parse_iso8601(at, size);
  clear(at, at + size);
  const [year, month, day, hour, minute, second, millis, , , seconds, monthDays] = words(11);
  const bad = (what) => `bad date and time ${JSON.stringify(text)}: ${what}`;
  switch (error) {
    case 0: return new Date(seconds * 1000 + Math.max(millis, 0));
    case 1: throw new TypeError(bad("expected YYYY-MM-DDTHH:MM:SS, with .mmm and Z or +HH:MM " +
                                    "optional (no zone is UTC), for example 2000-02-29T12:30:15Z"));
    case 2: throw new RangeError(bad(`month ${month} is not 1 to 12`));
    case 4: throw new RangeError(bad(`there is no day ${day} in ${MONTHS[month - 1]} ${year} ` +
                                     `(it has ${monthDays} days)`));
    case 5: throw new RangeError(bad(`hour ${hour} is not 0 to 23`));
    case 6: throw new RangeError(bad(`minute ${minute} is not 0 to 59`));
    case 7: throw new RangeError(bad(`second ${second} is not 0 to 59`));
    case 8: throw new RangeError(bad("the offset is not -23:59 to +23:59"));
    default: throw new RangeError(bad("outside the 32-bit count of seconds, 1901-12-13T20:45:52Z " +
                                      "to 2038-01-19T03:14:07Z"));
  }
}
