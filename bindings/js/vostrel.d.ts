// VostrelLib for JavaScript: types of the package's API.
//
// Errors: a RangeError when the library refuses a value (its message is the library's own
// sentence, the same on every surface) or a number cannot be held by the C API's argument; a
// TypeError for a JavaScript value of the wrong type, an unknown option, a detached buffer.

/** A text: a string (encoded as the call's encoding says) or bytes, taken as they are. */
export type Text = string | Uint8Array | ArrayBufferView | ArrayBuffer;
/** The name of one of the library's encodings (ENCODINGS): "utf-8" (the default), "cpN" or
 *  "windows-N" for each code page N, or another of its names ("latin1", "iso-8859-2", "koi8-r",
 *  "shift_jis"...); case is ignored. Any other name is a RangeError, in the library's words. */
export type Encoding = string;
/** An integer: a number, or a BigInt (read exactly, at any size). */
export type Integer = number | bigint;
/** A byte order, as Python's int.from_bytes names it. */
export type ByteOrder = "little" | "big";
/** Bytes: a Uint8Array, any other typed array or view (its bytes), or an ArrayBuffer. */
export type Bytes = Uint8Array | ArrayBufferView | ArrayBuffer;
/** A Key, or a key text read strictly (Key.parse); null or undefined for none. */
export type KeyLike = Key | string | null | undefined;

export interface PasswordOptions {
  key?: KeyLike;
  /** A signed 32-bit version; 0x104001 when absent. Above 0x104000 the name and the password are
   *  upper-cased and joined, at or below it the password alone is digested. */
  version?: Integer;
  encoding?: Encoding;
}

/** The library's encodings, as the tool and the Python package write them: UTF-8 first, then
 *  every code page. */
export const ENCODINGS: readonly { readonly name: string; readonly label: string }[];

/** The version a current client sends (0x104001), as the library defines it. */
export const DEFAULT_VERSION: number;
/** Above this version (0x104000) the name and the password are upper-cased and joined. */
export const JOINED_FORM_ABOVE: number;
/** The flag of a goto time in an info word (0x80). */
export const GOTO_FLAG: number;

/** The six-byte key that replaces six bytes of MD5's initial state. Its text forms never show
 *  the key. */
export class Key {
  /** Exactly six bytes, copied. */
  constructor(raw: Uint8Array);
  /** Exactly twelve hexadecimal digits, either case. */
  static parse(text: string): Key;
  /** The DLL's reading of the first twelve bytes of a key text (bytes, or a string in UTF-8). */
  static lenient(text: string | Uint8Array): Key;
  /** A copy of the six bytes. */
  readonly bytes: Uint8Array;
  /** Twelve upper-case hexadecimal digits. */
  readonly text: string;
  equals(other: unknown): boolean;
  toString(): string;
  toJSON(): string;
}

/** The password-change string: 32 lower-case hexadecimal characters. The name may be null at
 *  versions where it plays no part. */
export function changeString(name: Text | null, password: Text, options?: PasswordOptions): string;
/** The answer to a login challenge (signed or unsigned 32 bits). */
export function loginAnswer(name: Text | null, password: Text, challenge: Integer,
                            options?: PasswordOptions): string;
/** Whether answer (a string, or the bytes a client sent) is the client's correct answer,
 *  compared in constant time; false for any other answer, a malformed one included. */
export function verifyLoginAnswer(name: Text | null, password: Text, challenge: Integer,
                                  answer: string | ArrayBufferView, options?: PasswordOptions): boolean;
/** What is wrong with a client's answer text, in the library's words ("answer: 31 characters, ...",
 *  "answer: character 1 is upper-case; ..."), or null for 32 lower-case hexadecimal characters. */
export function answerTextProblem(answer: string): string | null;
/** The keyed digest text of data; without a key it is MD5's hex digest. */
export function digest(data: Text, options?: { key?: KeyLike; encoding?: Encoding }): string;

/** The keyed digest of an input that arrives in pieces, in node:crypto's shape. */
export class Digester {
  constructor(options?: { key?: KeyLike });
  update(data: Text, encoding?: Encoding): this;
  digest(): Uint8Array;
  digest(format: "hex"): string;
  copy(): Digester;
}

