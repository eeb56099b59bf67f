// ShownFrames.h - what the walks found at each address they passed (internal).
#pragma once

#include "Infrastructure/QorCore/Export.h"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace MSWindows {

// The items the frame at one address adds to its code context; `shown` is false for a frame that
// is left out (no line, a hidden file, an MFC module, no module).
struct ShownFrame {
    bool shown = false;
    std::string file;
    std::string line;
    std::string module;
    std::string function;
};

// The frames read so far, by address. They hold while no module is loaded or unloaded: Revalidate
// forgets them all after any such change. Bounded; used under the debug-help lock only.
class QORCORE_INTERNAL ShownFrames {
public:
    // Forgets every frame when the process loaded or unloaded a module since the last call.
    void Revalidate();
    // The frame kept for `pc`, or null.
    const ShownFrame* Find(std::uint64_t pc) const;
    // Keeps `frame` for `pc` and returns the kept one.
    const ShownFrame& Keep(std::uint64_t pc, ShownFrame frame);

private:
    std::uint64_t m_moduleChanges = 0;
    std::unordered_map<std::uint64_t, ShownFrame> m_frames;
};

} // namespace MSWindows
