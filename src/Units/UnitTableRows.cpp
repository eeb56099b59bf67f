// UnitTableRows.cpp - registering the rows of a built-in unit table.
#include "Units/UnitTableRows.h"

namespace Qor {
namespace Core {
namespace UnitTables {

// Resolves the names a row is built on and turns rows into dictionary units. Provided descriptors
// win over the dictionary, and a missing name sets a mark that lasts until StartRow. Register
// clears the mark, evaluates the row and adds the unit at once, so later rows can build on earlier
// ones.
const UnitDescriptor& Basis::operator()(const char* name)
{
    const auto provided = m_provided.find(name);
    if (provided != m_provided.end()) {
        return provided->second;
    }
    // The dictionary keeps the unit alive while the row is made.
    const UnitDictionary::UnitPtr unit = m_dictionary.LookupUnit(name);
    if (!unit) {
        m_missing = true;
        // Lets the rest of the row's expression run; Register then drops the result.
        return m_placeholder;
    }
    return *unit;
}

void Register(UnitDictionary& dictionary, Basis& basis, const std::vector<Row>& rows, bool all, AlternateNames where)
{
    std::vector<const Row*> registered;
    for (const Row& row : rows) {
        if (row.further && !all) {
            continue;
        }
        basis.StartRow();
        // Held by value, since the unit is built after the lookup has ended.
        const UnitDescriptor base = row.definition ? row.definition(basis) : basis(row.base);
        if (!basis.Complete()) {
            continue;
        }
        UnitDictionary::UnitPtr unit(new UnitDescriptor(row.name, row.symbol, row.factor, base));
        const bool withRow = where == AlternateNames::WithRow;
        dictionary.AddUnit(unit, row.plural, withRow ? row.alternateNames : std::vector<std::string>());
        registered.push_back(&row);
    }
    if (where == AlternateNames::AfterLastRow) {
        for (const Row* row : registered) {
            dictionary.RegisterAlternateNames(row->name, row->alternateNames);
        }
    }
}

} // namespace UnitTables
} // namespace Core
} // namespace Qor
