// CheckFoundations.cpp - self-test of the atom dictionary, the topological sort and the encryptor's
// known answer.
#include "SelfTest.h"

#include "Infrastructure/QorCore/Dictionary.h"
#include "Infrastructure/QorCore/Encryptor.h"
#include "Infrastructure/QorCore/GraphAlgo.h"

#include <vector>

using namespace Qor::Core;

namespace {

bool AtomsAreShared()
{
    std::vector<const char*> atoms;
    Convert(atoms, "self.test", '.');
    // The comparison is of addresses, not characters. It holds only if equal text always leads to
    // the same stored atom, whether it came from splitting "self.test", from a literal or from a
    // std::string.
    return atoms.size() == 2 && atoms[0] == GetQorAtom("self") && atoms[1] == GetQorAtom(std::string("test"));
}

bool CycleIsReported()
{
    GraphAlgo::GraphAdjListDirected graph;
    graph.MakeEdge(0, 1);
    graph.MakeEdge(1, 2);
    graph.MakeEdge(2, 0);
    std::vector<std::size_t> order;
    // The three edges form a ring, so the sort must return false and leave the cycle in order.
    // Neighbours in 0, 2, 1 are joined by the edges made above, and the edge between 1 and 0
    // closes the ring.
    return !GraphAlgo::RawTopoSort(graph, order) && order == std::vector<std::size_t>{0, 2, 1};
}

// RC4 keyed with the first 5 bytes of MD5("Bright Lemon Tree") and 11 zero bytes.
bool EncryptorGivesTheBaseProvidersBytes()
{
    const auto encryptor = Encryptor::Acquire("", Encryptor::eRSA_FULL, "");
    std::vector<unsigned char> data{'R', 'e', 'm', 'e', 'm', 'b', 'e', 'r'};
    // Encrypt works in place, so data holds the result afterwards. RC4 is a stream cipher, hence
    // eight bytes in and eight bytes out.
    return encryptor && encryptor->Encrypt(data, std::string("Bright Lemon Tree")) &&
           data == std::vector<unsigned char>{0xd8, 0x68, 0xe0, 0x39, 0x38, 0x3f, 0xa8, 0x9d};
}

} // namespace

QOR_SELFTEST_CHECK(CheckFoundations, "Atoms, graph sort and encryptor", 220)
{
    bool ok = SelfTest::Expect(out, AtomsAreShared(), "atoms made by the library are the client's atoms");
    // The call stands to the left of "&& ok", so this check still runs and prints its line after
    // an earlier failure.
    ok = SelfTest::Expect(out, CycleIsReported(), "a cycle is reported along its path") && ok;
    ok = SelfTest::Expect(out, EncryptorGivesTheBaseProvidersBytes(), "the encryptor gives the base provider's bytes") && ok;
    return ok;
}
