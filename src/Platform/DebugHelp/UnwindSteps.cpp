// UnwindSteps.cpp - unwind steps per pc: read from libdw's call frame information once, checked
// against libdw's own walk, then applied directly. libdw evaluates the rules again on every walk
// and keeps nothing per pc, which made it most of a call stack's cost.
#include "Platform/DebugHelp/UnwindSteps.h"

#include <dwarf.h>

#include <cstdlib>

namespace Qor {
namespace DebugHelp {

namespace {

// Far more pcs than the call sites of a program walk from; past it all are read again.
constexpr std::size_t kMaxSteps = 1 << 14;

using Step = UnwindSteps::Step;

// Adds the rule of register `number` to `step` when it has one of the simple forms, as libdw
// spells them: no operations for "lost" (the operations are the caller's array) or "unchanged"
// (none at all), else the CFA, plus an offset, and a final DW_OP_stack_value when the rule gives a
// value rather than a location.
bool DescribeRule(Dwarf_Frame* frame, unsigned number, Step& step)
{
    Dwarf_Op memory[3];
    Dwarf_Op* ops = nullptr;
    std::size_t count = 0;
    if (::dwarf_frame_register(frame, static_cast<int>(number), memory, &ops, &count) != 0) {
        return false;
    }
    const std::uint32_t bit = 1u << number;
    step.offsets[number] = 0;
    if (count == 0) {
        step.unchanged |= ops == nullptr ? bit : 0;
        return true;
    }
    if (ops[0].atom != DW_OP_call_frame_cfa) {
        return false;
    }
    std::size_t at = 1;
    if (at < count && ops[at].atom == DW_OP_plus_uconst) {
        step.offsets[number] = static_cast<std::int64_t>(ops[at].number);
        ++at;
    }
    if (at < count && ops[at].atom == DW_OP_stack_value) {
        step.computed |= bit;
        ++at;
    } else {
        step.saved |= bit;
    }
    return at == count;
}

// The frame's rules when all are simple, the CFA is a register plus an offset, the return
// address is in its usual column and the frame is no signal frame.
bool Describe(Dwarf_Frame* frame, Step& step)
{
    bool signal = true;
    if (::dwarf_frame_info(frame, nullptr, nullptr, &signal) != static_cast<int>(FrameRegisters::kReturnAddress) ||
        signal) {
        return false;
    }
    Dwarf_Op* ops = nullptr;
    std::size_t count = 0;
    if (::dwarf_frame_cfa(frame, &ops, &count) != 0 || count != 1 || ops[0].atom != DW_OP_bregx ||
        ops[0].number >= FrameRegisters::kCount) {
        return false;
    }
    step.cfaRegister = static_cast<unsigned>(ops[0].number);
    step.cfaOffset = static_cast<std::int64_t>(ops[0].number2);
    for (unsigned number = 0; number < FrameRegisters::kCount; ++number) {
        if (!DescribeRule(frame, number, step)) {
            return false;
        }
    }
    return true;
}

// The call frame information libdw's walk uses for `lookup`: the module's ".eh_frame" first, then
// its ".debug_frame". Null when neither covers it (libdw then unwinds by frame pointers).
Dwarf_Frame* FrameAt(Dwfl* dwfl, Dwarf_Addr lookup)
{
    Dwfl_Module* const module = ::dwfl_addrmodule(dwfl, lookup);
    if (module == nullptr) {
        return nullptr;
    }
    Dwarf_Frame* frame = nullptr;
    Dwarf_Addr bias = 0;
    Dwarf_CFI* cfi = ::dwfl_module_eh_cfi(module, &bias);
    if (cfi != nullptr && ::dwarf_cfi_addrframe(cfi, lookup - bias, &frame) == 0) {
        return frame;
    }
    cfi = ::dwfl_module_dwarf_cfi(module, &bias);
    return cfi != nullptr && ::dwarf_cfi_addrframe(cfi, lookup - bias, &frame) == 0 ? frame : nullptr;
}

Step StepAt(Dwfl* dwfl, Dwarf_Addr lookup)
{
    Step step = {};
    Dwarf_Frame* const frame = FrameAt(dwfl, lookup);
    if (frame != nullptr) {
        step.simple = Describe(frame, step);
        std::free(frame);
    }
    return step;
}

// The pc libdw looks the rules of frame `index` up at: the interrupted frame's own pc, else one
// byte into the call that the return address follows.
Dwarf_Addr LookupOf(const WalkFrame& frame, std::size_t index) { return index == 0 ? frame.pc : frame.pc - 1; }

// Whether `step` unwinds frame `index` of libdw's walk to the frame libdw unwound from it, or
// ends the walk where libdw's ended.
bool MatchesWalk(const Step& step, const std::vector<WalkFrame>& frames, std::size_t index, ReadWord read)
{
    FrameRegisters caller = {};
    const UnwindSteps::Outcome outcome = ApplyStep(step, frames[index].registers, read, caller);
    if (index + 1 == frames.size()) {
        return outcome == UnwindSteps::Outcome::Outermost;
    }
    const WalkFrame& next = frames[index + 1];
    return outcome == UnwindSteps::Outcome::Unwound && caller == next.registers &&
           caller.values[FrameRegisters::kReturnAddress] == next.pc && !next.activation;
}

} // namespace

bool FrameRegisters::operator==(const FrameRegisters& other) const
{
    if (set != other.set) {
        return false;
    }
    for (unsigned number = 0; number < kCount; ++number) {
        if (Has(number) && values[number] != other.values[number]) {
            return false;
        }
    }
    return true;
}

UnwindSteps::Outcome ApplyStep(const UnwindSteps::Step& step, const FrameRegisters& current, ReadWord read,
                               FrameRegisters& caller)
{
    if (!current.Has(step.cfaRegister)) {
        return UnwindSteps::Outcome::Failed;
    }
    const Dwarf_Word cfa = current.values[step.cfaRegister] + static_cast<Dwarf_Word>(step.cfaOffset);
    caller = current;
    caller.set = current.set & step.unchanged;
    for (std::uint32_t left = step.saved; left != 0; left &= left - 1) {
        const unsigned number = static_cast<unsigned>(__builtin_ctz(left));
        if (!read(cfa + static_cast<Dwarf_Word>(step.offsets[number]), &caller.values[number])) {
            return UnwindSteps::Outcome::Failed;
        }
    }
    for (std::uint32_t left = step.computed; left != 0; left &= left - 1) {
        const unsigned number = static_cast<unsigned>(__builtin_ctz(left));
        caller.values[number] = cfa + static_cast<Dwarf_Word>(step.offsets[number]);
    }
    caller.set |= step.saved | step.computed;
    if (!caller.Has(FrameRegisters::kReturnAddress)) {
        const std::uint32_t ruled = step.unchanged | step.saved | step.computed;
        return (ruled >> FrameRegisters::kReturnAddress & 1u) == 0 ? UnwindSteps::Outcome::Outermost
                                                                   : UnwindSteps::Outcome::Failed;
    }
    return caller.values[FrameRegisters::kReturnAddress] == 0 ? UnwindSteps::Outcome::Outermost
                                                              : UnwindSteps::Outcome::Unwound;
}

bool UnwindSteps::Walk(const FrameRegisters& initial, std::size_t maxFrames, ReadWord read,
                       std::vector<WalkFrame>& frames) const
{
    WalkFrame frame = {initial.values[FrameRegisters::kReturnAddress], true, initial};
    for (;;) {
        frames.push_back(frame);
        if (frames.size() >= maxFrames) {
            return true;
        }
        const auto kept = m_steps.find(LookupOf(frame, frames.size() - 1));
        if (kept == m_steps.end() || !kept->second.simple) {
            return false;
        }
        FrameRegisters caller;
        switch (ApplyStep(kept->second, frame.registers, read, caller)) {
        case Outcome::Unwound:
            frame.registers = caller;
            frame.pc = caller.values[FrameRegisters::kReturnAddress];
            frame.activation = false;
            break;
        case Outcome::Outermost:
            return true;
        case Outcome::Failed:
            return false;
        }
    }
}

void UnwindSteps::Learn(Dwfl* dwfl, const std::vector<WalkFrame>& frames, ReadWord read)
{
    // Past a frame left to libdw the lookup pcs of its callers are not known to be the usual ones.
    for (std::size_t index = 0; index < frames.size(); ++index) {
        const Dwarf_Addr lookup = LookupOf(frames[index], index);
        const auto known = m_steps.find(lookup);
        if (known != m_steps.end()) {
            if (!known->second.simple) {
                return;
            }
            continue;
        }
        Step step = StepAt(dwfl, lookup);
        step.simple = step.simple && MatchesWalk(step, frames, index, read);
        Keep(lookup, step);
        if (!step.simple) {
            return;
        }
    }
}

void UnwindSteps::Clear() { std::unordered_map<Dwarf_Addr, Step>().swap(m_steps); }

void UnwindSteps::Keep(Dwarf_Addr lookup, const Step& step)
{
    if (m_steps.size() >= kMaxSteps) {
        m_steps.clear();
    }
    m_steps.emplace(lookup, step);
}

} // namespace DebugHelp
} // namespace Qor
