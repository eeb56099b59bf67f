// UnitTableRows.h - the rows of the built-in unit tables and the one routine that registers them.
#pragma once

#include "Infrastructure/QorCore/UnitDictionary.h"

#include <map>
#include <string>
#include <vector>

namespace Qor {
namespace Core {
namespace UnitTables {

// The units that rows are defined on, found by name in the dictionary being filled (or given
// with Provide). A name that is missing marks the row as incomplete; the row is then skipped.
class Basis {
public:
    explicit Basis(const UnitDictionary& dictionary) : m_dictionary(dictionary) {}

    const UnitDescriptor& operator()(const char* name);
    // Makes `name` stand for the descriptor instead of a dictionary lookup.
    void Provide(const std::string& name, const UnitDescriptor& unit) { m_provided.emplace(name, unit); }

    // Clears the missing mark before a row; Complete() tells whether every name of it was found.
    void StartRow() { m_missing = false; }
    bool Complete() const { return !m_missing; }

private:
    const UnitDictionary& m_dictionary;
    std::map<std::string, UnitDescriptor> m_provided;
    UnitDescriptor m_placeholder;
    bool m_missing = false;
};

// The unit a row is defined on, an expression of descriptor operators evaluated left to right.
typedef UnitDescriptor (*Definition)(Basis& u);

// One unit: `factor` times the unit `base` (a name) or the `definition`'s result.
struct Row {
    const char* name;
    const char* symbol;
    double factor;
    const char* base;
    Definition definition;
    const char* plural;
    std::vector<std::string> alternateNames;
    // Only when the table runs with its flag.
    bool further = false;
};

// Where the alternate names of rows go: registered after the table's last row, or given to
// AddUnit with the row.
enum class AlternateNames { AfterLastRow, WithRow };

// Adds the rows in order (the further ones only when `all`), then, for AfterLastRow, the
// alternate names of every row added or refused, in row order.
void Register(UnitDictionary& dictionary, Basis& basis, const std::vector<Row>& rows, bool all, AlternateNames where);

} // namespace UnitTables
} // namespace Core
} // namespace Qor
