// The byte-order exports: ABI adapters over the constexpr swaps.
#include "byteorder/byteorder.h"
#include "platform/platform.h"

extern "C" {

uint32_t VOSTREL_CALL LongSwap(uint32_t value) {
    return vostrel::byteorder::Swap32(value);
}

uint64_t VOSTREL_CALL LongLongSwap(uint64_t value) {
    return vostrel::byteorder::Swap64(value);
}

uint16_t VOSTREL_CALL ShortSwap(uint16_t value) {
    return vostrel::byteorder::Swap16(value);
}

}  // extern "C"
