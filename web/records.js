// Records from a capture: hexadecimal bytes read as 32- and 64-bit words in a byte order, handed
// to the package's records, and described from what the package gives back; and the reverse,
// a record's words written as bytes in both orders. The meaning of every field, every range and
// every text comes from the package: nothing here decides what a word holds.
import {
  BigTime, GOTO_FLAG, InfoWord, TimeU, dateFromSeconds, formatIso8601Local, formatIso8601Utc,
  parseIso8601, parseIso8601Offset,
} from "./vostrel/vostrel.js";

// What each choice of "Read as" and "Write as" is: its name, and how the package reads it from
// a capture's bytes and writes it as bytes (a time_u and GetSwappedGotoTime's pair are the
// package's TimeU, the info word first, then the seconds). A time_t is one signed 32-bit word.
const TIME_T_BYTES = Int32Array.BYTES_PER_ELEMENT;
function timeTWord(bytes, byteorder) {
  if (bytes.length !== TIME_T_BYTES) {
    throw new RangeError(`${bytes.length} bytes, expected exactly ${TIME_T_BYTES}`);
  }
  return new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength).getUint32(0, byteorder === "little");
}
function timeTBytes(seconds, byteorder) {
  const bytes = new Uint8Array(TIME_T_BYTES);
  new DataView(bytes.buffer).setInt32(0, seconds, byteorder === "little");
  return bytes;
}
export const KINDS = {
  time_u: { name: "a time_u", read: (b, o) => TimeU.fromBytes(b, o) },
  bigtime: { name: "a bigtime", read: (b, o) => BigTime.fromBytes(b, o) },
  info: { name: "an info word", read: (b, o) => InfoWord.fromBytes(b, o) },
  time_t: { name: "a time_t", read: timeTWord },
  goto: { name: "GetSwappedGotoTime's pair", read: (b, o) => TimeU.fromBytes(b, o) },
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
 *  and 0x before a group if it has one. Each group is whole bytes: single digits apart ("8 0 1 5")
 *  are refused, not joined into bytes. */
export function readHex(text) {
  const groups = text.trim().split(/[\s:,]+/).filter((g) => g !== "").map((g) => g.replace(/^0x/i, ""));
  const digits = groups.join("");
  const bad = digits.search(/[^0-9a-fA-F]/);
  // The character itself, a pair of surrogates included.
  if (bad >= 0) {
    throw new TypeError(`"${String.fromCodePoint(digits.codePointAt(bad))}" is not a hexadecimal digit`);
  }
  const odd = groups.findIndex((g) => g.length % 2 !== 0);
  if (groups.length > 1 && odd >= 0) {
    throw new TypeError(`group ${odd + 1}, "${groups[odd]}", is no whole bytes: a byte is two ` +
      "hexadecimal digits");
  }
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

/** What a kind reads from bytes in a byte order ("little" or "big"): the package's record (a
 *  TimeU, BigTime or InfoWord), or a time_t's word. */
export function readRecord(kind, bytes, byteorder) {
  try {
    return KINDS[kind].read(bytes, byteorder);
  } catch (e) {
    // "a time_u: 3 bytes, expected exactly 8"
    if (!(e instanceof RangeError)) throw e;
    throw new RangeError(`${KINDS[kind].name}: ${e.message.replace(/^[A-Za-z]+\.fromBytes: /, "")}`);
  }
}

/** The bytes of a kind's words (as build gives them) in a byte order, as the package writes
 *  its records. */
export function writeWords(kind, words, byteorder) {
  if (kind === "info") return InfoWord.unpack(words[0]).toBytes(byteorder);
  if (kind === "time_t") return timeTBytes(words[0], byteorder);
  return new TimeU(words[0], words[1]).toBytes(byteorder);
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
// fromWord: the seconds were a word of the capture, whose two's complement a negative count is.
function recordRows(record, fromWord, notes) {
  const f = record.fields;
  if (fromWord && record.seconds < 0) {
    notes.push(`the seconds word ${hex32(record.seconds)} is the signed count ${record.seconds}`);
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
export function decode(kind, bytes, byteorder) {
  const read = readRecord(kind, bytes, byteorder);
  const notes = [];
  let rows;
  let picture = null;
  if (kind === "info") {
    const fields = read;
    const word = fields.pack();
    rows = [["Info word", hex32(word)], ...fieldRows(fields),
      ["Offset", `${signedText(fields.offsetHours)} hours (zone_hours + dst_hours)`]];
    picture = { info: word };
  } else if (kind === "time_t") {
    const record = TimeU.fromDate(dateFromSeconds(read | 0));
    if (read !== record.seconds) {
      notes.push(`the word ${hex32(read)} is the signed count ${record.seconds}`);
    }
    rows = [["UTC", formatIso8601Utc(record.seconds, record.fields.millis)],
      ["Clock", clockText(record.local())],
      ["time_t", String(record.seconds)],
      ["time_u", `info ${hex32(record.info)}, seconds ${record.seconds}`]];
  } else if (kind === "bigtime") {
    const big = read;
    const record = big.timeU();
    if (BigInt(record.seconds) !== big.wholeSeconds) {
      notes.push(`the bigtime counts ${big.wholeSeconds} seconds, more than a 32-bit time_t ` +
                 `holds: the record keeps ${record.seconds}`);
    }
    rows = [["bigtime", `${hex64(big.value)} (${big.value})`],
      ["Whole seconds", String(big.wholeSeconds)],
      ...recordRows(record, false, notes)];
    picture = { bigtime: big };
  } else {
    const record = read;
    rows = recordRows(record, true, notes);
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

/** The words of a kind built from a moment (an ISO 8601 text) and info word fields (integers;
 *  those left out take the package's defaults). What the kind cannot hold of the moment is
 *  refused, never dropped: a fraction of a second in a time_t or a goto time, an offset that is
 *  not the time_u's own. */
export function build(kind, momentText, fields) {
  if (kind === "info") return [new InfoWord(fields).pack()];
  const date = parseIso8601(momentText);
  if (kind === "time_t") {
    if (date.getTime() % 1000 !== 0) {
      throw new RangeError(`${JSON.stringify(momentText)} has a fraction of a second, which a time_t cannot hold`);
    }
    return [TimeU.fromDate(date).seconds];
  }
  if (kind === "goto") {
    const record = TimeU.gotoTime(date);
    return [record.info, record.seconds];
  }
  const record = TimeU.fromDate(date, fields);
  const offset = parseIso8601Offset(momentText);
  const hours = record.fields.offsetHours;
  if (offset !== null && offset !== 60 * hours) {
    throw new RangeError(`the moment is written at the offset ${momentText.slice(-6)}, but the ` +
      `record's zone_hours + dst_hours is ${signedText(hours)} hours: give the fields of that ` +
      "offset, or the moment in UTC");
  }
  return [record.info, record.seconds];
}

/** The text of a kind's words. */
export function wordsText(kind, words) {
  if (kind === "info") return `info ${hex32(words[0])}`;
  if (kind === "time_t") return `seconds ${words[0]}`;
  return `info ${hex32(words[0])}, seconds ${words[1]}`;
}
