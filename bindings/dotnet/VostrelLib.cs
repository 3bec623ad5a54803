// VostrelLib for .NET (and Mono): a safe wrapper over the fourteen exports (VostrelLib, Key), and
// the exports' own declarations (RawExports) for a host that wants their in-place behaviour.
//
// The library is "VostrelLib.dll" on Windows; on Linux map that name to libvostrel.so.1 (Mono:
// a <dllmap dll="VostrelLib.dll" target="libvostrel.so.1"/> in the program's .config; .NET:
// NativeLibrary.SetDllImportResolver). Every 32-bit build of the library, Windows or Linux,
// uses stdcall, and every 64-bit build the platform's one convention: CallingConvention.StdCall
// says exactly that (the 64-bit runtimes ignore it). On Windows the DLL is looked for in the
// application's folder and the system folder only.
//
// The wrapper:
// - takes texts as strings (in an encoding of the caller's choice: UTF-8 by default) or as byte
//   arrays, each the whole text, terminated or not. It hands the library a terminated copy of
//   its own, so it never reads or writes outside the caller's array, and the caller's array is
//   never upper-cased (RawExports does that, as the DLL does, on buffers the caller passes);
// - refuses a zero byte inside a name or password, or an encoding that writes one (UTF-16,
//   UTF-32), with an ArgumentException naming the parameter: the library would cut the text
//   there, and no client can send one;
// - reads keys strictly (Key.Parse: twelve hexadecimal digits, either case) or as the DLL reads
//   them (Key.Lenient); a short key is an ArgumentException, never a null result;
// - checks a client's answer in constant time (VerifyLoginAnswer): the library's answer is
//   compared with it character by character, every character whatever the first difference,
//   and cleared after;
// - throws on every failure (ArgumentException naming the parameter, OutOfMemoryException when
//   the library returns no string) and frees the library's result on every path, clearing
//   its 32 characters first; every copy it makes of a name, a password, a key or a result is
//   cleared when the call ends (the strings a caller passes or receives are the caller's).
//
// On .NET (Core, 5 and later) the code pages beyond ASCII, UTF-8 and Latin-1 come from the
// System.Text.Encoding.CodePages package: call
// Encoding.RegisterProvider(CodePagesEncodingProvider.Instance) once, then
// Encoding.GetEncoding(1252) works as on .NET Framework and Mono.
using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;
using System.Text;

namespace Vostrel
{
    // struct tm: the fields in struct tm's own terms. Year counts from 1900 and Month from 0
    // (January); WeekDay from 0 (Sunday), YearDay from 0 (1 January). A struct tm is nine ints on
    // Windows; glibc's has two more fields (tm_gmtoff, tm_zone), which the Linux library writes:
    // the room for both makes one layout serve both.
    [StructLayout(LayoutKind.Sequential)]
    public struct Tm
    {
        public int Second, Minute, Hour, Day, Month, Year, WeekDay, YearDay, IsDst;
        // glibc only: tm_gmtoff and tm_zone. Windows' struct tm ends before them.
        public IntPtr GmtOffset, Zone;
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct TimeU
    {
        public uint Info;    // flags (bits 0-7), dst hours (8-9), zone hours (10-15), millis (16-31)
        public int Seconds;  // UTC seconds since 1970, signed 32 bits
    }

    // The exports as they are. The two password functions return a BSTR holding 32 ASCII
    // characters packed two to a 16-bit unit (clear its 32 bytes, then free it with SysFreeString:
    // OLE Automation's leaves them in the freed block), and in the joined form
    // (version above 0x104000) they upper-case the name and the password IN PLACE: pass
    // zero-terminated byte[] buffers that may be written. They read each text up to its first
    // zero byte, and past the end of an array that has none.
    public static class RawExports
    {
        public const string Library = "VostrelLib.dll";
        const CallingConvention Call = CallingConvention.StdCall;
        const DllImportSearchPath Search = DllImportSearchPath.ApplicationDirectory | DllImportSearchPath.System32;

