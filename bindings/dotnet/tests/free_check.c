/* The library as the .NET tests load it under Mono: this object, which depends on libvostrel.so.1,
   with the library's SysFreeString in front, which counts the results freed with any of their
   32 bytes still set and then frees them with the library's own. Every other export is found in
   the library, on which this object depends. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stddef.h>

typedef void (*FreeFunction)(void*);

static int freed, uncleared;

void SysFreeString(void* text) {
    static FreeFunction library_free;
    if (library_free == NULL) *(void**)&library_free = dlsym(RTLD_NEXT, "SysFreeString");
    if (text != NULL) {
        const unsigned char* bytes = (const unsigned char*)text;
        int set = 0;
        for (int i = 0; i < 32; ++i) set |= bytes[i];
        ++freed;
        if (set != 0) ++uncleared;
    }
    library_free(text);
}

int VostrelTestFreed(void) {
    return freed;
}

int VostrelTestUncleared(void) {
    return uncleared;
}
