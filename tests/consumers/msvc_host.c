/* A host linked by a Microsoft-compatible linker (lld-link) against the COFF import library
 * VostrelLib.lib. It uses no C runtime, so no MSVC libraries are needed: the exit code is the
 * set of failed checks. */
#include <windows.h>

#include <VostrelLib.h>

void __stdcall start(void) {
    static const char expected[] = "6c4484351fe04fb914ba86170581bedb";
    char name[] = "alice";
    char password[] = "secret";
    UINT failed = 0;
    BSTR answer;
    int i;
    if (LongSwap(0x12345678u) != 0x78563412u) failed |= 1;
    if (LongLongSwap(0x0102030405060708ull) != 0x0807060504030201ull) failed |= 2;
    if (ShortSwap(0x00FF) != 0xFF00) failed |= 4;
    answer = EncryptPasswordString(name, password, 0x1234ABCD, 0, 0x104001);
    if (answer == 0) {
        failed |= 8;
    } else {
        for (i = 0; i < 32; ++i)
            if (((const char*)answer)[i] != expected[i]) failed |= 16;
        SysFreeString(answer);
    }
    ExitProcess(failed);
}
