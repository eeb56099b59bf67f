// TypeInfo.cpp - SymGetTypeInfo: answers about the types and data members of one module's DWARF.
//
// An id names a DIE of the module (DwarfIds.h). Type ids answer with typedefs and cv-qualifiers
// peeled. Members, class-level variables and base-class entries are data ids: their own name,
// their peeled type, their offset and data kind. The parameters of a function type are argument
// ids (tag 20) whose type is the parameter's.
#include "Platform/DebugHelp/DwarfIds.h"
#include "Platform/SymbolTypes.h"

#include <boost/locale/encoding_utf.hpp>

#include <dwarf.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace Qor {
namespace DebugHelp {

using namespace Platform;

namespace {

DWORD SymTagOf(int tag)
{
    switch (tag) {
    case DW_TAG_base_type:
    case DW_TAG_unspecified_type:
        return SymTagBaseType;
    case DW_TAG_pointer_type:
    case DW_TAG_reference_type:
    case DW_TAG_rvalue_reference_type:
        return SymTagPointerType;
    case DW_TAG_array_type:
        return SymTagArrayType;
    case DW_TAG_structure_type:
    case DW_TAG_class_type:
    case DW_TAG_union_type:
        return SymTagUDT;
    case DW_TAG_enumeration_type:
        return SymTagEnum;
    case DW_TAG_subroutine_type:
        return SymTagFunctionType;
    case DW_TAG_member:
    case DW_TAG_variable:
        return SymTagData;
    case DW_TAG_inheritance:
        return SymTagBaseClass;
    case DW_TAG_formal_parameter:
        return SymTagFunctionArgType;
    default:
        return SymTagNull;
    }
}

bool IsUserDefined(int tag) { return SymTagOf(tag) == SymTagUDT; }

Dwarf_Word Unsigned(Dwarf_Die& die, unsigned attributeName, Dwarf_Word fallback)
{
    Dwarf_Attribute attribute;
    Dwarf_Word value = 0;
    return ::dwarf_formudata(::dwarf_attr_integrate(&die, attributeName, &attribute), &value) == 0 ? value : fallback;
}

// A static data member: DW_TAG_member marked external or declaration (older DWARF), or a
// variable declared in its class.
bool IsStaticMember(Dwarf_Die& die)
{
    const bool declared = ::dwarf_hasattr_integrate(&die, DW_AT_declaration) != 0;
    return declared || (::dwarf_tag(&die) == DW_TAG_member && ::dwarf_hasattr_integrate(&die, DW_AT_external) != 0);
}

// Members and base classes of a user-defined type, parameters of a function type. Bit-fields are
// left out (their bytes are not a whole object), so are the compiler's own members (vtable
// pointers) and the varargs marker.
bool IsChild(int parentTag, Dwarf_Die& child)
{
    const int tag = ::dwarf_tag(&child);
    if (parentTag == DW_TAG_subroutine_type) {
        return tag == DW_TAG_formal_parameter;
    }
    if (!IsUserDefined(parentTag) || ::dwarf_hasattr_integrate(&child, DW_AT_artificial) != 0) {
        return false;
    }
    if (tag == DW_TAG_inheritance) {
        return true;
    }
    return (tag == DW_TAG_member || tag == DW_TAG_variable) && ::dwarf_hasattr_integrate(&child, DW_AT_bit_size) == 0;
}

std::vector<DWORD> ReadChildren(Dwarf* dwarf, Dwarf_Die& die)
{
    std::vector<DWORD> ids;
    const int tag = ::dwarf_tag(&die);
    Dwarf_Die child;
    if (::dwarf_child(&die, &child) != 0) {
        return ids;
    }
    do {
        const DWORD id = IsChild(tag, child) ? IdOf(dwarf, child) : 0;
        if (id != 0) {
            ids.push_back(id);
        }
    } while (::dwarf_siblingof(&child, &child) == 0);
    return ids;
}

// Read once per id: the count and the list are asked for one after the other, for every
// expansion of the type.
const std::vector<DWORD>& Children(TypeModule& module, DWORD id, Dwarf_Die& die)
{
    auto known = module.children.find(id);
    if (known == module.children.end()) {
        known = module.children.emplace(id, ReadChildren(module.dwarf, die)).first;
    }
    return known->second;
}

bool BaseTypeOf(Dwarf_Die& die, DWORD* result)
{
    const char* name = ::dwarf_diename(&die);
    const Dwarf_Word encoding = ::dwarf_tag(&die) == DW_TAG_base_type ? Unsigned(die, DW_AT_encoding, 0) : 0;
    if (name != nullptr && std::strcmp(name, "wchar_t") == 0) {
        *result = btWChar;
        return true;
    }
    switch (encoding) {
    case 0:
        *result = btVoid;
        return true;
    case DW_ATE_signed:
        *result = btInt;
        return true;
    case DW_ATE_unsigned:
        *result = btUInt;
        return true;
    case DW_ATE_boolean:
        *result = btBool;
        return true;
    case DW_ATE_float:
        *result = btFloat;
        return true;
    case DW_ATE_signed_char:
    case DW_ATE_unsigned_char:
        *result = btChar;
        return true;
    case DW_ATE_UTF:
        *result = btWChar;
        return true;
    case DW_ATE_complex_float:
        *result = btComplex;
        return true;
    default:
        return false;
    }
}

// The element count of all dimensions together; a dimension without bounds counts 0.
DWORD ArrayCount(Dwarf_Die& die)
{
    Dwarf_Word count = 1;
    Dwarf_Die child;
    if (::dwarf_child(&die, &child) != 0) {
        return 0;
    }
    do {
        if (::dwarf_tag(&child) != DW_TAG_subrange_type) {
            continue;
        }
        const Dwarf_Word lower = Unsigned(child, DW_AT_lower_bound, 0);
        const bool bounded = ::dwarf_hasattr(&child, DW_AT_upper_bound) != 0;
        count *= bounded ? Unsigned(child, DW_AT_upper_bound, 0) - lower + 1 : Unsigned(child, DW_AT_count, 0);
    } while (::dwarf_siblingof(&child, &child) == 0);
    return static_cast<DWORD>(count);
}

// A constant DW_AT_data_member_location; a member without one (of a union) is at 0.
bool MemberOffset(Dwarf_Die& die, DWORD* offset)
{
    Dwarf_Attribute attribute;
    if (::dwarf_attr_integrate(&die, DW_AT_data_member_location, &attribute) == nullptr) {
        *offset = 0;
        return ::dwarf_tag(&die) == DW_TAG_member && !IsStaticMember(die);
    }
    Dwarf_Word value = 0;
    switch (::dwarf_whatform(&attribute)) {
    case DW_FORM_data1:
    case DW_FORM_data2:
    case DW_FORM_data4:
    case DW_FORM_data8:
    case DW_FORM_udata:
    case DW_FORM_sdata:
    case DW_FORM_implicit_const:
        if (::dwarf_formudata(&attribute, &value) != 0) {
            return false;
        }
        *offset = static_cast<DWORD>(value);
        return true;
    default:
        return false;
    }
}

bool DataKindOf(Dwarf_Die& die, DWORD* kind)
{
    const int tag = ::dwarf_tag(&die);
    if (tag != DW_TAG_member && tag != DW_TAG_variable) {
        return false;
    }
    if (IsStaticMember(die)) {
        *kind = DataIsStaticMember;
    } else if (tag == DW_TAG_member) {
        *kind = DataIsMember;
    } else {
        *kind = ::dwarf_hasattr_integrate(&die, DW_AT_external) != 0 ? DataIsGlobal : DataIsLocal;
    }
    return true;
}

bool IsDataTag(int tag) { return tag == DW_TAG_member || tag == DW_TAG_variable || tag == DW_TAG_formal_parameter; }

wchar_t* WideCopy(const std::wstring& text)
{
    auto* copy = static_cast<wchar_t*>(std::malloc((text.size() + 1) * sizeof(wchar_t)));
    if (copy != nullptr) {
        std::wmemcpy(copy, text.c_str(), text.size() + 1);
    }
    return copy;
}

// Data ids have their own name, type ids the qualified one; base-class entries and unnamed DIEs
// have none.
std::string NameOf(Dwarf_Die& die)
{
    const int tag = ::dwarf_tag(&die);
    if (!IsDataTag(tag)) {
        return tag == DW_TAG_inheritance ? std::string() : QualifiedName(die);
    }
    const char* own = ::dwarf_diename(&die);
    return own != nullptr ? own : "";
}

// Built once per id, since qualifying walks the DIE's unit.
bool Name(TypeModule& module, DWORD id, Dwarf_Die& die, wchar_t** result)
{
    auto known = module.names.find(id);
    if (known == module.names.end()) {
        known = module.names.emplace(id, boost::locale::conv::utf_to_utf<wchar_t>(NameOf(die))).first;
    }
    if (known->second.empty()) {
        return false;
    }
    *result = WideCopy(known->second);
    return *result != nullptr;
}

bool FindChildren(const std::vector<DWORD>& ids, TI_FINDCHILDREN_PARAMS* params)
{
    if (params->Start > ids.size() || params->Count > ids.size() - params->Start) {
        return false;
    }
    std::copy_n(ids.begin() + params->Start, params->Count, params->ChildId);
    return true;
}

template <class T> bool Put(void* info, T value)
{
    *static_cast<T*>(info) = value;
    return true;
}

bool AnswerVoid(int query, void* info)
{
    switch (query) {
    case TI_GET_SYMTAG:
        return Put<DWORD>(info, SymTagBaseType);
    case TI_GET_BASETYPE:
        return Put<DWORD>(info, btVoid);
    case TI_GET_SYMNAME:
        *static_cast<wchar_t**>(info) = WideCopy(L"void");
        return *static_cast<wchar_t**>(info) != nullptr;
    case TI_GET_CHILDRENCOUNT:
        return Put<DWORD>(info, 0);
    default:
        return false;
    }
}

bool HasType(int tag) { return tag != DW_TAG_base_type && tag != DW_TAG_unspecified_type && !IsUserDefined(tag); }

// The peeled DIE of `id`, a class declaration replaced by its definition, looked up once; null
// for an unknown id.
const PeeledDie* Peeled(TypeModule& module, DWORD id)
{
    const auto known = module.dies.find(id);
    if (known != module.dies.end()) {
        return &known->second;
    }
    Dwarf_Die die;
    if (!DieOf(module.dwarf, id, &die)) {
        return nullptr;
    }
    const int peeled = ::dwarf_peel_type(&die, &die);
    if (peeled < 0) {
        return nullptr;
    }
    if (peeled == 0 && IsUserDefined(::dwarf_tag(&die))) {
        CompleteType(module, &die);
    }
    return &module.dies.emplace(id, PeeledDie{die, peeled == 1}).first->second;
}

bool Answer(TypeModule& module, DWORD id, int query, void* info)
{
    const PeeledDie* peeled = id == kVoidTypeId ? nullptr : Peeled(module, id);
    if (id == kVoidTypeId || (peeled != nullptr && peeled->isVoid)) {
        return AnswerVoid(query, info);
    }
    if (peeled == nullptr) {
        return false;
    }
    Dwarf_Die die = peeled->die;
    id = IdOf(module.dwarf, die);
    const int tag = ::dwarf_tag(&die);
    DWORD value = 0;
    Dwarf_Word length = 0;
    switch (query) {
    case TI_GET_SYMTAG:
        return SymTagOf(tag) != SymTagNull && Put<DWORD>(info, SymTagOf(tag));
    case TI_GET_SYMNAME:
        return Name(module, id, die, static_cast<wchar_t**>(info));
    case TI_GET_LENGTH:
        return TypeLength(module.dwarf, IsDataTag(tag) ? TypeIdOf(module.dwarf, die) : id, &length) &&
               Put<DWORD64>(info, length);
    case TI_GET_TYPE:
        value = HasType(tag) ? TypeIdOf(module.dwarf, die) : 0;
        return value != 0 && Put<DWORD>(info, value);
    case TI_GET_BASETYPE:
        return SymTagOf(tag) == SymTagBaseType && BaseTypeOf(die, &value) && Put<DWORD>(info, value);
    case TI_GET_DATAKIND:
        return DataKindOf(die, &value) && Put<DWORD>(info, value);
    case TI_GET_OFFSET:
        return (tag == DW_TAG_member || tag == DW_TAG_inheritance) && MemberOffset(die, &value) && Put<DWORD>(info, value);
    case TI_GET_COUNT:
        return tag == DW_TAG_array_type && Put<DWORD>(info, ArrayCount(die));
    case TI_GET_CHILDRENCOUNT:
        return Put<DWORD>(info, static_cast<DWORD>(Children(module, id, die).size()));
    case TI_FINDCHILDREN:
        return FindChildren(Children(module, id, die), static_cast<TI_FINDCHILDREN_PARAMS*>(info));
    default:
        return false;
    }
}

} // namespace

} // namespace DebugHelp
} // namespace Qor

using namespace Qor::Platform;

extern "C" {

// Answers `query` about id `typeId` of the module that starts at `base`; FALSE for an unknown
// module, id or a query the id has no answer to.
__attribute__((visibility("default"))) BOOL SymGetTypeInfo(HANDLE, DWORD64 base, DWORD typeId, int query, void* info)
{
    auto* module = info == nullptr ? nullptr : Qor::DebugHelp::TypeModuleAt(Qor::DebugHelp::State(), base);
    return module != nullptr && Qor::DebugHelp::Answer(*module, typeId, query, info) ? kTRUE : kFALSE;
}

} // extern "C"
