// VostrelLib for JavaScript: types of the package's API.

/** A text: a string (encoded as the call's encoding says) or bytes, taken as they are. */
export type Text = string | Uint8Array | ArrayBufferView | ArrayBuffer;
/** "utf-8" (the default) or "latin1". */
export type Encoding = "utf-8" | "utf8" | "latin1" | "latin-1" | "iso-8859-1";
/** A Key, or a key text read strictly (Key.parse); null or undefined for none. */
export type KeyLike = Key | string | null | undefined;

export interface PasswordOptions {
  key?: KeyLike;
  /** A signed 32-bit version; 0x104001 when absent. Above 0x104000 the name and the password are
   *  upper-cased and joined, at or below it the password alone is digested. */
  version?: number;
  encoding?: Encoding;
}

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
export function loginAnswer(name: Text | null, password: Text, challenge: number,
                            options?: PasswordOptions): string;
/** Whether answer (a string, or the bytes a client sent) is the client's correct answer,
 *  compared in constant time; false for any other answer, a malformed one included. */
export function verifyLoginAnswer(name: Text | null, password: Text, challenge: number,
                                  answer: string | ArrayBufferView, options?: PasswordOptions): boolean;
/** What is wrong with a client's answer text, as the tool says it ("answer: 31 characters, ...",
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
  constructor(fields?: { flags?: number; dstHours?: number; zoneHours?: number; millis?: number });
  readonly flags: number;
  readonly dstHours: number;
  readonly zoneHours: number;
  readonly millis: number;
  static unpack(word: number): InfoWord;
  /** The word of the fields: unpack(word).pack() is word. */
  pack(): number;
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
  constructor(info: number, seconds: number);
  readonly info: number;
  readonly seconds: number;
  readonly fields: InfoWord;
  readonly localSeconds: number;
  toDate(): Date;
  local(): LocalTime;
  static fromDate(date: Date, options?: { zoneHours?: number; dstHours?: number; flags?: number }): TimeU;
  static gotoTime(date: Date): TimeU;
}

/** Milliseconds since 1970 shifted left by 16, an info word's low half below. */
export class BigTime {
  constructor(value: bigint);
  readonly value: bigint;
  readonly wholeSeconds: bigint;
  readonly fields: InfoWord;
  timeU(): TimeU;
  toDate(): Date;
  local(): LocalTime;
}

export function dateFromSeconds(seconds: number): Date;
export function secondsFromDate(date: Date): number;
export function formatIso8601Utc(seconds: number, millis?: number | null): string;
export function formatIso8601Local(record: TimeU): string;
export function parseIso8601(text: string): Date;
