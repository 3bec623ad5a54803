/* The start of the ARM64 test programs, which have no C runtime of their own: main, then
 * msvcrt's exit, which flushes what printf buffered. */
#include <stdlib.h>

int main(void);

void mainCRTStartup(void) {
    exit(main());
}
