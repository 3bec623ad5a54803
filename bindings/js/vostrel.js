// VostrelLib for JavaScript: the password strings a client presents, the keyed digest under
// them, a constant-time check of a client's answer, and the time records, computed by the
// library's C API compiled to WebAssembly, so the results are the DLL's, bit for bit.
//
// Texts are strings, encoded as UTF-8 or in a code page of the library's ({ encoding: "cp1252" }),
// or Uint8Arrays, taken as they are and never written. Every input is copied into the module's
// memory for the call and cleared there when it returns or throws; the core clears the stack it
// used. A JavaScript string cannot be cleared by anyone: pass a Uint8Array that you fill with
// zeros afterwards when that matters.
//
// Errors: every refusal of the library (a zero character in a password, a malformed key, an
// unknown encoding, a field or a moment out of its range) is a RangeError whose message is the
// library's own sentence, the same on every surface; a TypeError is a value of the wrong
// JavaScript type (or an integer that is not one, an unknown option); a RangeError also for a
// number the C API's argument cannot hold. A client's answer that is malformed is not an error:
// it is not the right one. No message holds a password or a key.
import { core } from "./module.js";

// ---- the contract with the module, read from it by name ---------------------------------------

// The module's table: entries of a name's address, a kinds text's address, a value and a group,
// ended by group 0. Groups: 1 a function (its kinds and count of parameters), 2 a record (its
// size), 3 a field ("record.field": its kind and offset), 4 a constant.
function readTable() {
  const words = new DataView(core.memory.buffer);
  const memory = new Uint8Array(core.memory.buffer);
  const table = { functions: new Map(), records: new Map(), fields: new Map(), constants: new Map() };
  const groups = [null, table.functions, table.records, table.fields, table.constants];
  for (let at = core.vostrel_wasm_table(); words.getInt32(at + 12, true) !== 0; at += 16) {
    const name = cText(memory, words.getUint32(at, true));
    groups[words.getInt32(at + 12, true)].set(name, {
      kinds: cText(memory, words.getUint32(at + 4, true)), value: words.getInt32(at + 8, true) });
  }
  return table;
}

// The C text at an address of the module's memory (ASCII).
function cText(memory, at) {
  let end = at;
  while (memory[end] !== 0) ++end;
  return String.fromCharCode(...memory.subarray(at, end));
}

const table = readTable();
// A name the module does not give is a package built against another module: it refuses to load.
const lacking = (what) => { throw new Error(`vostrel: the module lacks ${what}`); };
const constant = (name) => table.constants.get(name)?.value ?? lacking(name);
const sizeOf = (record) => table.records.get(record)?.value ?? lacking(record);
const offsetOf = (record, field, kind) => {
  const f = table.fields.get(`${record}.${field}`);
  if (f === undefined || f.kinds !== kind) lacking(`${record}.${field} of kind ${kind}`);
  return f.value;
};

// The functions the package calls, with the kinds it passes (the module's letters: i and u 32
// bits, z a size, l and q 64 bits as BigInts, p an address, r a record by address, v nothing);
// each checked against the module's own signature and the count of parameters of its export.
const CALLS = {
  vostrel_is_joined_form: "i(i)",
  vostrel_key_parse: "i(pzpp)", vostrel_key_parse_lenient: "i(pzpp)", vostrel_key_text: "v(pp)",
  vostrel_change_string: "i(pzpzpipp)", vostrel_login_answer: "i(pzpzupipp)",
  vostrel_verify_login_answer: "i(pzpzupipzp)", vostrel_check_answer_text: "i(pzp)",
  vostrel_digest: "v(pzpp)", vostrel_digest_text: "v(pzpp)", vostrel_digest_init: "v(pp)",
  vostrel_digest_update: "v(ppz)", vostrel_digest_final: "v(pp)", vostrel_digest_final_text: "v(pp)",
  vostrel_civil_from_seconds: "v(ip)",
  vostrel_info_unpack: "v(up)", vostrel_info_pack: "i(ppp)", vostrel_info_offset_hours: "i(p)",
  vostrel_time_u_local_seconds: "i(r)",
  vostrel_bigtime_whole_seconds: "q(q)", vostrel_bigtime_to_time_u: "r(q)",
  vostrel_time_u_to_bytes: "v(rip)", vostrel_time_u_from_bytes: "r(pi)",
  vostrel_bigtime_to_bytes: "v(qip)", vostrel_bigtime_from_bytes: "q(pi)",
  vostrel_record_size_check: "i(pzzp)",
  vostrel_format_iso8601_utc: "i(iippp)", vostrel_format_iso8601_local: "i(rippp)",
  vostrel_parse_iso8601: "i(pzpp)", vostrel_parse_goto_time: "i(pzpp)",
  vostrel_parse_time_t: "i(pzpp)", vostrel_parse_time_u: "i(pzppp)",
  vostrel_parse_hex_bytes: "i(pzpzpp)",
  vostrel_encoding_count: "z()", vostrel_encoding_find: "i(pzpp)", vostrel_encoding_name: "z(zp)",
  vostrel_encoding_label: "z(zp)", vostrel_encode: "i(zppzpzpp)",
  vostrel_parse_integer: "i(ppzlqpp)", vostrel_check_integer: "i(piqlqp)",
};
for (const [name, kinds] of Object.entries(CALLS)) {
  const f = table.functions.get(name);
  if (f === undefined || typeof core[name] !== "function") lacking(name);
  if (f.kinds !== kinds || core[name].length !== f.value) {
    throw new Error(`vostrel: the module's ${name} is ${f.kinds}, the package calls ${kinds}`);
  }
}

const OK = constant("VOSTREL_OK"), ERROR_ARGUMENT = constant("VOSTREL_ERROR_ARGUMENT"),
  ERROR_ANSWER = constant("VOSTREL_ERROR_ANSWER"), ERROR_MISMATCH = constant("VOSTREL_ERROR_MISMATCH"),
  ERROR_RANGE = constant("VOSTREL_ERROR_RANGE");
const KEY_BYTES = constant("VOSTREL_KEY_BYTES"), KEY_TEXT_CHARS = constant("VOSTREL_KEY_TEXT_CHARS"),
  DIGEST_BYTES = constant("VOSTREL_DIGEST_BYTES"), DIGEST_TEXT_CHARS = constant("VOSTREL_DIGEST_TEXT_CHARS");
