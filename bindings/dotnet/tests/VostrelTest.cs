// The .NET wrapper against the library: known answers (alice/secret, computed by an MD5 outside
// this code), byte arrays that are whole texts and stay unchanged, the refusals, keys, the raw
// exports' in-place upper-casing, the time records and the swaps; and that every result is
// cleared before it is freed (the library's free is the test's free_check.c under Mono).
using System;
using System.Runtime.InteropServices;
using System.Text;
using Vostrel;

static class VostrelTest
{
    static int failures;

    static void Check(string what, object expected, object actual)
    {
        if (Equals(expected, actual)) { Console.WriteLine("ok   " + what); return; }
        failures++;
        Console.WriteLine("FAIL " + what + ": expected " + expected + ", got " + actual);
    }

    // The call must throw an ArgumentException naming parameter, with no secret in its message.
    static void Refused(string what, string parameter, Action call)
    {
        try { call(); }
        catch (ArgumentException e)
        {
            bool clean = !e.Message.Contains("secret") && !e.Message.Contains("0123456789A");
            Check(what + " (" + e.GetType().Name + ": " + e.Message.Split('\n')[0] + ")",
                  parameter + " True", e.ParamName + " " + clean);
            return;
        }
        catch (Exception e) { Check(what, "ArgumentException", e.GetType().Name); return; }
        Check(what, "ArgumentException", "no exception");
    }

    static string Raw(string name, string password, string keyText, int version)
    {
        byte[] key = keyText == null ? null : Encoding.ASCII.GetBytes(keyText + "\0");
        IntPtr result = RawExports.EncryptPasswordChangeString(Encoding.ASCII.GetBytes(name + "\0"),
            Encoding.ASCII.GetBytes(password + "\0"), key, version);
        byte[] text = new byte[32];
        Marshal.Copy(result, text, 0, 32);
        Marshal.Copy(new byte[32], 0, result, 32);
        RawExports.SysFreeString(result);
        return Encoding.ASCII.GetString(text);
    }

    [DllImport("free_check")] static extern int VostrelTestFreed();
    [DllImport("free_check")] static extern int VostrelTestUncleared();

