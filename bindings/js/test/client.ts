// A TypeScript client of the package, type-checked with tsc --strict.
import { Digester, Key, TimeU, BigTime, InfoWord, changeString, loginAnswer, verifyLoginAnswer,
  digest, formatIso8601Local, formatIso8601Utc, parseIso8601, DEFAULT_VERSION } from "vostrel";
import { answerTextProblem } from "vostrel";

const key: Key = Key.parse("0123456789AB");
const lenient: Key = Key.lenient("a0a0a0a0a0a0");
const change: string = changeString("alice", "secret", { key, version: DEFAULT_VERSION });
const answer: string = loginAnswer("alice", new Uint8Array([115]), 0x1234abcd, { key: "C0FFEE15BEEF" });
const ok: boolean = verifyLoginAnswer(null, "secret", -1, answer, { version: 0x104000, encoding: "latin1" });
const hex: string = new Digester({ key: lenient }).update("abc").update(new Uint8Array(3)).digest("hex");
const raw: Uint8Array = new Digester().digest();
const text: string = digest("abc");
const record: TimeU = new BigTime(0n).timeU();
const fields: InfoWord = record.fields;
const when: Date = parseIso8601(formatIso8601Utc(record.seconds, fields.millis));
const local: string = formatIso8601Local(TimeU.fromDate(when, { zoneHours: 5 }));
const hour: number = record.local().hour;
console.log(change, ok, hex, raw.length, text, local, hour, key.text, lenient.bytes.length);
const problem: string | null = answerTextProblem(answer.toUpperCase());
console.log(problem ?? "well formed");