const INFO_WORD_BYTES = constant("VOSTREL_INFO_WORD_BYTES"), TIME_U_BYTES = constant("VOSTREL_TIME_U_BYTES"),
  BIGTIME_BYTES = constant("VOSTREL_BIGTIME_BYTES"), ISO8601_CAPACITY = constant("VOSTREL_ISO8601_CAPACITY"),
  NO_MILLIS = constant("VOSTREL_NO_MILLIS"), LABEL_CAPACITY = constant("VOSTREL_ENCODING_LABEL_CAPACITY");
// A record's size and the offsets of the fields the package reads ("name:kind", each checked for
// that kind), by the fields' names in camelCase.
function layout(record, fields) {
  const out = { size: sizeOf(record) };
  for (const [name, kind] of fields.split(" ").map((f) => f.split(":"))) {
    out[name.replace(/_(.)/g, (_, c) => c.toUpperCase())] = offsetOf(record, name, kind);
  }
  return out;
}
const ERROR = layout("vostrel_error", "kind:i length:z message:a");
const CIVIL = layout("vostrel_civil", "year:i month:i day:i hour:i minute:i second:i weekday:i yearday:i");
const INFO = layout("vostrel_info", "flags:u dst_hours:u zone_hours:i millis:u");
const TIME_U = layout("vostrel_time_u", "info:u seconds:i");
const ISO = layout("vostrel_iso8601_time", "seconds:i millis:i has_offset:i offset_minutes:i");
const STATE_BYTES = sizeOf("vostrel_digest_state");

/** The version a current client sends. */
export const DEFAULT_VERSION = constant("VOSTREL_DEFAULT_VERSION");
/** Above this version the name and the password are upper-cased and joined. */
export const JOINED_FORM_ABOVE = constant("VOSTREL_JOINED_FORM_ABOVE");
/** The flag of a goto time in an info word. */
export const GOTO_FLAG = constant("VOSTREL_GOTO_FLAG");

// Inputs larger than this reach the core in windows of this size.
const WINDOW = 64 * 1024;
// The module's sizes and addresses are 32-bit: no call can take more.
const MODULE_BYTES_MOST = 2 ** 32 - 1;

// ---- the module's memory --------------------------------------------------------------------

// One layer owns the module's memory: a call claims the scratch area for its inputs and results,
// writes them, calls the core, reads the results, and clears what it used before it returns or
// throws. Nothing of the caller's runs in between: every input is read (once) before the scratch
// area is claimed. The scratch area begins with the error record the core fills when it refuses
// (the refusal clears it after reading its sentence); a call's own bytes follow it.

const OUT_BYTES = 8;
let errorAt = 0;
let scratchSize = 0;
// A view of the whole memory. Only vostrel_wasm_scratch grows the memory (which detaches the old
// buffer), so the view is made anew after that call alone.
let bytes = new Uint8Array(core.memory.buffer);
let words = new DataView(core.memory.buffer);

// Runs work(at) over size bytes of the scratch area, then clears them, whatever work did.
function withScratch(size, work) {
  if (size > scratchSize) {
    const total = ERROR.size + OUT_BYTES + size;
    const base = total > MODULE_BYTES_MOST ? 0 : core.vostrel_wasm_scratch(total);
    bytes = new Uint8Array(core.memory.buffer);
    words = new DataView(core.memory.buffer);
    if (base === 0) {
      throw new RangeError(`vostrel: ${size} bytes do not fit in the module's memory (4 GiB at most)`);
    }
    errorAt = base;
    scratchSize = size;
  }
  const at = errorAt + ERROR.size + OUT_BYTES;
  try {
    return work(at);
  } finally {
    bytes.fill(0, at - OUT_BYTES, at + size);
  }
}

// Where the core writes a call's one number (a length, an index, a word), before the call's bytes.
function outAt() {
  return errorAt + ERROR.size;
}

const decoder = new TextDecoder();

// The core's refusal: its sentence, as a RangeError (a refusal of the package's own arguments,
// VOSTREL_ERROR_ARGUMENT, is a fault of the package: an Error). The record is cleared.
function refusal() {
  const kind = words.getInt32(errorAt + ERROR.kind, true);
  const length = words.getUint32(errorAt + ERROR.length, true);
  const at = errorAt + ERROR.message;
  const message = decoder.decode(bytes.subarray(at, at + Math.min(length, ERROR.size - ERROR.message)));
  bytes.fill(0, errorAt, errorAt + ERROR.size);
  return kind === ERROR_ARGUMENT ? new Error(`vostrel: ${message}`) : new RangeError(message);
}

// A status of the core: nothing when OK, else its refusal thrown.
function done(status) {
  if (status !== OK) throw refusal();
}

function latin1(at, count) {
  return String.fromCharCode.apply(null, bytes.subarray(at, at + count));
}

// ---- encodings ------------------------------------------------------------------------------

function encodingText(call, index) {
  return withScratch(LABEL_CAPACITY, (at) => latin1(at, call(index, at)));
}

/** The library's encodings, as the tool and the Python package write them: UTF-8, then every code
 *  page, each with its name ("cp1252") and its label ("cp932 (shift_jis)", the name and its
 *  others). */
export const ENCODINGS = Object.freeze(Array.from({ length: core.vostrel_encoding_count() }, (_, i) =>
  Object.freeze({ name: encodingText(core.vostrel_encoding_name, i),
    label: encodingText(core.vostrel_encoding_label, i) })));

// An encoding as a call uses it: the core's number for it (0 is UTF-8).
const UTF8 = Object.freeze({ index: 0 });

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

const INT64_MIN = -(2n ** 63n), INT64_MAX = 2n ** 63n - 1n, UINT64_MAX = 2n ** 64n - 1n;

// The caller's name for an integer, zero-terminated at at, for the core's sentence; the address
// after it.
function putSubject(what, at) {
  const size = utf8Into(what, bytes, at);
  bytes[at + size] = 0;
  return at + size + 1;
}