    static int Main()
    {
        Key key = Key.Parse("0123456789AB");
        Check("login answer", "6c4484351fe04fb914ba86170581bedb",
              VostrelLib.LoginAnswer("alice", "secret", 0x1234ABCD));
        Check("keyed login answer", "37c317636745000a26cc7390ec6ebffd",
              VostrelLib.LoginAnswer("alice", "secret", 0x1234ABCD, key));
        Check("change string", "d5d5b69c98e0af7058863bf1916af44e",
              VostrelLib.ChangeString("alice", "secret"));
        Check("password form, no name", "5ebe2294ecd0e0f08eab7690d2a6ee69",
              VostrelLib.ChangeString((string)null, "secret", null, 0x104000));
        // What a Latin-1 client sends for "ålice": byte 0xE5, which is not upper-cased.
        Check("name in Latin-1", "59f811f0d26ee9ba70f95ef3d980cfe3",
              VostrelLib.ChangeString("ålice", "secret", null, VostrelLib.CurrentVersion,
                                      Encoding.GetEncoding(28591)));

        // A byte[] is the whole text, terminated or not, and is never written: an unterminated
        // array gives the string's answer run after run, and neither array is upper-cased.
        byte[] name = Encoding.ASCII.GetBytes("alice"), password = Encoding.ASCII.GetBytes("secretpw");
        string expected = VostrelLib.LoginAnswer("alice", "secretpw", 7);
        int wrong = 0;
        for (int run = 0; run < 200; ++run)
        {
            byte[] padding = new byte[run % 7 + 1];  // other arrays beside them on the heap
            GC.KeepAlive(padding);
            if (VostrelLib.LoginAnswer(name, password, 7) != expected) ++wrong;
        }
        Check("unterminated arrays read as the whole text, 200 runs", 0, wrong);
        Check("a terminated array is the same text", expected,
              VostrelLib.LoginAnswer(Encoding.ASCII.GetBytes("alice\0"), Encoding.ASCII.GetBytes("secretpw\0"), 7));
        Check("the caller's arrays unchanged", "alice secretpw",
              Encoding.ASCII.GetString(name) + " " + Encoding.ASCII.GetString(password));

        // The check of an answer: the right one, and every near miss (one character changed at
        // either end, upper case, a character whose low byte is the right one, a length off by
        // one, nothing).
        const string right = "37c317636745000a26cc7390ec6ebffd";
        Check("the right answer verifies", true,
              VostrelLib.VerifyLoginAnswer("alice", "secret", 0x1234ABCD, right, key));
        Check("the right answer verifies from byte arrays", true,
              VostrelLib.VerifyLoginAnswer(Encoding.ASCII.GetBytes("alice"),
                                           Encoding.ASCII.GetBytes("secret"), 0x1234ABCD, right, key));
        foreach (string miss in new[] { "47c317636745000a26cc7390ec6ebffd",
                                        "37c317636745000a26cc7390ec6ebffe", right.ToUpperInvariant(),
                                        "37c317636745000a26cc7390ec6ebff\u0164", right.Substring(1),
                                        right + "d", "" })
            Check("no match: \"" + miss + "\"", false,
                  VostrelLib.VerifyLoginAnswer("alice", "secret", 0x1234ABCD, miss, key));
        Check("no match without the key", false,
              VostrelLib.VerifyLoginAnswer("alice", "secret", 0x1234ABCD, right));
        Check("no match for another challenge", false,
              VostrelLib.VerifyLoginAnswer("alice", "secret", 0x1234ABCE, right, key));
        Check("the password form verifies without a name", true,
              VostrelLib.VerifyLoginAnswer((string)null, "secret", 7,
                                           VostrelLib.LoginAnswer((string)null, "secret", 7, null, 0x104000),
                                           null, 0x104000));
        Refused("a zero byte inside a password, verifying", "password",
                () => VostrelLib.VerifyLoginAnswer(name, Encoding.ASCII.GetBytes("sec\0ret"), 7, right));
        Refused("no answer", "answer",
                () => VostrelLib.VerifyLoginAnswer("alice", "secret", 7, null));

        Refused("a zero byte inside a password", "password",
                () => VostrelLib.LoginAnswer(name, Encoding.ASCII.GetBytes("sec\0ret"), 7));
        Refused("a zero byte inside a name", "name",
                () => VostrelLib.ChangeString(Encoding.ASCII.GetBytes("al\0ice"), password));
        Refused("UTF-16 writes zero bytes", "name",
                () => VostrelLib.ChangeString("alice", "secret", null, VostrelLib.CurrentVersion, Encoding.Unicode));
        Refused("a character the encoding lacks", "password",
                () => VostrelLib.ChangeString("alice", "sécret€", null, VostrelLib.CurrentVersion,
                                              Encoding.GetEncoding(28591)));
        Refused("a null password", "password", () => VostrelLib.ChangeString("alice", (string)null));
        Refused("a null name in the joined form", "name", () => VostrelLib.ChangeString((byte[])null, password));
        Refused("a short key", "text", () => Key.Parse("0123456789A"));
        Refused("a key with a non-digit", "keyText", () => Key.Parse("0123456789AG", "keyText"));
        Refused("a short lenient key", "text", () => Key.Lenient("0123456789A"));

        // The lenient reading is the DLL's: a lower-case letter in a pair's high digit counts 32
        // more, so the two readings differ.
        Check("lenient key as the DLL reads it", Raw("alice", "secret", "0123456789ab", 0x104001),
              VostrelLib.ChangeString("alice", "secret", Key.Lenient("0123456789ab")));
        Check("strict key reads either case", Raw("alice", "secret", "0123456789AB", 0x104001),
              VostrelLib.ChangeString("alice", "secret", Key.Parse("0123456789ab")));
        Check("a key does not show itself", "Key(<6 bytes>)", key.ToString());

        // The raw exports keep the DLL's own behaviour: in place, on the caller's buffers.
        byte[] rawName = Encoding.ASCII.GetBytes("alice\0"), rawPassword = Encoding.ASCII.GetBytes("secret\0");
        IntPtr result = RawExports.EncryptPasswordString(rawName, rawPassword, 1, null, 0x104001);
        Marshal.Copy(new byte[32], 0, result, 32);
        RawExports.SysFreeString(result);
        Check("raw exports upper-case in place", "ALICE\0 SECRET\0",
              Encoding.ASCII.GetString(rawName) + " " + Encoding.ASCII.GetString(rawPassword));

        Check("time_t to DateTime", new DateTime(2000, 2, 29, 12, 30, 15, DateTimeKind.Utc),
              VostrelLib.ToDateTime(951827415));
        RawExports.GetSwappedGotoTime(out uint info, out int seconds, 12, 30, 15, 29, 2, 0);
        Check("goto time", "128 951827415", info + " " + seconds);
        var u = new TimeU { Info = 0x7B1580, Seconds = 951782400 };
        RawExports.time_u_to_struct_tm(u, out Tm local);
        Check("time_u by value, local breakdown (years from 1900, months from 0)", "100 1 29 6 1",
              local.Year + " " + local.Month + " " + local.Day + " " + local.Hour + " " + local.IsDst);
        Check("time_u to time_t", 951782400, RawExports.time_u_to_time_t(u));
        RawExports.bigtime_to_time_u((951782400123UL << 16) | 0x1580, out TimeU fromBig);
        Check("bigtime to time_u", 0x7B1580u + " " + 951782400, fromBig.Info + " " + fromBig.Seconds);
        Tm back = local;
        back.IsDst = 0;
        Check("struct tm to time_t", 951782400 + 6 * 3600, RawExports.struct_tm_to_time_t(ref back));
        Check("LongSwap", 0x78563412u, RawExports.LongSwap(0x12345678));
        Check("LongLongSwap", 0x0807060504030201UL, RawExports.LongLongSwap(0x0102030405060708));
        Check("ShortSwap", (ushort)0x0080, RawExports.ShortSwap(0x8000));

        // Every result of the wrapper's calls above (and of Raw) was freed, none of them with a
        // byte of its characters still in it.
        Check("results freed", true, VostrelTestFreed() > 200);
        Check("results cleared before they are freed", 0, VostrelTestUncleared());

        Console.WriteLine(failures == 0 ? "all passed" : failures + " failed");
        return failures == 0 ? 0 : 1;
    }
}
