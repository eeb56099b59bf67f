// ShownFrames.cpp - the walks' frames by address, dropped when the modules change.
#include "ErrorHandling/DebugHelp/ShownFrames.h"

#include "Platform/ModuleChanges.h"

namespace MSWindows {

namespace {

// Far more addresses than the call sites of a program raise from; past it all are read again.
constexpr std::size_t kMaxFrames = 1 << 14;

} // namespace

void ShownFrames::Revalidate()
{
    const std::uint64_t changes = Qor::Platform::ModuleChanges();
    if (changes != m_moduleChanges) {
        m_frames.clear();
        m_moduleChanges = changes;
    }
}

const ShownFrame* ShownFrames::Find(std::uint64_t pc) const
{
    const auto known = m_frames.find(pc);
    return known == m_frames.end() ? nullptr : &known->second;
}

const ShownFrame& ShownFrames::Keep(std::uint64_t pc, ShownFrame frame)
{
    if (m_frames.size() >= kMaxFrames) {
        m_frames.clear();
    }
    return m_frames.insert_or_assign(pc, std::move(frame)).first->second;
}

} // namespace MSWindows
