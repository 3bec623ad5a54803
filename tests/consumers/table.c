/* One table of cases through the fourteen functions, printed one result a line. Built natively,
 * and for 32- and 64-bit Windows, it must print the same lines everywhere: the three builds
 * agree bit for bit. */
#include <stdio.h>
#include <string.h>

#include <VostrelLib.h>

/* Takes ownership of the BSTR and frees it, so a caller must not touch it afterwards. The result
   holds 32 narrow characters rather than wide ones, hence the byte copy and the added terminator;
   NULL prints as "(null)". */
static void print_string(const char* what, BSTR result) {
    char text[33] = "(null)";
    if (result != NULL) {
        memcpy(text, result, 32);
        text[32] = '\0';
        SysFreeString(result);
    }
    printf("%s %s\n", what, text);
}

static void print_tm(const char* what, const struct tm* t) {
    printf("%s %d-%d-%d %d:%d:%d wday %d yday %d isdst %d\n", what, t->tm_year, t->tm_mon,
           t->tm_mday, t->tm_hour, t->tm_min, t->tm_sec, t->tm_wday, t->tm_yday, t->tm_isdst);
}

int main(void) {
    static const char* const keys[] = {NULL, "0123456789AB", "a0a0a0a0a0a0", "01ABBA1045EF"};
    static const int32_t versions[] = {0x104000, 0x104001, -1};
    /* Leap days of 1972 and 2000, both sides of zero and both ends of int32_t. The minimum is
       written as a subtraction because 2147483648 does not fit an int. */
    static const int32_t moments[] = {0,          86399, 68169600,       951782400,
                                      2147483647, -1,    -2147483647 - 1};
    /* 0x7F00 holds zone 31 with 3 daylight hours and 0x8000 zone -32, the two extremes of the
       offset; 0x7B1580 holds 123 millis, zone 5, 1 daylight hour and flags 0x80. */
    static const uint32_t infos[] = {0, 0x7F00, 0x8000, 0x3E7FC80, 0x7B1580, 0xFFFFFFFFu};
    /* Milliseconds sit above the low 16 bits of info. The third entry's seconds are 2^32 + 5, more
       than a 32-bit count can hold. */
    static const uint64_t bigs[] = {0, (951782400123ull << 16) | 0x1580,
                                    ((4294967301ull * 1000 + 7) << 16) | 0x0180,
                                    0xFFFFFFFFFFFFFFFFull};
    unsigned k, v, i, j;
    struct tm t;
    time_u u;
    uint32_t info;
    int32_t seconds;

    printf("swap %08X %016llX %04X %04X\n", LongSwap(0x80000001u),
           (unsigned long long)LongLongSwap(0x0102030405060708ull), ShortSwap(0x00FF),
           ShortSwap((uint16_t)0x8000));
    for (k = 0; k < 4; ++k)
        for (v = 0; v < 3; ++v) {
            /* Declared inside the loop because the login call upper-cases the name in place; each
               round must start from the mixed-case text. */
            char name[] = "Alice\xE9", password[] = "s3cret!", what[64];
            sprintf(what, "login key %u version %u", k, v);
            print_string(what, EncryptPasswordString(name, password, (int32_t)0xDEADBEEFu, keys[k],
                                                     versions[v]));
            sprintf(what, "change key %u version %u", k, v);
            print_string(what, EncryptPasswordChangeString(name, password, keys[k], versions[v]));
        }
    for (i = 0; i < sizeof moments / sizeof moments[0]; ++i) {
        time_t_to_struct_tm(moments[i], &t);
        print_tm("time_t_to_struct_tm", &t);
        printf("struct_tm_to_time_t %d\n", struct_tm_to_time_t(&t));
        /* Changed only after the plain round trip is printed, so that line still uses the
           library's own value. */
        t.tm_isdst = 2;
        struct_tm_to_time_u(&t, &u);
        printf("struct_tm_to_time_u %08X %d\n", u.info, u.seconds);
        time_t_to_time_u(moments[i], &u);
        printf("time_t_to_time_u %08X %d\n", u.info, u.seconds);
        for (j = 0; j < sizeof infos / sizeof infos[0]; ++j) {
            u.info = infos[j];
            u.seconds = moments[i];
            time_u_to_struct_tm(u, &t);
            print_tm("time_u_to_struct_tm", &t);
            printf("time_u_to_time_t %d\n", time_u_to_time_t(u));
        }
    }
    for (i = 0; i < sizeof bigs / sizeof bigs[0]; ++i) {
        bigtime_to_struct_tm(bigs[i], &t);
        print_tm("bigtime_to_struct_tm", &t);
        bigtime_to_time_u(bigs[i], &u);
        printf("bigtime_to_time_u %08X %d\n", u.info, u.seconds);
    }
    printf("GetSwappedGotoTime %d", GetSwappedGotoTime(&info, &seconds, 12, 30, 15, 29, 2, 0));
    /* A separate printf, since C leaves the order of argument evaluation open and these could be
       read before the call fills them. */
    printf(" %08X %d\n", info, seconds);
    GetSwappedGotoTime(&info, &seconds, 0x7FFFFFFF, -1, 99, 0, 0, -31);
    printf("GetSwappedGotoTime %08X %d\n", info, seconds);
    return 0;
}
