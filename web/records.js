// Records from a capture: hexadecimal bytes read as 32- and 64-bit words in a byte order, handed
// to the package's records, and described from what the package gives back; and the reverse,
// a record's words written as bytes in both orders. The meaning of every field, every range and
// every text comes from the package: nothing here decides what a word holds.
import {
  BigTime, GOTO_FLAG, InfoWord, TimeU, bytesFromHex, dateFromSeconds, formatIso8601Local,
  formatIso8601Utc, parseIso8601, secondsFromBytes, secondsFromIso8601,
} from "./vostrel/vostrel.js";

// What each choice of "Read as" and "Write as" is: its name, and how the package reads it from
// a capture's bytes, naming it so in a refusal, and writes it as bytes (a time_u and
// GetSwappedGotoTime's pair are the package's TimeU, the info word first, then the seconds; a
// time_t is a time_u's seconds, the bytes after its info word).
function timeTBytes(seconds, byteorder) {
  const record = new TimeU(0, seconds);
  return record.toBytes(byteorder).slice(record.fields.toBytes(byteorder).length);
}
const named = (name, read) => ({ name, read: (b, o) => read(b, o, name) });
export const KINDS = {
  time_u: named("a time_u", TimeU.fromBytes),
  bigtime: named("a bigtime", BigTime.fromBytes),
  info: named("an info word", InfoWord.fromBytes),
  time_t: named("a time_t", secondsFromBytes),
  goto: named("GetSwappedGotoTime's pair", TimeU.fromBytes),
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

/** The bytes of a hexadecimal text, as the package reads a pasted capture ("80 15 7b",
 *  "80:15:7B", "0x80157b"; single digits apart, "8 0 1 5", are refused, not joined). */
export function readHex(text) {
  return bytesFromHex(text);
}

export function hexText(bytes) {
  return Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join(" ");
}

/** What a kind reads from bytes in a byte order ("little" or "big"): the package's record (a
 *  TimeU, BigTime or InfoWord), or a time_t's word. */
export function readRecord(kind, bytes, byteorder) {
  return KINDS[kind].read(bytes, byteorder);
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
    const record = TimeU.fromDate(dateFromSeconds(read));
    if (read < 0) {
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
  if (kind === "time_t") return [secondsFromIso8601(momentText)];
  const record = kind === "goto" ? TimeU.gotoTime(parseIso8601(momentText))
    : TimeU.fromIso8601(momentText, fields);
  return [record.info, record.seconds];
}

/** The text of a kind's words. */
export function wordsText(kind, words) {
  if (kind === "info") return `info ${hex32(words[0])}`;
  if (kind === "time_t") return `seconds ${words[0]}`;
  return `info ${hex32(words[0])}, seconds ${words[1]}`;
}
