// UnwindSteps.h - the provider's unwind steps kept per pc, so that a walk from a place walked
// before needs no call frame information again (internal).
#pragma once

#include <elfutils/libdwfl.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace Qor {
namespace DebugHelp {

// The x86-64 registers of one frame in DWARF numbering (rax, rdx, rcx, rbx, rsi, rdi, rbp, rsp,
// r8-r15, then the return address column); `set` has bit n when register n is known.
struct FrameRegisters {
    static constexpr unsigned kCount = 17;
    static constexpr unsigned kReturnAddress = 16;
    Dwarf_Word values[kCount];
    std::uint32_t set;

    bool Has(unsigned number) const { return (set >> number & 1u) != 0; }
    Dwarf_Word Get(unsigned number) const { return Has(number) ? values[number] : 0; }
    bool operator==(const FrameRegisters& other) const;
};

// One unwound frame: its pc, whether it is the interrupted (activation) frame, and its registers.
struct WalkFrame {
    Dwarf_Addr pc;
    bool activation;
    FrameRegisters registers;
};

// Reads one word of this process's memory; false when it cannot be read.
using ReadWord = bool (*)(Dwarf_Addr address, Dwarf_Word* result);

// The caller-frame rules of each lookup pc met, in the simple forms x86-64 code uses ("CFA is a
// register plus an offset", "saved at CFA plus an offset", "CFA plus an offset", "unchanged",
// "lost"). A pc whose rules take another form, or whose step did not give what libdw's walk gave,
// is kept as one to leave to libdw. Bounded; the owner clears it when the modules change.
class UnwindSteps {
public:
    // Walks from `initial` (the registers of the interrupted frame) through kept steps alone into
    // `frames`, at most `maxFrames`. False, with `frames` left partial, when a pc has no kept
    // step, is left to libdw, or a step cannot be applied: the caller then walks with libdw.
    bool Walk(const FrameRegisters& initial, std::size_t maxFrames, ReadWord read, std::vector<WalkFrame>& frames) const;
    // Keeps the steps of the frames of a walk libdw made, each checked against the frame libdw
    // unwound from it. Pcs known already are left as they are.
    void Learn(Dwfl* dwfl, const std::vector<WalkFrame>& frames, ReadWord read);
    void Clear();

    // The rules of one pc: the CFA is `cfaRegister` plus `cfaOffset`; the caller's registers in
    // `unchanged` are this frame's, those in `saved` are read at the CFA plus their offset, those
    // in `computed` are the CFA plus their offset, and every other one is lost.
    struct Step {
        bool simple;
        unsigned cfaRegister;
        std::int64_t cfaOffset;
        std::uint32_t unchanged;
        std::uint32_t saved;
        std::uint32_t computed;
        std::int64_t offsets[FrameRegisters::kCount];
    };
    enum class Outcome { Unwound, Outermost, Failed };

private:
    void Keep(Dwarf_Addr lookup, const Step& step);

    std::unordered_map<Dwarf_Addr, Step> m_steps;
};

// Applies `step` to `current`: the caller's registers, the end of the stack, or a failure.
UnwindSteps::Outcome ApplyStep(const UnwindSteps::Step& step, const FrameRegisters& current, ReadWord read,
                               FrameRegisters& caller);

} // namespace DebugHelp
} // namespace Qor