        [DllImport(Library, CallingConvention = Call, ExactSpelling = true), DefaultDllImportSearchPaths(Search)]
        public static extern uint LongSwap(uint value);
        [DllImport(Library, CallingConvention = Call, ExactSpelling = true), DefaultDllImportSearchPaths(Search)]
        public static extern ulong LongLongSwap(ulong value);
        // Declare the result 16 bits wide: only the 32-bit DLL promises a zero upper half.
        [DllImport(Library, CallingConvention = Call, ExactSpelling = true), DefaultDllImportSearchPaths(Search)]
        public static extern ushort ShortSwap(ushort value);
        [DllImport(Library, CallingConvention = Call, ExactSpelling = true), DefaultDllImportSearchPaths(Search)]
        public static extern int GetSwappedGotoTime(out uint info, out int seconds, int hour,
                                                    int minute, int second, int day, int month,
                                                    int year);
        [DllImport(Library, CallingConvention = Call, ExactSpelling = true), DefaultDllImportSearchPaths(Search)]
        public static extern IntPtr EncryptPasswordString(byte[] name, byte[] password,
                                                          int challenge, byte[] keyText,
                                                          int version);
        [DllImport(Library, CallingConvention = Call, ExactSpelling = true), DefaultDllImportSearchPaths(Search)]
        public static extern IntPtr EncryptPasswordChangeString(byte[] name, byte[] password,
                                                                byte[] keyText, int version);
        [DllImport(Library, CallingConvention = Call, ExactSpelling = true), DefaultDllImportSearchPaths(Search)]
        public static extern int struct_tm_to_time_t(ref Tm tm);
        [DllImport(Library, CallingConvention = Call, ExactSpelling = true), DefaultDllImportSearchPaths(Search)]
        public static extern void struct_tm_to_time_u(ref Tm tm, out TimeU result);
        [DllImport(Library, CallingConvention = Call, ExactSpelling = true), DefaultDllImportSearchPaths(Search)]
        public static extern void time_t_to_struct_tm(int seconds, out Tm result);
        [DllImport(Library, CallingConvention = Call, ExactSpelling = true), DefaultDllImportSearchPaths(Search)]
        public static extern void time_u_to_struct_tm(TimeU value, out Tm result);
        [DllImport(Library, CallingConvention = Call, ExactSpelling = true), DefaultDllImportSearchPaths(Search)]
        public static extern int time_u_to_time_t(TimeU value);
        [DllImport(Library, CallingConvention = Call, ExactSpelling = true), DefaultDllImportSearchPaths(Search)]
        public static extern void time_t_to_time_u(int seconds, out TimeU result);
        [DllImport(Library, CallingConvention = Call, ExactSpelling = true), DefaultDllImportSearchPaths(Search)]
        public static extern void bigtime_to_struct_tm(ulong value, out Tm result);
        [DllImport(Library, CallingConvention = Call, ExactSpelling = true), DefaultDllImportSearchPaths(Search)]
        public static extern void bigtime_to_time_u(ulong value, out TimeU result);

        // The result's allocator: OLE Automation's on Windows, the library's own on Linux.
        [DllImport("oleaut32.dll", EntryPoint = "SysFreeString", ExactSpelling = true),
         DefaultDllImportSearchPaths(DllImportSearchPath.System32)]
        static extern void FreeWindows(IntPtr text);
        [DllImport(Library, EntryPoint = "SysFreeString", ExactSpelling = true), DefaultDllImportSearchPaths(Search)]
        static extern void FreeLibrary(IntPtr text);

        public static void SysFreeString(IntPtr text)
        {
            if (Environment.OSVersion.Platform == PlatformID.Win32NT) FreeWindows(text);
            else FreeLibrary(text);
        }
    }

    // A key: six bytes that replace six bytes of MD5's initial state. It never shows itself in
    // ToString.
    public sealed class Key
    {
        // The key text handed to the library: twelve characters and a terminating zero.
        readonly byte[] text;

        Key(byte[] text) { this.text = text; }

        // Exactly twelve hexadecimal digits, either case, as the vostrel tool and the Python
        // package read a key. ArgumentException (naming parameter) for anything else; the
        // message says what is wrong and where, never the text.
        public static Key Parse(string text, string parameter = "text")
        {
            if (text == null) throw new ArgumentNullException(parameter);
            if (text.Length != 12)
                throw new ArgumentException("key: " + text.Length +
                    " characters, expected exactly 12 hexadecimal digits (0-9, A-F)", parameter);
            byte[] bytes = new byte[13];
            for (int i = 0; i < 12; ++i)
            {
                char c = text[i];
                bool digit = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
                if (!digit)
                {
                    Array.Clear(bytes, 0, bytes.Length);
                    throw new ArgumentException("key: character " + (i + 1) +
                        " is not hexadecimal, expected exactly 12 hexadecimal digits (0-9, A-F)", parameter);
                }
                // Upper case: the library's reading of it is then exactly the digits' value.
                bytes[i] = (byte)(c >= 'a' ? c - 32 : c);
            }
            return new Key(bytes);
        }

