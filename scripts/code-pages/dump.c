/* Prints, for each code page named on the command line, every character of the Basic
 * Multilingual Plane that Windows writes in that code page without a best fit or the default
 * character, with its bytes: "CP U+XXXX HEX", one line a character. Run under Wine (or Windows)
 * by scripts/generate-code-pages.py. */
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const UINT cp = (UINT)strtoul(argv[i], NULL, 10);
        if (!IsValidCodePage(cp)) {
            fprintf(stderr, "code page %u is not valid here\n", cp);
            return 1;
        }
        for (unsigned u = 0; u <= 0xFFFF; ++u) {
            if (u >= 0xD800 && u <= 0xDFFF) continue; /* surrogates are no characters */
            WCHAR wide = (WCHAR)u;
            char bytes[8];
            BOOL used_default = FALSE;
            const int n = WideCharToMultiByte(cp, WC_NO_BEST_FIT_CHARS, &wide, 1, bytes,
                                              sizeof bytes, NULL, &used_default);
            if (n <= 0 || used_default) continue;
            /* Only what reads back as the same character: no best fit in either direction. */
            WCHAR back[4];
            const int m = MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, bytes, n, back, 4);
            if (m != 1 || back[0] != wide) continue;
            printf("%u %04X ", cp, u);
            for (int b = 0; b < n; ++b) printf("%02X", (unsigned char)bytes[b]);
            printf("\n");
        }
    }
    return 0;
}
