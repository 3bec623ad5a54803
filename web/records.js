// Records from a capture: hexadecimal bytes read as 32- and 64-bit words in a byte order, handed
// to the package's records, and described from what the package gives back; and the reverse,
// a record's words written as bytes in both orders. The meaning of every field, every range and
// every text comes from the package: nothing here decides what a word holds.
import {
  BigTime, GOTO_FLAG, InfoWord, TimeU, dateFromSeconds, formatIso8601Local, formatIso8601Utc,
  parseIso8601,
} from "./vostrel/vostrel.js";

// What each choice of "Read as" and "Write as" is made of, in the order the words come: a
// time_u and GetSwappedGotoTime's pair are the two words TimeU takes, its info word, then its
// seconds.
export const KINDS = {
  time_u: { name: "a time_u", words: [32, 32] },
  bigtime: { name: "a bigtime", words: [64] },
  info: { name: "an info word", words: [32] },
  time_t: { name: "a time_t", words: [32] },
  goto: { name: "GetSwappedGotoTime's pair", words: [32, 32] },
};

// The info word's fields, named as the package's InfoWord names them.
export const INFO_FIELDS = Object.keys(InfoWord.unpack(0));

/** The record's own name of a field: dstHours is dst_hours. */
export function fieldName(field) {
  return field.replace(/[A-Z]/g, (c) => `_${c.toLowerCase()}`);
}

export function hex32(word) {
  return `0x${(word >>> 0).toString(16).toUpperCase().padStart(8, "0")}`;
}

function hex64(value) {
  return `0x${value.toString(16).toUpperCase().padStart(16, "0")}`;
}

export function signedText(n) {
  return n > 0 ? `+${n}` : String(n);
}

/** A field's value as people read it: flags in hexadecimal, zone hours with their sign. */
export function fieldText(field, value) {
  if (field === "flags") return `0x${value.toString(16).toUpperCase().padStart(2, "0")}`;
  if (field === "zoneHours") return signedText(value);
  return String(value);
}

/** The bytes of a hexadecimal text: pairs of digits, with spaces, colons or none between them,
 *  and 0x before a group if it has one. */
export function readHex(text) {
  const groups = text.trim().split(/[\s:,]+/).filter((g) => g !== "");
  const digits = groups.map((g) => g.replace(/^0x/i, "")).join("");
  const bad = digits.search(/[^0-9a-fA-F]/);
  if (bad >= 0) throw new TypeError(`"${digits[bad]}" is not a hexadecimal digit`);
  if (digits.length % 2 !== 0) {
    throw new TypeError(`${digits.length} hexadecimal digits: a byte is two, so one is missing`);
  }
  const bytes = new Uint8Array(digits.length / 2);
  for (let i = 0; i < bytes.length; ++i) bytes[i] = parseInt(digits.slice(2 * i, 2 * i + 2), 16);
  return bytes;
}

export function hexText(bytes) {
  return Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join(" ");
}

/** The words of a kind read from bytes in a byte order: numbers (unsigned) for 32 bits, a BigInt
 *  for 64. */
export function readWords(kind, bytes, little) {
  const sizes = KINDS[kind].words;
  const expected = sizes.reduce((sum, bits) => sum + bits / 8, 0);
  if (bytes.length !== expected) {
    throw new RangeError(`${KINDS[kind].name} is ${expected} bytes; these are ${bytes.length}`);
  }
  const data = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  let at = 0;
  return sizes.map((bits) => {
    const w = bits === 32 ? data.getUint32(at, little) : data.getBigUint64(at, little);
    at += bits / 8;
    return w;
  });
}

/** The bytes of a kind's words (numbers, signed or unsigned, or a BigInt) in a byte order. */
export function writeWords(kind, words, little) {
  const sizes = KINDS[kind].words;
  const bytes = new Uint8Array(sizes.reduce((sum, bits) => sum + bits / 8, 0));
  const data = new DataView(bytes.buffer);
  let at = 0;
  sizes.forEach((bits, i) => {
    if (bits === 32) data.setUint32(at, words[i] >>> 0, little);
    else data.setBigUint64(at, words[i], little);
    at += bits / 8;
  });
  return bytes;
}

// ---- decoding -------------------------------------------------------------------------------

function fieldRows(fields) {
  return INFO_FIELDS.map((f) => {
    let text = fieldText(f, fields[f]);
    if (f === "flags" && (fields.flags & GOTO_FLAG) !== 0) text += " (the goto flag is set)";
    return [fieldName(f), text];
  });
}

function clockText(c) {
  return `year ${c.year}, month ${c.month}, day ${c.day}, hour ${c.hour}, minute ${c.minute}, ` +
    `second ${c.second}, millis ${c.millis}; weekday ${c.weekday}, yearday ${c.yearday}`;
}

// Runs f; a RangeError of the package becomes a note and the fallback's value.
function orNote(notes, f, fallback) {
  try {
    return f();
  } catch (e) {
    if (!(e instanceof RangeError)) throw e;
    notes.push(e.message);
    return fallback;
  }
}