        // The DLL's own reading of a key text: its first twelve characters, any characters (each
        // as its Latin-1 byte), by the formula peers share. ArgumentException when the text has
        // fewer than twelve characters or a zero among them, where the DLL would return null.
        public static Key Lenient(string text, string parameter = "text")
        {
            if (text == null) throw new ArgumentNullException(parameter);
            if (text.Length < 12 || text.IndexOf('\0', 0, 12) >= 0)
                throw new ArgumentException("key: fewer than 12 characters before the text or a " +
                    "zero ends, where the DLL reads no key", parameter);
            byte[] bytes = new byte[13];
            for (int i = 0; i < 12; ++i)
            {
                if (text[i] > 0xFF)
                {
                    Array.Clear(bytes, 0, bytes.Length);
                    throw new ArgumentException("key: character " + (i + 1) +
                        " is beyond Latin-1, which no key text holds", parameter);
                }
                bytes[i] = (byte)text[i];
            }
            return new Key(bytes);
        }

        internal byte[] Text() => (byte[])text.Clone();

        public override string ToString() => "Key(<6 bytes>)";
    }

    // The exports in .NET terms: results as strings, texts never written.
    public static class VostrelLib
    {
        public const int JoinedFormAbove = 0x104000;
        public const int CurrentVersion = 0x104001;

        // A zero-terminated copy of the whole of text (up to a zero that ends the array, if it
        // has one); ArgumentException when a zero stands within it.
        static byte[] Terminated(byte[] text, string parameter)
        {
            if (text == null) throw new ArgumentNullException(parameter);
            int length = text.Length > 0 && text[text.Length - 1] == 0 ? text.Length - 1 : text.Length;
            if (Array.IndexOf(text, (byte)0, 0, length) >= 0)
                throw new ArgumentException(parameter + " holds a zero byte, which no client can " +
                                            "send (the library would end the text there)", parameter);
            byte[] copy = new byte[length + 1];
            Buffer.BlockCopy(text, 0, copy, 0, length);
            return copy;
        }

        // The name: at versions where it plays no part it may be null, and is not looked at.
        static byte[] NameText(byte[] name, int version) =>
            version > JoinedFormAbove ? Terminated(name, "name") : new byte[1];

        static byte[] Encoded(string text, Encoding encoding, string parameter)
        {
            if (text == null) throw new ArgumentNullException(parameter);
            // A copy that throws where the encoding cannot write a character, rather than
            // writing '?' for it.
            Encoding e = (Encoding)(encoding ?? Encoding.UTF8).Clone();
            e.EncoderFallback = EncoderFallback.ExceptionFallback;
            byte[] bytes;
            try { bytes = e.GetBytes(text); }
            catch (EncoderFallbackException x)
            {
                throw new ArgumentException(parameter + ": character " + (x.Index + 1) +
                                            " cannot be written in " + e.WebName, parameter);
            }
            if (Array.IndexOf(bytes, (byte)0) >= 0)
            {
                Wipe(bytes);
                throw new ArgumentException(parameter + ": the text or its encoding (" + e.WebName +
                    ") holds a zero byte, which no client can send", parameter);
            }
            return bytes;
        }

        // The 32 characters of a result, in an array of the wrapper's for the caller to clear.
        // The result is cleared before it is freed (OLE Automation's SysFreeString leaves the
        // characters in the freed block).
        static byte[] TakeBytes(IntPtr result)
        {
            if (result == IntPtr.Zero)
                throw new OutOfMemoryException("VostrelLib: the library could not allocate its result");
            byte[] text = new byte[32];
            try { Marshal.Copy(result, text, 0, 32); }
            finally
            {
                Marshal.Copy(new byte[32], 0, result, 32);
                RawExports.SysFreeString(result);
            }
            return text;
        }

        // The same as a string, which is the caller's; the wrapper's copy is cleared.
        static string Take(IntPtr result)
        {
            byte[] text = TakeBytes(result);
            try { return Encoding.ASCII.GetString(text); }
            finally { Wipe(text); }
        }