// The core's refusal of a BigInt outside [low, high] (BigInts), in its words: its sign and
// magnitude, or beyond 64 bits its decimal text, which the core reads as a person types it.
function outOfRange(value, what, low, high) {
  const magnitude = value < 0n ? -value : value;
  const text = magnitude > UINT64_MAX ? value.toString() : "";
  return withScratch(3 * what.length + 1 + text.length, (at) => {
    const textAt = putSubject(what, at);
    if (text === "") {
      done(core.vostrel_check_integer(at, value < 0n ? 1 : 0, magnitude, low, high, errorAt));
    } else {
      utf8Into(text, bytes, textAt);
      done(core.vostrel_parse_integer(at, textAt, text.length, low, high, outAt(), errorAt));
    }
    throw new Error(`vostrel: ${what} ${value} lies in ${low} to ${high}`);
  });
}

// An integer given as a number or a BigInt (exact at any size, as a person types it), as a
// number in [low, high]: the values the C API's argument can hold.
function integer(value, what, low, high) {
  const big = typeof value === "bigint";
  if (!big && (typeof value !== "number" || !Number.isInteger(value))) {
    throw new TypeError(`${what}: expected an integer, not ${typeName(value)}`);
  }
  if (big ? value < BigInt(low) || value > BigInt(high) : value < low || value > high) {
    throw outOfRange(BigInt(value), what, BigInt(low), BigInt(high));
  }
  return Number(value);
}

/** The bytes of a hexadecimal text as a capture is pasted ("80 15 7b", "80:15:7B",
 *  "0x80157b"): pairs of digits, in groups separated by spaces, colons or commas, 0x allowed
 *  before each group, and each group whole bytes when there are more than one. RangeError, in the
 *  core's words, for a character that is no digit, a group that is only its 0x, a group that is
 *  no whole bytes or an odd count of digits. */
export function bytesFromHex(text) {
  if (typeof text !== "string") {
    throw new TypeError(`bytesFromHex: expected a string, not ${typeName(text)}`);
  }
  return withScratch(capacity(text), (at) => {
    const size = utf8Into(text, bytes, at);
    done(core.vostrel_parse_hex_bytes(at, size, at + size, size >>> 1, outAt(), errorAt));
    return bytes.slice(at + size, at + size + words.getUint32(outAt(), true));
  });
}

/** The integer a person typed, read by the library's one grammar (the tool's): decimal, or
 *  hexadecimal after 0x, with one optional leading minus and nothing else (no plus, no space).
 *  A BigInt, exact at any size: the range is that of the call it is given to, which refuses a
 *  value beyond it in the same words as the tool. RangeError, in the core's words, naming it
 *  as what ("challenge"), for a text that is no integer. */
export function parseInteger(text, what = "number") {
  if (typeof text !== "string") {
    throw new TypeError(`parseInteger: expected a string, not ${typeName(text)}`);
  }
  if (typeof what !== "string") {
    throw new TypeError(`parseInteger: expected a string for what, not ${typeName(what)}`);
  }
  return withScratch(OUT_BYTES + 3 * what.length + 1 + capacity(text), (at) => {
    const subject = at + OUT_BYTES;
    // The text's bytes as they are, a lone surrogate's too, for the core to read or quote.
    const from = putSubject(what, subject);
    const size = utf8Into(text, bytes, from);
    // The widest ranges the core gives back: the signed 64-bit values, then the unsigned ones.
    let status = core.vostrel_parse_integer(subject, from, size, INT64_MIN, INT64_MAX, at, errorAt);
    if (status === OK) return words.getBigInt64(at, true);
    if (status === ERROR_RANGE) {
      status = core.vostrel_parse_integer(subject, from, size, 0n, UINT64_MAX, at, errorAt);
      if (status === OK) return words.getBigUint64(at, true);
    }
    if (status !== ERROR_RANGE) done(status);
    // An integer beyond 64 bits, which the core has read as one: its digits, as BigInt reads them.
    bytes.fill(0, errorAt, errorAt + ERROR.size);
    return text.startsWith("-") ? -BigInt(text.slice(1)) : BigInt(text);
  });
}

const INT32_MIN = -0x80000000, INT32_MAX = 0x7FFFFFFF, UINT32_MAX = 0xFFFFFFFF;

// A 32-bit word given signed or unsigned.
function word(value, what) {
  return integer(value, what, INT32_MIN, UINT32_MAX) >>> 0;
}

// A signed 32-bit number, -0 as 0.
function signed(value, what) {
  return integer(value, what, INT32_MIN, INT32_MAX) | 0;
}

// An unsigned 32-bit number.
function unsigned(value, what) {
  return integer(value, what, 0, UINT32_MAX);
}

function version(value) {
  return value === undefined ? DEFAULT_VERSION : signed(value, "version");
}