// The rows of a time_u: its moment in UTC and in its own local time, the words and the fields.
function recordRows(record, secondsWord, notes) {
  const f = record.fields;
  if (secondsWord !== undefined && secondsWord !== record.seconds) {
    notes.push(`the seconds word ${hex32(secondsWord)} is the signed count ${record.seconds}`);
  }
  // A record whose millis no time has is given to the whole second.
  const millisOk = orNote(notes, () => {
    record.toDate();
    return true;
  }, false);
  const utc = formatIso8601Utc(record.seconds, millisOk ? f.millis : undefined);
  const wholeSecond = millisOk ? record
    : new TimeU(new InfoWord({ ...f, millis: 0 }).pack(), record.seconds);
  const localText = orNote(notes, () => formatIso8601Local(wholeSecond), null);
  if (record.localSeconds !== record.seconds + 3600 * f.offsetHours) {
    notes.push("the local time passes the 32-bit count of seconds: it wrapped modulo 2^32");
  }
  return [
    ["UTC", utc],
    ["Local", localText !== null && millisOk ? localText : "no ISO 8601 text (see the notes)"],
    ["Local clock", clockText(record.local())],
    ["Offset", `${signedText(f.offsetHours)} hours (zone_hours + dst_hours)`],
    ["time_t", String(record.seconds)],
    ["time_u", `info ${hex32(record.info)}, seconds ${record.seconds}`],
    ...fieldRows(f),
  ];
}

/** What the bytes hold, read as kind: { rows: [[label, text]], notes, picture } where picture
 *  is { info } (a 32-bit word), { bigtime } or null. TypeError or RangeError when the bytes are
 *  not such a record. */
export function decode(kind, bytes, little) {
  const words = readWords(kind, bytes, little);
  const notes = [];
  let rows;
  let picture = null;
  if (kind === "info") {
    const fields = InfoWord.unpack(words[0]);
    orNote(notes, () => new InfoWord(fields).pack(), null);
    rows = [["Info word", hex32(words[0])], ...fieldRows(fields),
      ["Offset", `${signedText(fields.offsetHours)} hours (zone_hours + dst_hours)`]];
    picture = { info: words[0] };
  } else if (kind === "time_t") {
    const record = TimeU.fromDate(dateFromSeconds(words[0] | 0));
    if (words[0] !== record.seconds) {
      notes.push(`the word ${hex32(words[0])} is the signed count ${record.seconds}`);
    }
    rows = [["UTC", formatIso8601Utc(record.seconds, record.fields.millis)],
      ["Clock", clockText(record.local())],
      ["time_t", String(record.seconds)],
      ["time_u", `info ${hex32(record.info)}, seconds ${record.seconds}`]];
  } else if (kind === "bigtime") {
    const big = new BigTime(words[0]);
    const record = big.timeU();
    if (BigInt(record.seconds) !== big.wholeSeconds) {
      notes.push(`the bigtime counts ${big.wholeSeconds} seconds, more than a 32-bit time_t ` +
                 `holds: the record keeps ${record.seconds}`);
    }
    rows = [["bigtime", `${hex64(big.value)} (${big.value})`],
      ["Whole seconds", String(big.wholeSeconds)],
      ...recordRows(record, undefined, notes)];
    picture = { bigtime: big };
  } else {
    // TimeU takes its seconds as the signed count they are.
    const record = new TimeU(words[0], words[1] | 0);
    rows = recordRows(record, words[1], notes);
    if (kind === "goto") {
      const made = TimeU.gotoTime(dateFromSeconds(record.seconds));
      rows.unshift(["Goto time", made.info === record.info ? "yes"
        : `no: GetSwappedGotoTime writes the info word ${hex32(made.info)}`]);
    }
    picture = { info: record.info };
  }
  return { rows, notes, picture };
}

// ---- the reverse ----------------------------------------------------------------------------

/** Which inputs a kind of the reverse reads: the moment, and which info word fields. */
export const WRITES = {
  time_u: { moment: true, fields: ["flags", "dstHours", "zoneHours"] },
  info: { moment: false, fields: INFO_FIELDS },
  time_t: { moment: true, fields: [] },
  goto: { moment: true, fields: [] },
};

/** The words of a kind built from a moment (an ISO 8601 text) and info word fields (numbers;
 *  those left out take the package's defaults). */
export function build(kind, momentText, fields) {
  if (kind === "info") return [new InfoWord(fields).pack()];
  if (momentText.trim() === "") throw new TypeError("enter a moment");
  const date = parseIso8601(momentText.trim());
  if (kind === "time_t") return [TimeU.fromDate(date).seconds];
  const record = kind === "goto" ? TimeU.gotoTime(date) : TimeU.fromDate(date, fields);
  return [record.info, record.seconds];
}

/** The text of a kind's words. */
export function wordsText(kind, words) {
  if (kind === "info") return `info ${hex32(words[0])}`;
  if (kind === "time_t") return `seconds ${words[0]}`;
  return `info ${hex32(words[0])}, seconds ${words[1]}`;
}