        // Whether answer holds expected's characters, in time that depends only on the length:
        // every character is compared and the differences gathered without a branch on them (a
        // character beyond ASCII differs from every byte, whatever its low byte). Neither
        // inlined nor optimised, so that the JIT cannot turn it into an early exit.
        [MethodImpl(MethodImplOptions.NoInlining | MethodImplOptions.NoOptimization)]
        static bool ConstantTimeEqual(byte[] expected, string answer)
        {
            int difference = 0;
            for (int i = 0; i < expected.Length; ++i) difference |= expected[i] ^ answer[i];
            return difference == 0;
        }

        static void Wipe(byte[] buffer)
        {
            if (buffer != null) Array.Clear(buffer, 0, buffer.Length);
        }

        // name and password are the whole texts, terminated or not; never written. The name may
        // be null at versions at or below JoinedFormAbove, where it plays no part.
        public static string LoginAnswer(byte[] name, byte[] password, uint challenge,
                                         Key key = null, int version = CurrentVersion)
        {
            byte[] n = NameText(name, version), p = Terminated(password, "password");
            byte[] k = key?.Text();
            try
            {
                return Take(RawExports.EncryptPasswordString(n, p, unchecked((int)challenge), k, version));
            }
            finally { Wipe(n); Wipe(p); Wipe(k); }
        }

        public static string ChangeString(byte[] name, byte[] password, Key key = null,
                                          int version = CurrentVersion)
        {
            byte[] n = NameText(name, version), p = Terminated(password, "password");
            byte[] k = key?.Text();
            try { return Take(RawExports.EncryptPasswordChangeString(n, p, k, version)); }
            finally { Wipe(n); Wipe(p); Wipe(k); }
        }

        // Whether answer is the client's correct answer to challenge: false for any other text, a
        // malformed one included. The comparison takes the same time wherever the texts differ;
        // an answer of the wrong length is refused at once (its length is no secret). The
        // library's answer is cleared after; its refusals are LoginAnswer's.
        public static bool VerifyLoginAnswer(byte[] name, byte[] password, uint challenge,
                                             string answer, Key key = null,
                                             int version = CurrentVersion)
        {
            if (answer == null) throw new ArgumentNullException("answer");
            byte[] n = NameText(name, version), p = Terminated(password, "password");
            byte[] k = key?.Text(), expected = null;
            try
            {
                expected = TakeBytes(RawExports.EncryptPasswordString(n, p, unchecked((int)challenge),
                                                                      k, version));
                return answer.Length == expected.Length && ConstantTimeEqual(expected, answer);
            }
            finally { Wipe(n); Wipe(p); Wipe(k); Wipe(expected); }
        }

        // Texts in encoding (UTF-8 when null; a client under an ANSI code page sends that code
        // page's bytes). An encoding that cannot write a character is an ArgumentException.
        public static string LoginAnswer(string name, string password, uint challenge,
                                         Key key = null, int version = CurrentVersion,
                                         Encoding encoding = null)
        {
            byte[] n = version > JoinedFormAbove ? Encoded(name, encoding, "name") : null;
            byte[] p = Encoded(password, encoding, "password");
            try { return LoginAnswer(n, p, challenge, key, version); }
            finally { Wipe(n); Wipe(p); }
        }

        public static bool VerifyLoginAnswer(string name, string password, uint challenge,
                                             string answer, Key key = null,
                                             int version = CurrentVersion, Encoding encoding = null)
        {
            byte[] n = version > JoinedFormAbove ? Encoded(name, encoding, "name") : null;
            byte[] p = Encoded(password, encoding, "password");
            try { return VerifyLoginAnswer(n, p, challenge, answer, key, version); }
            finally { Wipe(n); Wipe(p); }
        }

        public static string ChangeString(string name, string password, Key key = null,
                                          int version = CurrentVersion, Encoding encoding = null)
        {
            byte[] n = version > JoinedFormAbove ? Encoded(name, encoding, "name") : null;
            byte[] p = Encoded(password, encoding, "password");
            try { return ChangeString(n, p, key, version); }
            finally { Wipe(n); Wipe(p); }
        }

        // The UTC moment of a time_t (signed 32-bit seconds since 1970), by the library's calendar.
        public static DateTime ToDateTime(int seconds)
        {
            RawExports.time_t_to_struct_tm(seconds, out Tm t);
            return new DateTime(t.Year + 1900, t.Month + 1, t.Day, t.Hour, t.Minute, t.Second,
                                DateTimeKind.Utc);
        }
    }
}
