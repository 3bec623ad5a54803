// The .NET declarations against the library: known answers (alice/secret, computed by an MD5
// outside this code), the in-place upper-casing, encodings, the time records and the swaps.
using System;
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

    static int Main()
    {
        Check("login answer", "6c4484351fe04fb914ba86170581bedb",
              VostrelLib.LoginAnswer("alice", "secret", 0x1234ABCD));
        Check("keyed login answer", "37c317636745000a26cc7390ec6ebffd",
              VostrelLib.LoginAnswer("alice", "secret", 0x1234ABCD, "0123456789AB"));
        Check("change string", "d5d5b69c98e0af7058863bf1916af44e",
              VostrelLib.ChangeString("alice", "secret"));
        Check("password form", "5ebe2294ecd0e0f08eab7690d2a6ee69",
              VostrelLib.ChangeString("ignored", "secret", null, 0x104000));
        // What a Latin-1 client sends for "ålice": byte 0xE5, which is not upper-cased.
        Check("name in Latin-1", "59f811f0d26ee9ba70f95ef3d980cfe3",
              VostrelLib.ChangeString("ålice", "secret", null, VostrelLib.CurrentVersion,
                                      Encoding.GetEncoding(28591)));

        byte[] name = VostrelLib.Terminated("alice", Encoding.ASCII);
        byte[] password = VostrelLib.Terminated("secret", Encoding.ASCII);
        VostrelLib.LoginAnswer(name, password, 1);
        Check("name upper-cased in place", "ALICE\0", Encoding.ASCII.GetString(name));
        Check("password upper-cased in place", "SECRET\0", Encoding.ASCII.GetString(password));

        Check("time_t to DateTime", new DateTime(2000, 2, 29, 12, 30, 15, DateTimeKind.Utc),
              VostrelLib.ToDateTime(951827415));
        Native.GetSwappedGotoTime(out uint info, out int seconds, 12, 30, 15, 29, 2, 0);
        Check("goto time", "128 951827415", info + " " + seconds);
        var u = new TimeU { Info = 0x7B1580, Seconds = 951782400 };
        Native.time_u_to_struct_tm(u, out Tm local);
        Check("time_u by value, local breakdown", "100 1 29 6 1",
              local.Year + " " + local.Month + " " + local.Day + " " + local.Hour + " " + local.IsDst);
        Check("time_u to time_t", 951782400, Native.time_u_to_time_t(u));
        Native.bigtime_to_time_u((951782400123UL << 16) | 0x1580, out TimeU fromBig);
        Check("bigtime to time_u", 0x7B1580u + " " + 951782400, fromBig.Info + " " + fromBig.Seconds);
        Tm back = local;
        back.IsDst = 0;
        Check("struct tm to time_t", 951782400 + 6 * 3600, Native.struct_tm_to_time_t(ref back));
        Check("LongSwap", 0x78563412u, Native.LongSwap(0x12345678));
        Check("LongLongSwap", 0x0807060504030201UL, Native.LongLongSwap(0x0102030405060708));
        Check("ShortSwap", (ushort)0x0080, Native.ShortSwap(0x8000));

        Console.WriteLine(failures == 0 ? "all passed" : failures + " failed");
        return failures == 0 ? 0 : 1;
    }
}
