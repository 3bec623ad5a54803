// VostrelLib for .NET (and Mono): P/Invoke declarations of the fourteen exports, and a small safe
// wrapper over them.
//
// The library is "VostrelLib.dll" on Windows; on Linux map that name to libvostrel.so.1 (Mono:
// a <dllmap dll="VostrelLib.dll" target="libvostrel.so.1"/> in the program's .config; .NET:
// NativeLibrary.SetDllImportResolver). CallingConvention.Winapi is stdcall on 32-bit Windows
// and the platform's C convention everywhere else, which is what each build of the library uses.
//
// Points a host must know (see docs/INTEROP.md):
// - The two password functions return a BSTR that holds 32 ASCII characters packed two to a
//   16-bit unit (32 bytes). Declared as a string it would read as 16 odd characters: take it as
//   an IntPtr, copy the 32 bytes, free it with SysFreeString.
// - In the joined form (version above 0x104000) they upper-case the name and the password IN
//   PLACE: pass byte[] buffers (NUL-terminated) that may be written, never a string.
// - A struct tm is nine ints on Windows; glibc's has two more fields (tm_gmtoff, tm_zone), which
//   the Linux library writes. Tm below carries room for both, so one layout serves both.
using System;
using System.Runtime.InteropServices;
using System.Text;

namespace Vostrel
{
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

    public static class Native
    {
        public const string Library = "VostrelLib.dll";
        const CallingConvention Call = CallingConvention.Winapi;

        [DllImport(Library, CallingConvention = Call)] public static extern uint LongSwap(uint value);
        [DllImport(Library, CallingConvention = Call)] public static extern ulong LongLongSwap(ulong value);
        // Declare the result 16 bits wide: only the 32-bit DLL promises a zero upper half.
        [DllImport(Library, CallingConvention = Call)] public static extern ushort ShortSwap(ushort value);
        [DllImport(Library, CallingConvention = Call)]
        public static extern int GetSwappedGotoTime(out uint info, out int seconds, int hour,
                                                    int minute, int second, int day, int month,
                                                    int year);
        [DllImport(Library, CallingConvention = Call)]
        public static extern IntPtr EncryptPasswordString(byte[] name, byte[] password,
                                                          int challenge, byte[] keyText,
                                                          int version);
        [DllImport(Library, CallingConvention = Call)]
        public static extern IntPtr EncryptPasswordChangeString(byte[] name, byte[] password,
                                                                byte[] keyText, int version);
        [DllImport(Library, CallingConvention = Call)] public static extern int struct_tm_to_time_t(ref Tm tm);
        [DllImport(Library, CallingConvention = Call)] public static extern void struct_tm_to_time_u(ref Tm tm, out TimeU result);
        [DllImport(Library, CallingConvention = Call)] public static extern void time_t_to_struct_tm(int seconds, out Tm result);
        [DllImport(Library, CallingConvention = Call)] public static extern void time_u_to_struct_tm(TimeU value, out Tm result);
        [DllImport(Library, CallingConvention = Call)] public static extern int time_u_to_time_t(TimeU value);
        [DllImport(Library, CallingConvention = Call)] public static extern void time_t_to_time_u(int seconds, out TimeU result);
        [DllImport(Library, CallingConvention = Call)] public static extern void bigtime_to_struct_tm(ulong value, out Tm result);
        [DllImport(Library, CallingConvention = Call)] public static extern void bigtime_to_time_u(ulong value, out TimeU result);

        // The result's allocator: OLE Automation's on Windows, the library's own on Linux.
        [DllImport("oleaut32.dll", EntryPoint = "SysFreeString")] static extern void FreeWindows(IntPtr text);
        [DllImport(Library, EntryPoint = "SysFreeString")] static extern void FreeLibrary(IntPtr text);

        public static void SysFreeString(IntPtr text)
        {
            if (Environment.OSVersion.Platform == PlatformID.Win32NT) FreeWindows(text);
            else FreeLibrary(text);
        }
    }

    // The exports in .NET terms: results as strings, freed; texts as byte[] when the caller wants
    // to see the in-place upper-casing, or as strings in an encoding of the caller's choice.
    public static class VostrelLib
    {
        public const int JoinedFormAbove = 0x104000;
        public const int CurrentVersion = 0x104001;

        // A NUL-terminated copy of text in encoding (a client under an ANSI code page sends that
        // code page's bytes; Encoding.UTF8 what a UTF-8 client sends).
        public static byte[] Terminated(string text, Encoding encoding)
        {
            byte[] bytes = encoding.GetBytes(text);
            Array.Resize(ref bytes, bytes.Length + 1);
            return bytes;
        }

        static byte[] KeyText(string key) => key == null ? null : Terminated(key, Encoding.ASCII);

        // The 32 characters of a result, which is then freed; null when the library returned none.
        static string Take(IntPtr result)
        {
            if (result == IntPtr.Zero) return null;
            byte[] text = new byte[32];
            Marshal.Copy(result, text, 0, 32);
            Native.SysFreeString(result);
            return Encoding.ASCII.GetString(text);
        }

        // name and password are NUL-terminated buffers, upper-cased in place in the joined form.
        public static string LoginAnswer(byte[] name, byte[] password, uint challenge,
                                         string key = null, int version = CurrentVersion) =>
            Take(Native.EncryptPasswordString(name, password, unchecked((int)challenge),
                                              KeyText(key), version));

        public static string ChangeString(byte[] name, byte[] password, string key = null,
                                          int version = CurrentVersion) =>
            Take(Native.EncryptPasswordChangeString(name, password, KeyText(key), version));

        public static string LoginAnswer(string name, string password, uint challenge,
                                         string key = null, int version = CurrentVersion,
                                         Encoding encoding = null) =>
            LoginAnswer(Terminated(name, encoding ?? Encoding.UTF8),
                        Terminated(password, encoding ?? Encoding.UTF8), challenge, key, version);

        public static string ChangeString(string name, string password, string key = null,
                                          int version = CurrentVersion, Encoding encoding = null) =>
            ChangeString(Terminated(name, encoding ?? Encoding.UTF8),
                         Terminated(password, encoding ?? Encoding.UTF8), key, version);

        // The UTC moment of a time_t (signed 32-bit seconds since 1970), by the library's calendar.
        public static DateTime ToDateTime(int seconds)
        {
            Native.time_t_to_struct_tm(seconds, out Tm t);
            return new DateTime(t.Year + 1900, t.Month + 1, t.Day, t.Hour, t.Minute, t.Second,
                                DateTimeKind.Utc);
        }
    }
}
