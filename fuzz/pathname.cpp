// pathname.cpp - PathName construction, validation, part getters and text editors on any text.
// The first byte picks the format and the cut between the path and an operand for the editors.
// No file-system operation is called.
#include "FuzzSupport.h"

#include "Infrastructure/QorCore/Error.h"
#include "Infrastructure/QorCore/PathName.h"

namespace {

using Qor::Core::PathName;

// The getters' results are dropped: they are called so that a fault in one shows up on odd text,
// even when the path is not valid.
void ReadParts(const PathName& path)
{
    const std::string& text = path;
    const bool valid = path.IsValid();
    // Checked in one direction only: a text without a NUL may still be invalid.
    QorFuzz::Require(!valid || text.find('\0') == std::string::npos, "a text with a NUL is not valid");
    path.IsUNC();
    path.IsAbsolute();
    path.HasBase();
    path.GetBase();
    path.HasBranch();
    path.GetBranch();
    path.HasLeaf();
    path.GetLeaf();
    path.HasExt();
    path.GetExt();
    path.GetBaseAndBranch();
    path.GetLeafAndExt();
}

template <class Edit> void Edited(const PathName& path, Edit edit)
{
    // Each editor works on a copy, so one edit never affects the next.
    PathName copy = path;
    try {
        edit(copy);
    } catch (const Qor::Core::Error&) {
        // An Error counts as a refusal of the operand. Other exceptions are not caught and end the
        // run as a crash.
        return;
    }
    ReadParts(copy);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const PathName::PathFormat format = (data[0] & 1) != 0 ? PathName::UNIX : PathName::NT;
    const std::string rest = QorFuzz::Text(data + 1, size - 1);
    // The upper seven bits scale the cut from 0 (all operand) to 127 (all path). With byte 0x81
    // and ten bytes after it, the format is UNIX and the cut is 10 * 64 / 127 = 5.
    const std::size_t cut = rest.size() * (data[0] >> 1) / 127;
    const std::string text = rest.substr(0, cut);
    const std::string operand = rest.substr(cut);

    const PathName path(text, format);
    ReadParts(path);
    Edited(path, [&](PathName& p) { p.SetBase(operand); });
    Edited(path, [&](PathName& p) { p.SetBranch(operand); });
    Edited(path, [&](PathName& p) { p.SetBaseAndBranch(operand); });
    Edited(path, [&](PathName& p) { p.SetLeaf(operand); });
    Edited(path, [&](PathName& p) { p.SetExt(operand); });
    Edited(path, [&](PathName& p) { p.SetLeafAndExt(operand); });
    Edited(path, [&](PathName& p) { p.AddBranch(operand); });
    Edited(path, [&](PathName& p) { p += operand; });
    Edited(path, [](PathName& p) { p.ForceAsDir(); });
    Edited(path, [](PathName& p) { p.ForceRelative(std::string()); });
    return 0;
}
