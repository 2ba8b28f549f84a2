#pragma once

// What one instance adds to a host process, as the host sees it: its resident
// memory before and after the bundle is loaded through the VST3 hosting,
// prepared, and run through a render of the densest settings (storage counts
// once it is touched, so the render shows what a session really holds).
namespace Realtime
{
    void runHostMemory();
}