/** The fields of a time_u info word. */
export class InfoWord {
  constructor(fields?: { flags?: Integer; dstHours?: Integer; zoneHours?: Integer; millis?: Integer });
  readonly flags: number;
  readonly dstHours: number;
  readonly zoneHours: number;
  readonly millis: number;
  static unpack(word: Integer): InfoWord;
  /** The fields of the word in 4 bytes of a capture; what names the record in a refusal of
   *  another count of bytes. */
  static fromBytes(bytes: Bytes, byteorder: ByteOrder, what?: string): InfoWord;
  /** The word of the fields: unpack(word).pack() is word. */
  pack(): number;
  /** The word's 4 bytes. */
  toBytes(byteorder: ByteOrder): Uint8Array;
  readonly offsetHours: number;
}

/** A clock reading: month 1 to 12, millis 0 to 999 (0 when the record's field holds no count of
 *  milliseconds: the reading is then to the whole second), weekday 0 (Sunday) to 6, yearday 0 to
 *  365. */
export interface LocalTime {
  year: number; month: number; day: number; hour: number; minute: number; second: number;
  millis: number; weekday: number; yearday: number; offsetHours: number; dstHours: number;
}

/** The 8-byte record: an info word and UTC seconds (signed 32 bits). */
export class TimeU {
  constructor(info: Integer, seconds: Integer);
  readonly info: number;
  readonly seconds: number;
  readonly fields: InfoWord;
  readonly localSeconds: number;
  toDate(): Date;
  local(): LocalTime;
  static fromDate(date: Date, options?: { zoneHours?: Integer; dstHours?: Integer; flags?: Integer }): TimeU;
  /** RangeError for a Date with a fraction of a second: a goto time is to the whole second. */
  static gotoTime(date: Date): TimeU;
  /** The record of an ISO 8601 text with these fields and the text's millis; RangeError for a
   *  text written at an offset that is not zoneHours + dstHours. */
  static fromIso8601(text: string, options?: { zoneHours?: Integer; dstHours?: Integer; flags?: Integer }): TimeU;
  /** The record in 8 bytes of a capture: the info word, then the seconds, each in the byte order;
   *  what names the record in a refusal of another count of bytes. */
  static fromBytes(bytes: Bytes, byteorder: ByteOrder, what?: string): TimeU;
  /** The record's 8 bytes, as fromBytes reads them. */
  toBytes(byteorder: ByteOrder): Uint8Array;
}

/** Milliseconds since 1970 shifted left by 16, an info word's low half below. */
export class BigTime {
  constructor(value: bigint);
  /** The bigtime in 8 bytes of a capture. */
  static fromBytes(bytes: Bytes, byteorder: ByteOrder, what?: string): BigTime;
  /** The bigtime's 8 bytes. */
  toBytes(byteorder: ByteOrder): Uint8Array;
  readonly value: bigint;
  readonly wholeSeconds: bigint;
  readonly fields: InfoWord;
  timeU(): TimeU;
  toDate(): Date;
  local(): LocalTime;
}

export function dateFromSeconds(seconds: Integer): Date;
export function secondsFromDate(date: Date): number;
/** The time_t (signed 32 bits) in 4 bytes of a capture. */
export function secondsFromBytes(bytes: Bytes, byteorder: ByteOrder, what?: string): number;
/** The time_t of an ISO 8601 text; RangeError for a fraction of a second. */
export function secondsFromIso8601(text: string): number;
export function formatIso8601Utc(seconds: Integer, millis?: Integer | null): string;
export function formatIso8601Local(record: TimeU): string;
export function parseIso8601(text: string): Date;
/** The offset the text writes (+HH:MM or -HH:MM) in minutes ahead of UTC; null for Z or none. */
export function parseIso8601Offset(text: string): number | null;
/** The bytes of a hexadecimal text ("80 15 7b", "80:15:7B", "0x80157b"); RangeError for a
 *  character that is no digit, a group that is only its 0x, a group that is no whole bytes or an
 *  odd count of digits. */
export function bytesFromHex(text: string): Uint8Array;
/** The integer a person typed (decimal, or hexadecimal after 0x, one optional leading minus),
 *  exact at any size; RangeError, naming it as what, for a text that is no integer. */
export function parseInteger(text: string, what?: string): bigint;
