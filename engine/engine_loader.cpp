// The loading threads' one way to stop (engine_loader.h): the reader is told
// first, so that a decoder waiting for an entry the reader has not reached
// goes at once, rather than after the rest of the archive has been read.
#include "engine/engine_loader.h"

namespace orbisane_detail {

void loaderStop() {
    archiveAskReaderToStop();
    musicStopDecoding();
    texturesStopDecoding();
    archiveStopReader();
}

}  // namespace orbisane_detail
