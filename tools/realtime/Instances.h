#pragma once

namespace Realtime
{
    // Sixteen instances in one process, each on its own sung phrase, processed
    // one after another every block as a host does (48 kHz stereo, 128-sample
    // blocks), at the defaults with 5 voices and at a low answer to a high
    // voice. Reports their summed cost against the sum of each instance
    // rendered alone, and the worst block of the sixteen together against
    // half of the block's deadline.
    void runInstances();
}