// The encoding of a name, as the core finds it; UTF-8 when none is given.
function encoding(value) {
  if (value === undefined) return UTF8;
  if (typeof value !== "string") {
    throw new TypeError(`encoding: expected a name such as "cp1252", not ${typeName(value)}`);
  }
  // A name is no secret: its bytes go to the core as they are, which quotes them when it refuses.
  const index = withScratch(3 * value.length, (at) => {
    done(core.vostrel_encoding_find(at, utf8Into(value, bytes, at), outAt(), errorAt));
    return words.getUint32(outAt(), true);
  });
  return index === 0 ? UTF8 : { index };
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

// ---- texts in the module's memory -------------------------------------------------------------

// The most bytes a text (a source) takes in the module's memory: a string is written there in
// UTF-8 (three bytes a UTF-16 unit at most), then, when the core writes it again (in a code page,
// or to check it), beside itself; a code page takes no more bytes than UTF-8.
// A string takes room for its UTF-8, for its bytes in a code page, and for the argument's name
// that the core gives when it refuses the text.
const SUBJECT_ROOM = 16;
function capacity(text) {
  return typeof text === "string" ? 6 * text.length + SUBJECT_ROOM : text.length;
}

// Whether a string holds no lone surrogate. No regular expression: one would leave the text
// readable through RegExp.input.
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

// Writes a string's UTF-8 bytes into memory at at; returns their count. A lone surrogate, which
// has no UTF-8, is written as the three bytes of its number (not UTF-8), for the core to refuse
// or to read as what it is not.
function utf8Into(text, memory, at) {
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
  if (wellFormed(text)) return encoder.encodeInto(text, memory.subarray(at, at + 3 * text.length)).written;
  let size = 0;
  for (const ch of text) {
    // The code point in one to four bytes: a lead byte, then six bits a byte.
    const code = ch.codePointAt(0);
    const more = code < 0x80 ? 0 : code < 0x800 ? 1 : code < 0x10000 ? 2 : 3;
    memory[at + size++] = [0, 0xC0, 0xE0, 0xF0][more] | (code >> (6 * more));
    for (let k = more - 1; k >= 0; --k) memory[at + size++] = 0x80 | ((code >> (6 * k)) & 0x3F);
  }
  return size;
}

// Writes a text (a source) into the module's memory at at (capacity(text) bytes free there), a
// string in the encoding how as the core writes it, which refuses a lone surrogate and a
// character the code page lacks; returns where its bytes are and their count (in placed, which
// the caller reads at once).
const placed = { at: 0, size: 0 };
function put(text, at, how, what) {
  placed.at = at;
  if (typeof text !== "string") {
    bytes.set(text, at);
    placed.size = text.length;
    return placed;
  }
  const size = utf8Into(text, bytes, at);
  placed.size = size;
  // ASCII alone (a byte a unit) or well-formed, a string's UTF-8 is what the core would write.
  if (how.index === 0 && (size === text.length || wellFormed(text))) return placed;
  const out = at + 3 * text.length;
  const subject = out + 3 * text.length;
  for (let i = 0; i < what.length; ++i) bytes[subject + i] = what.charCodeAt(i);
  bytes[subject + what.length] = 0;
  done(core.vostrel_encode(how.index, subject, at, size, out, 3 * text.length, outAt(), errorAt));
  placed.at = out;
  placed.size = words.getUint32(outAt(), true);
  return placed;
}

// A string's bytes in an encoding, in an array of their own (which the caller clears).
function encodedBytes(text, how) {
  return withScratch(capacity(text), (at) => {
    const { at: from, size } = put(text, at, how, "data");
    return bytes.slice(from, from + size);
  });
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

// A key text read by the core (strictly, or as the DLL reads one): its bytes in a new array.
function readKey(text, read) {
  return withScratch(KEY_BYTES + capacity(text), (at) => {
    const { at: from, size } = put(text, at + KEY_BYTES, UTF8, "key");
    done(read(from, size, at, errorAt));
    const key = new Uint8Array(KEY_BYTES);
    key.set(bytes.subarray(at, at + KEY_BYTES));
    return key;
  });
}

function parseKey(text) {
  if (typeof text !== "string") {
    throw new TypeError(`Key.parse: expected a key text, not ${typeName(text)}`);
  }
  return readKey(text, core.vostrel_key_parse);
}

/** The six-byte key that replaces six bytes of MD5's initial state. */
export class Key {
  /** The six bytes of a key, copied. */
  constructor(raw) {
    if (typedKind.call(raw) !== "Uint8Array") {
      throw new TypeError(`Key: expected a Uint8Array of ${KEY_BYTES} bytes, not ${typeName(raw)}` +
                          (typeof raw === "string" ? " (Key.parse reads a key text)" : ""));
    }
    const own = source(raw, "Key");
    if (own.length !== KEY_BYTES) {
      throw new RangeError(`Key: ${own.length} bytes, expected exactly ${KEY_BYTES}`);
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
   *  text and the tool's argument). */
  static lenient(text) {
    if (typeof text !== "string" && typedKind.call(text) !== "Uint8Array") {
      throw new TypeError(`Key.lenient: expected a key text (a string or a Uint8Array), not ${typeName(text)}`);
    }
    // The core reads the first twelve bytes: a string gives them in its first twelve units (a
    // pair not cut in two), which are all it reads of the string.
    let given = source(text, "key");
    if (typeof given === "string") {
      const units = KEY_TEXT_CHARS + ((given.charCodeAt(KEY_TEXT_CHARS - 1) & 0xFC00) === 0xD800 ? 1 : 0);
      given = given.slice(0, units);
    }
    return keyOf(readKey(given, core.vostrel_key_parse_lenient));
  }

  /** A copy of the six bytes. */
  get bytes() {
    return Uint8Array.from(bytesOf(this, "Key.bytes"));
  }

  /** Twelve upper-case hexadecimal digits. */
  get text() {
    const own = bytesOf(this, "Key.text");
    return withScratch(KEY_BYTES + KEY_TEXT_CHARS, (at) => {
      bytes.set(own, at);
      core.vostrel_key_text(at, at + KEY_BYTES);
      return latin1(at + KEY_BYTES, KEY_TEXT_CHARS);
    });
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

// Reads the options and texts once, then runs call(nameAt, nameSize, passwordAt, passwordSize,
// keyAt, version, textAt, end) over the scratch area, with room for the result's
// DIGEST_TEXT_CHARS at textAt and extra bytes free at end; returns what call returns.
function credentialCall(what, name, password, options, extra, call) {
  const o = checkOptions(options, PASSWORD_OPTIONS, what);
  const keyOption = o.key, versionOption = o.version, encodingOption = o.encoding;
  const v = version(versionOption);
  const how = encoding(encodingOption);
  // The core reads the name only in the joined form: in the other, it is not read, and may be null.
  const n = core.vostrel_is_joined_form(v) ? source(name, "name") : "";
  const p = source(password, "password");
  const key = callKey(keyOption, what);
  try {
    const total = DIGEST_TEXT_CHARS + KEY_BYTES + capacity(n) + capacity(p) + extra;
    return withScratch(total, (at) => {
      let keyAt = 0;
      if (key !== null) {
        keyAt = at + DIGEST_TEXT_CHARS;
        bytes.set(key.bytes, keyAt);
      }
      const nameAt = at + DIGEST_TEXT_CHARS + KEY_BYTES;
      const { at: nameFrom, size: nameSize } = put(n, nameAt, how, "name");
      const passwordAt = nameAt + capacity(n);
      const { at: passwordFrom, size: passwordSize } = put(p, passwordAt, how, "password");
      return call(nameFrom, nameSize, passwordFrom, passwordSize, keyAt, v, at, passwordAt + capacity(p));
    });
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

/** The password-change string: 32 lower-case hexadecimal characters. */
export function changeString(name, password, options) {
  return credentialCall("changeString", name, password, options, 0, (n, ns, p, ps, k, v, t) => {
    done(core.vostrel_change_string(n, ns, p, ps, k, v, t, errorAt));
    return digestChars(bytes, t);
  });
}

/** The answer to a login challenge (a 32-bit number, signed or unsigned). */
export function loginAnswer(name, password, challenge, options) {
  const c = word(challenge, "challenge");
  return credentialCall("loginAnswer", name, password, options, 0, (n, ns, p, ps, k, v, t) => {
    done(core.vostrel_login_answer(n, ns, p, ps, c, k, v, t, errorAt));
    return digestChars(bytes, t);
  });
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
  return credentialCall("verifyLoginAnswer", name, password, options, capacity(given),
    (n, ns, p, ps, k, v, t, end) => {
      // The answer's bytes as they are (a string's as UTF-8, a lone surrogate as what no answer
      // holds): the core judges them.
      const size = typeof given === "string" ? utf8Into(given, bytes, end) : (bytes.set(given, end), given.length);
      const status = core.vostrel_verify_login_answer(n, ns, p, ps, c, k, v, end, size, errorAt);
      if (status === ERROR_MISMATCH || status === ERROR_ANSWER) {
        bytes.fill(0, errorAt, errorAt + ERROR.size);
        return false;
      }
      done(status);
      return true;
    });
}

/** What is wrong with a client's answer text, in the core's words: its count of characters, or
 *  its first character that is upper-case or not hexadecimal; null for 32 lower-case hexadecimal
 *  characters. The answer is not repeated. TypeError when answer is not a string. */
export function answerTextProblem(answer) {
  if (typeof answer !== "string") {
    throw new TypeError(`answerTextProblem: answer must be a string, not ${typeName(answer)}`);
  }
  return withScratch(3 * answer.length, (at) => {
    const status = core.vostrel_check_answer_text(at, utf8Into(answer, bytes, at), errorAt);
    return status === OK ? null : refusal().message;
  });
}

// ---- the digest -----------------------------------------------------------------------------

// Up to this many bytes a digester keeps what it absorbs, and digests them in one call at the end.
const PENDING_MOST = 4096;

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
      return d.update(text, encodingOption).digest("hex");
    }
    return withScratch(DIGEST_TEXT_CHARS + KEY_BYTES + most, (at) => {
      const keyAt = at + DIGEST_TEXT_CHARS;
      const { at: from, size } = put(text, keyAt + KEY_BYTES, how, "data");
      if (key !== null) bytes.set(key.bytes, keyAt);
      core.vostrel_digest_text(from, size, key === null ? 0 : keyAt, at);
      return digestChars(bytes, at);
    });
  } finally {
    dropKey(key);
  }
}

/** The keyed digest of an input that arrives in pieces, in node:crypto's shape. */
export class Digester {
  #key = null;       // the key's six bytes (the digester's own copy) until the state starts
  #pending = null;   // what was absorbed and not yet digested, while there is no state
  #pendingSize = 0;
  #state = null;     // the core's digest state, once the input outgrows the pending bytes
  #done = false;

  constructor(options) {
    const o = checkOptions(options, ["key"], "Digester");
    const key = callKey(o.key, "Digester");
    if (key !== null) this.#key = key.own ? key.bytes : Uint8Array.from(key.bytes);
  }

  #check(what) {
    if (this.#done) throw new Error(`Digester.${what}: digest() was called already`);
  }

  // The state, started with the key and what is pending.
  #start() {
    const state = new Uint8Array(STATE_BYTES);
    withScratch(STATE_BYTES + KEY_BYTES + this.#pendingSize, (at) => {
      const keyAt = at + STATE_BYTES, dataAt = keyAt + KEY_BYTES;
      if (this.#key !== null) bytes.set(this.#key, keyAt);
      core.vostrel_digest_init(at, this.#key === null ? 0 : keyAt);
      if (this.#pendingSize > 0) {
        bytes.set(this.#pending.subarray(0, this.#pendingSize), dataAt);
        core.vostrel_digest_update(at, dataAt, this.#pendingSize);
      }
      state.set(bytes.subarray(at, at + STATE_BYTES));
    });
    this.#dropPending();
    this.#state = state;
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
    if (typeof text === "string") {
      // A string's bytes, as the core writes them (a well-formed string's UTF-8 is JavaScript's
      // too), absorbed as bytes.
      const encoded = how.index === 0 && wellFormed(text) ? encoder.encode(text) : encodedBytes(text, how);
      try {
        return this.update(encoded);
      } finally {
        encoded.fill(0);
      }
    }
    if (this.#state === null && this.#pendingSize + text.length <= PENDING_MOST) {
      const size = this.#pendingSize + text.length;
      if (this.#pending === null || this.#pending.length < size) {
        const grown = new Uint8Array(Math.max(64, size));
        if (this.#pending !== null) {
          grown.set(this.#pending.subarray(0, this.#pendingSize));
          this.#pending.fill(0);
        }
        this.#pending = grown;
      }
      this.#pending.set(text, this.#pendingSize);
      this.#pendingSize = size;
      return this;
    }
    if (this.#state === null) this.#start();
    withScratch(STATE_BYTES + Math.min(text.length, WINDOW), (at) => {
      const dataAt = at + STATE_BYTES;
      bytes.set(this.#state, at);
      for (let offset = 0; offset < text.length; offset += WINDOW) {
        const piece = text.subarray(offset, offset + WINDOW);
        bytes.set(piece, dataAt);
        core.vostrel_digest_update(at, dataAt, piece.length);
      }
      this.#state.set(bytes.subarray(at, at + STATE_BYTES));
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
    const hex = format === "hex";
    const result = (at) => (hex ? digestChars(bytes, at) : bytes.slice(at, at + DIGEST_BYTES));
    if (this.#state === null) {
      const size = this.#pendingSize, key = this.#key, pending = this.#pending;
      const out = withScratch(DIGEST_TEXT_CHARS + KEY_BYTES + size, (at) => {
        const keyAt = at + DIGEST_TEXT_CHARS, dataAt = keyAt + KEY_BYTES;
        if (key !== null) bytes.set(key, keyAt);
        // A short input by a loop: quicker than a subarray made to copy it.
        if (size <= 128) {
          for (let i = 0; i < size; ++i) bytes[dataAt + i] = pending[i];
        } else {
          bytes.set(pending.subarray(0, size), dataAt);
        }
        (hex ? core.vostrel_digest_text : core.vostrel_digest)(dataAt, size, key === null ? 0 : keyAt, at);
        return result(at);
      });
      this.#dropPending();
      return out;
    }
    return withScratch(DIGEST_TEXT_CHARS + STATE_BYTES, (at) => {
      const stateAt = at + DIGEST_TEXT_CHARS;
      bytes.set(this.#state, stateAt);
      this.#state.fill(0);
      (hex ? core.vostrel_digest_final_text : core.vostrel_digest_final)(stateAt, at);
      return result(at);
    });
  }

  /** An independent digester in the same state. */
  copy() {
    this.#check("copy");
    const twin = new Digester();
    if (this.#key !== null) twin.#key = Uint8Array.from(this.#key);
    if (this.#pending !== null) twin.#pending = Uint8Array.from(this.#pending);
    twin.#pendingSize = this.#pendingSize;
    if (this.#state !== null) twin.#state = Uint8Array.from(this.#state);
    return twin;
  }
}

// ---- time -----------------------------------------------------------------------------------

// Whether a byte order, named as Python's int.from_bytes names it, is little-endian: the core's
// argument (1 little, 0 big).
function byteOrder(value, what) {
  if (value === "little") return 1;
  if (value === "big") return 0;
  throw new TypeError(`${what}: byteorder must be "little" or "big", not ` +
                      (typeof value === "string" ? JSON.stringify(value) : typeName(value)));
}

// The records' names in a refusal of a capture of another count of bytes, as the Python
// package names them (tests/hostile_cases.json holds the sentences both give).
const RECORD_NAMES = {
  timeU: "a time_u", bigTime: "a bigtime", infoWord: "an info word", timeT: "a time_t",
};

// The caller's name for a record in a refusal (what), or the record's own; fn names the
// function in a refusal of an argument.
function recordName(what, fn, record) {
  if (what === undefined) return RECORD_NAMES[record];
  if (typeof what !== "string") {
    throw new TypeError(`${fn}: expected a string for what, not ${typeName(what)}`);
  }
  return what;
}

// Runs read(at, little) over a copy of a record's count bytes in the module's memory, with
// room after them for the record the core reads them into; the core's refusal of another count
// of bytes, naming the record as what. fn names the function in a refusal of an argument.
function fromBytes(data, byteorder, count, fn, what, read) {
  const little = byteOrder(byteorder, fn);
  if (typeof data === "string") throw new TypeError(`${fn}: expected a Uint8Array, not string`);
  const given = source(data, fn);
  withScratch(3 * what.length + 1, (at) => {
    putSubject(what, at);
    done(core.vostrel_record_size_check(at, given.length, count, errorAt));
  });
  return withScratch(TIME_U_BYTES + TIME_U.size, (at) => {
    bytes.set(given, at);
    return read(at, little, at + TIME_U_BYTES);
  });
}

// A time_u record in the module's memory, and back.
function putTimeU(at, info, seconds) {
  words.setUint32(at + TIME_U.info, info, true);
  words.setInt32(at + TIME_U.seconds, seconds, true);
}
function timeUAt(at) {
  return new TimeU(words.getUint32(at + TIME_U.info, true), words.getInt32(at + TIME_U.seconds, true));
}

// An info record in the module's memory.
function putInfo(at, f) {
  words.setUint32(at + INFO.flags, f.flags, true);
  words.setUint32(at + INFO.dstHours, f.dstHours, true);
  words.setInt32(at + INFO.zoneHours, f.zoneHours, true);
  words.setUint32(at + INFO.millis, f.millis, true);
}

const INFO_FIELDS = ["flags", "dstHours", "zoneHours", "millis"];

// The fields of an info word as the C API's record holds them (the core judges their ranges),
// each named in a refusal as the core names it (dst_hours, zone_hours).
function infoFields(fields) {
  const f = checkOptions(fields, INFO_FIELDS, "InfoWord", "field");
  const { flags = 0, dstHours = 0, zoneHours = 0, millis = 0 } = f;
  return { flags: unsigned(flags, "flags"), dstHours: unsigned(dstHours, "dst_hours"),
    zoneHours: signed(zoneHours, "zone_hours"), millis: unsigned(millis, "millis") };
}

// The word of fields, as the core packs them; its refusal for a field beyond its bits.
function packInfo(f) {
  return withScratch(INFO.size, (at) => {
    putInfo(at, f);
    done(core.vostrel_info_pack(at, outAt(), errorAt));
    return words.getUint32(outAt(), true);
  });
}

/** The fields of a time_u info word (a bigtime's low 16 bits carry the first three). */
export class InfoWord {
  constructor(fields) {
    const f = infoFields(fields);
    packInfo(f);
    this.flags = f.flags;
    this.dstHours = f.dstHours;
    this.zoneHours = f.zoneHours;
    this.millis = f.millis;
    Object.freeze(this);
  }

  /** Every field as the word holds it (millis up to 65535). */
  static unpack(value) {
    const w = word(value, "info word");
    // The fields read out of the scratch area first: the constructor's check uses it too.
    return new InfoWord(withScratch(INFO.size, (at) => {
      core.vostrel_info_unpack(w, at);
      return { flags: words.getUint32(at + INFO.flags, true), dstHours: words.getUint32(at + INFO.dstHours, true),
        zoneHours: words.getInt32(at + INFO.zoneHours, true), millis: words.getUint32(at + INFO.millis, true) };
    }));
  }

  /** The fields of an info word in the INFO_WORD_BYTES (4) bytes of a capture, in the byte order
   *  "little" or "big": the core reads them as the first bytes of a time_u's, which hold its word
   *  (the scratch area is zeros after them). */
  static fromBytes(data, byteorder, what) {
    const fn = "InfoWord.fromBytes", name = recordName(what, fn, "infoWord");
    return InfoWord.unpack(fromBytes(data, byteorder, INFO_WORD_BYTES, fn, name, (at, little, out) => {
      core.vostrel_time_u_from_bytes(out, at, little);
      return words.getUint32(out + TIME_U.info, true);
    }));
  }

  /** The word's bytes, as fromBytes reads them. */
  toBytes(byteorder) {
    return new TimeU(this.pack(), 0).toBytes(byteorder).slice(TIME_U.info, TIME_U.info + INFO_WORD_BYTES);
  }

  /** The word: every field as it was given, so unpack(word).pack() is word. */
  pack() {
    // The fields read again through the constructor's checks: an object made from the prototype
    // has no others.
    return packInfo(infoFields(this));
  }

  /** How far the record's local time runs ahead of UTC: zone plus DST hours. */
  get offsetHours() {
    const f = infoFields(this);
    return withScratch(INFO.size, (at) => {
      putInfo(at, f);
      return core.vostrel_info_offset_hours(at);
    });
  }
}

// The millis of a record whose field holds a count of milliseconds (a time, a text); the core's
// refusal otherwise. A UTC text with them is what the core refuses them for.
function timeMillis(millis) {
  withScratch(ISO8601_CAPACITY, (at) => done(core.vostrel_format_iso8601_utc(0, millis, at, outAt(), errorAt)));
  return millis;
}

function breakdown(seconds, millis) {
  return withScratch(CIVIL.size, (at) => {
    core.vostrel_civil_from_seconds(seconds, at);
    const c = (field) => words.getInt32(at + CIVIL[field], true);
    return { year: c("year"), month: c("month"), day: c("day"), hour: c("hour"), minute: c("minute"),
      second: c("second"), millis, weekday: c("weekday"), yearday: c("yearday") };
  });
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
    return withScratch(TIME_U.size, (at) => {
      putTimeU(at, t.info, t.seconds);
      return core.vostrel_time_u_local_seconds(at);
    });
  }

  /** The moment, with the record's millis. */
  toDate() {
    const t = new TimeU(this.info, this.seconds);
    return new Date(t.seconds * 1000 + timeMillis(t.fields.millis));
  }

  /** The record's local clock reading: year, month (1-12), day, hour, minute, second, millis,
   *  weekday (0 is Sunday), yearday (0-365), and offsetHours and dstHours. Every record has one,
   *  whatever its offset. Its millis are the record's when the field holds a count of
   *  milliseconds (0 to 999); above, the reading is to the whole second (millis 0), as the
   *  library's breakdowns read no millis (fields.millis gives the field). */
  local() {
    const f = this.fields;
    let millis = 0;
    try {
      millis = timeMillis(f.millis);
    } catch { /* no count of milliseconds: the reading is to the whole second */ }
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
   *  so a Date with a fraction of a second is a RangeError. The core reads the Date's ISO 8601
   *  text (to the millisecond when it has a fraction), as it reads every goto time's. */
  static gotoTime(date) {
    const ms = time(date, "TimeU.gotoTime");
    const millis = ((ms % 1000) + 1000) % 1000;
    const text = formatIso8601Utc(secondsOfTime(ms), millis === 0 ? null : millis);
    return withScratch(TIME_U.size + text.length, (at) => {
      const textAt = at + TIME_U.size;
      done(core.vostrel_parse_goto_time(textAt, utf8Into(text, bytes, textAt), at, errorAt));
      return timeUAt(at);
    });
  }

  /** The record of an ISO 8601 text (as parseIso8601 reads it), with the given zone and DST
   *  hours and flags, and the text's millis. RangeError, in the core's words, for a text written
   *  at an offset that is not zoneHours + dstHours (a UTC text takes any). */
  static fromIso8601(text, options) {
    const o = checkOptions(options, ["zoneHours", "dstHours", "flags"], "TimeU.fromIso8601");
    const f = infoFields({ flags: o.flags, dstHours: o.dstHours, zoneHours: o.zoneHours });
    if (typeof text !== "string") {
      throw new TypeError(`TimeU.fromIso8601: expected a string, not ${typeName(text)}`);
    }
    return withScratch(INFO.size + TIME_U.size + capacity(text), (at) => {
      const recordAt = at + INFO.size, from = recordAt + TIME_U.size;
      putInfo(at, f);
      done(core.vostrel_parse_time_u(from, utf8Into(text, bytes, from), at, recordAt, errorAt));
      return timeUAt(recordAt);
    });
  }

  /** The record in TIME_U_BYTES (8) bytes of a capture: the info word, then the seconds, each in
   *  the byte order "little" or "big". what names the record in a refusal of another count of
   *  bytes ("a time_u: 3 bytes, expected exactly 8" when what is not given). */
  static fromBytes(data, byteorder, what) {
    const fn = "TimeU.fromBytes", name = recordName(what, fn, "timeU");
    return fromBytes(data, byteorder, TIME_U_BYTES, fn, name, (at, little, out) => {
      core.vostrel_time_u_from_bytes(out, at, little);
      return timeUAt(out);
    });
  }

  /** The record's bytes, as fromBytes reads them. */
  toBytes(byteorder) {
    const little = byteOrder(byteorder, "TimeU.toBytes");
    const t = new TimeU(this.info, this.seconds);
    return withScratch(TIME_U.size + TIME_U_BYTES, (at) => {
      putTimeU(at, t.info, t.seconds);
      core.vostrel_time_u_to_bytes(at, little, at + TIME_U.size);
      return bytes.slice(at + TIME_U.size, at + TIME_U.size + TIME_U_BYTES);
    });
  }
}

/** Milliseconds since 1970 shifted left by 16, an info word's low half below (a BigInt). */
export class BigTime {
  constructor(value) {
    if (typeof value !== "bigint") {
      throw new TypeError(`BigTime: expected a BigInt, not ${typeName(value)}`);
    }
    if (value < 0n || value > UINT64_MAX) {
      throw outOfRange(value, "bigtime", 0n, UINT64_MAX);
    }
    this.value = value;
    Object.freeze(this);
  }

  /** The bigtime in the BIGTIME_BYTES (8) bytes of a capture, in the byte order "little" or
   *  "big". */
  static fromBytes(data, byteorder, what) {
    const fn = "BigTime.fromBytes", name = recordName(what, fn, "bigTime");
    return fromBytes(data, byteorder, BIGTIME_BYTES, fn, name, (at, little) =>
      new BigTime(BigInt.asUintN(64, core.vostrel_bigtime_from_bytes(at, little))));
  }

  /** The bigtime's bytes, as fromBytes reads them. */
  toBytes(byteorder) {
    const little = byteOrder(byteorder, "BigTime.toBytes");
    const value = new BigTime(this.value).value;
    return withScratch(BIGTIME_BYTES, (at) => {
      core.vostrel_bigtime_to_bytes(value, little, at);
      return bytes.slice(at, at + BIGTIME_BYTES);
    });
  }

  /** The record: seconds wrap modulo 2^32 into a signed 32-bit count. */
  timeU() {
    const value = new BigTime(this.value).value;
    return withScratch(TIME_U.size, (at) => {
      core.vostrel_bigtime_to_time_u(at, value);
      return timeUAt(at);
    });
  }

  /** The whole seconds since 1970, which may pass 32 bits. */
  get wholeSeconds() {
    const value = new BigTime(this.value).value;
    return BigInt.asUintN(64, core.vostrel_bigtime_whole_seconds(value));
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

// The whole seconds of a time value, as the C API's signed 32-bit count holds them.
function secondsOfTime(ms) {
  return signed(Math.floor(ms / 1000), "seconds");
}

/** The Date of a signed 32-bit count of seconds since 1970 (the library's time_t). */
export function dateFromSeconds(seconds) {
  return new Date(signed(seconds, "seconds") * 1000);
}

/** The library's time_t of a Date, to the whole second; RangeError outside the 32-bit range. */
export function secondsFromDate(date) {
  return secondsOfTime(time(date, "secondsFromDate"));
}

/** The time_t (signed 32 bits) in the 4 bytes of a capture, in the byte order "little" or
 *  "big": the core reads them as a time_u's seconds, the bytes after its info word. what names
 *  the record in a refusal of another count of bytes. */
export function secondsFromBytes(data, byteorder, what) {
  const fn = "secondsFromBytes", name = recordName(what, fn, "timeT");
  return fromBytes(data, byteorder, TIME_U_BYTES - INFO_WORD_BYTES, fn, name, (at, little, out) => {
    bytes.copyWithin(at + INFO_WORD_BYTES, at, at + TIME_U_BYTES - INFO_WORD_BYTES);
    bytes.fill(0, at, at + INFO_WORD_BYTES);
    core.vostrel_time_u_from_bytes(out, at, little);
    return words.getInt32(out + TIME_U.seconds, true);
  });
}

/** The time_t of an ISO 8601 text (as parseIso8601 reads it); RangeError, in the core's words,
 *  for a text with a fraction of a second, which a time_t cannot hold. */
export function secondsFromIso8601(text) {
  if (typeof text !== "string") {
    throw new TypeError(`secondsFromIso8601: expected a string, not ${typeName(text)}`);
  }
  return withScratch(capacity(text), (at) => {
    done(core.vostrel_parse_time_t(at, utf8Into(text, bytes, at), outAt(), errorAt));
    return words.getInt32(outAt(), true);
  });
}

// The text a format call of the core writes at at, with its length at outAt().
function isoText(format) {
  return withScratch(ISO8601_CAPACITY + TIME_U.size, (at) => {
    done(format(at, at + ISO8601_CAPACITY));
    return latin1(at, words.getUint32(outAt(), true));
  });
}

/** "2000-02-29T12:30:15Z", with ".123" when millis (0 to 999) is given; null is none, as a
 *  key of null is (and Python's None). */
export function formatIso8601Utc(seconds, millis) {
  const s = signed(seconds, "seconds");
  // Given millis are a count, never the C API's mark of none.
  const m = millis === undefined || millis === null ? NO_MILLIS
    : integer(millis, "millis", NO_MILLIS + 1, INT32_MAX);
  return isoText((at) => core.vostrel_format_iso8601_utc(s, m, at, outAt(), errorAt));
}

/** The local time a record denotes, with its offset: "2000-02-29T18:30:15.123+06:00".
 *  RangeError when its millis is above 999, or its offset is 24 hours or more, which RFC 3339
 *  cannot write (local() still gives the clock reading). */
export function formatIso8601Local(record) {
  if (!(record instanceof TimeU)) {
    throw new TypeError(`formatIso8601Local: expected a TimeU, not ${typeName(record)}`);
  }
  const t = new TimeU(record.info, record.seconds);
  return isoText((at, recordAt) => {
    putTimeU(recordAt, t.info, t.seconds);
    return core.vostrel_format_iso8601_local(recordAt, 1, at, outAt(), errorAt);
  });
}

// Reads an ISO 8601 text into the core's record; the core's refusal for one it cannot read.
function readIso8601(text, what) {
  if (typeof text !== "string") {
    throw new TypeError(`${what}: expected a string, not ${typeName(text)}`);
  }
  return withScratch(ISO.size + capacity(text), (at) => {
    // The text's bytes as they are (a lone surrogate as three bytes that are no UTF-8), which
    // the core reads and, refusing them, quotes.
    const from = at + ISO.size;
    const size = utf8Into(text, bytes, from);
    done(core.vostrel_parse_iso8601(from, size, at, errorAt));
    return { seconds: words.getInt32(at + ISO.seconds, true), millis: words.getInt32(at + ISO.millis, true),
      hasOffset: words.getInt32(at + ISO.hasOffset, true) === 1,
      offsetMinutes: words.getInt32(at + ISO.offsetMinutes, true) };
  });
}

/** The offset an ISO 8601 text writes (+HH:MM or -HH:MM), in minutes ahead of UTC; null for "Z"
 *  or no zone, which are UTC. The refusals of parseIso8601 for a text it refuses. */
export function parseIso8601Offset(text) {
  const t = readIso8601(text, "parseIso8601Offset");
  return t.hasOffset ? t.offsetMinutes : null;
}

/** Reads "YYYY-MM-DDTHH:MM:SS", then optionally ".mmm" (one to three digits) and "Z" or
 *  "+HH:MM"/"-HH:MM" (none is UTC); every text the format functions write. The moment as a Date
 *  (with its millis); RangeError, in the core's words, for a text it cannot read. */
export function parseIso8601(text) {
  const t = readIso8601(text, "parseIso8601");
  return new Date(t.seconds * 1000 + (t.millis === NO_MILLIS ? 0 : t.millis));
}
