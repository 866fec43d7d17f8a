// Row bands (row_bands.cpp): a large blend composed on the CPU is split into bands of rows that a
// few threads of the kit's own do at once. Never included outside platform/.
#pragma once

#include <functional>

namespace kit {

// Runs work over the rows [0, rows) in bands [first, end), on the calling thread and a few
// helpers, and returns once every band is done. Bands never overlap, so work may write its own
// rows freely. A job of fewer pixels than it pays to share runs on the calling thread alone.
void ForEachRowBand(int rows, int pixelsPerRow,
                    const std::function<void(int first, int end)>& work);

// Ends the helpers (at the kit's end); the next large job starts them again.
void StopRowBandHelpers();

}  // namespace kit
