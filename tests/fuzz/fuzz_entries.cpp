// The wholeness checks of one entry, song or picture, on any bytes (the archive
// fuzzer rarely gets past the CRC-32 to reach them).
#include <cstdint>

#include "engine/engine_integrity.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    orbisane_detail::checkModuleWhole(data, size);
    orbisane_detail::checkPictureWhole(data, size);
    return 0;
}
