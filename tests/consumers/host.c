/* A C host of the library, as a user would write one: built with pkg-config against
 * dist/linux, and with MinGW against dist/win32 through the import library (its stdcall
 * references, _LongSwap@4 and so on, resolve to the DLL's undecorated exports). */
#include <stdio.h>
#include <string.h>

#include <VostrelLib.h>

static int failures = 0;

static void expect(int ok, const char* what) {
    if (!ok) {
        printf("FAIL %s\n", what);
        ++failures;
    }
}

int main(void) {
    char name[] = "alice";
    char password[] = "secret";
    char text[33];
    BSTR answer;
    struct tm tm;
    time_u u;
    uint32_t info;
    int32_t seconds;

    expect(LongSwap(0x12345678u) == 0x78563412u, "LongSwap");
    expect(LongLongSwap(0x0102030405060708ull) == 0x0807060504030201ull, "LongLongSwap");
    expect(ShortSwap(0x00FF) == 0xFF00, "ShortSwap");

    answer = EncryptPasswordString(name, password, 0x1234ABCD, NULL, 0x104001);
    expect(answer != NULL && SysStringByteLen(answer) == 32, "login answer length");
    if (answer != NULL) {
        memcpy(text, answer, 32);
        text[32] = '\0';
        expect(strcmp(text, "6c4484351fe04fb914ba86170581bedb") == 0, "login answer");
        SysFreeString(answer);
    }
    expect(strcmp(name, "ALICE") == 0, "name upper-cased in place");

    time_t_to_struct_tm(951782400, &tm);
    expect(tm.tm_year == 100 && tm.tm_mon == 1 && tm.tm_mday == 29 && tm.tm_wday == 2, "breakdown");
    expect(struct_tm_to_time_t(&tm) == 951782400, "seconds of a struct tm");
    bigtime_to_time_u((951782400123ull << 16) | 0x1580, &u);
    expect(u.info == 0x7B1580u && u.seconds == 951782400, "bigtime_to_time_u");
    expect(GetSwappedGotoTime(&info, &seconds, 12, 30, 15, 29, 2, 0) == 1 && info == 0x80 &&
               seconds == 951827415,
           "GetSwappedGotoTime");

    printf("%s\n", failures == 0 ? "host: all checks passed" : "host: FAILED");
    return failures == 0 ? 0 : 1;
}
