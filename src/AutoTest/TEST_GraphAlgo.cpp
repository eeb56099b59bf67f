// TEST_GraphAlgo.cpp - the graph-algorithm self-test suite.
// clang-format off: the failure texts are the checks' source texts, spacing included.
#include "AutoTest/TEST_GraphAlgo.h"

#include "AutoTest/QorRand15.h"
#include "Infrastructure/QorCore/EnumeratedSet.h"
#include "Infrastructure/QorCore/GraphAlgo.h"
#include "Infrastructure/QorCore/NoDelete.h"
#include "Infrastructure/QorCore/TestCheck.h"
#include "Infrastructure/QorCore/TestMethod.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

using Qor::Core::GraphAlgo::GraphAdjListDirected;

namespace {

// Whether the set's number 0 raises IndexOutOfBounds.
bool RaisesOutOfBounds(const Qor::Core::GraphAlgo::EnumeratedSet<std::string>& s)
{
    try {
        // The returned text is dropped, since only the raise matters; an exception of another type
        // is not caught here and passes on to the calling test.
        s.LookupByInt(0);
    } catch (const Qor::Core::IndexOutOfBounds&) {
        return true;
    }
    return false;
}

} // namespace

TEST_GraphAlgo::TEST_GraphAlgo() : TestSuite("GraphAlgo Tests")
{
    typedef Qor::Core::TestMethod<TEST_GraphAlgo> Method;
    // The deleter keeps this pointer from owning the suite. A plain boost::shared_ptr would delete
    // the suite when its last copy goes, whoever else still uses it.
    const boost::shared_ptr<TEST_GraphAlgo> self(this, Qor::Core::NoDelete());
    AddTest(boost::shared_ptr<Method>(new Method("TestGraphAdjListDirected", &TEST_GraphAlgo::TestGraphAdjListDirected, self)));
    AddTest(boost::shared_ptr<Method>(new Method("TestEnumeratedSet", &TEST_GraphAlgo::TestEnumeratedSet, self)));
    AddTest(boost::shared_ptr<Method>(new Method("TestDirectedGraph", &TEST_GraphAlgo::TestDirectedGraph, self)));
    AddTest(boost::shared_ptr<Method>(new Method("TestRawTopoSort", &TEST_GraphAlgo::TestRawTopoSort, self)));
}

void TEST_GraphAlgo::TestGraphAdjListDirected()
{
    GraphAdjListDirected g;
    TEST_CHECK( g.NodeCount() == 0 );
    TEST_CHECK( g.begin() == g.end() );

    // Assuring node 4 also creates nodes 0 to 3, so the loop below must meet five nodes, each with
    // an empty adjacency list.
    g.AssureNode(4);
    int ii = 0;
    for (GraphAdjListDirected::const_iterator i = g.begin(); i != g.end(); ++i) {
        TEST_CHECK( (i - g.begin()) == ii );
        TEST_CHECK( i->begin() == i->end() );
        ++ii;
    }
    TEST_CHECK( 5 == ii );

    // Node 0 gets an edge to each of the nodes 0 to 4, itself included.
    for (int k = 0; k < 5; ++k) {
        g.MakeEdge(0, k);
    }
    // With k = 0 this repeats the edge 0 to 1 made above. The walk over node 0's list further down
    // fails if a repeat is stored twice.
    for (int k = 0; k < 4; ++k) {
        g.MakeEdge(k, k + 1);
    }
    g.MakeEdge(1, 2);
    // Neither node exists yet: the graph must grow from 5 to 11 nodes, which the final check of ii
    // against 11 confirms.
    g.MakeEdge(10, 7);

    int ij;
    for (ii = 0; ii < 5; ++ii) {
        for (ij = 0; ij < 5; ++ij) {
            // Row 0 is true throughout, rows 1 to 3 only at the next column, and row 4 nowhere, as
            // it has no outgoing edge.
            TEST_CHECK( g.IsEdge( ii, ij ) == ( ii == 0 || (ii+1 == ij && ii != 5) ) );
        }
    }

    bool bFound[9] = {false};
    ij = 0;
    // The order of the targets is left open: bFound marks each one met, so five entries without a
    // repeat are required, in whatever order they come.
    for (GraphAdjListDirected::AdjList::const_iterator iAdj = g.begin()->begin(); iAdj != g.begin()->end(); ++iAdj) {
        TEST_CHECK( *iAdj < 6 );
        TEST_CHECK( !bFound[*iAdj] );
        bFound[*iAdj] = true;
        ++ij;
    }
    TEST_CHECK( 5 == ij );

    GraphAdjListDirected::const_iterator i = g.begin() + 1;
    for (ii = 1; ii < 4; ++i, ++ii) {
        TEST_CHECK( i - g.begin() == ii );
        TEST_CHECK( i->begin() != i->end() );
        TEST_CHECK( ((int)*(i->begin())) == ii+1 );
        TEST_CHECK( (i->begin())+1 == i->end() );
    }
    // i and ii carry on at node 4 from the loop above. Nodes 4 to 9 have no outgoing edge, and
    // node 10 has its single one to node 7.
    for (; i != g.end(); ++i, ++ii) {
        TEST_CHECK( i - g.begin() == ii );
        if (ii == 10) {
            TEST_CHECK( *(i->begin()) == 7 );
            TEST_CHECK( (i->begin())+1 == i->end() );
        } else {
            TEST_CHECK( i->begin() == i->end() );
        }
    }
    TEST_CHECK( 11 == ii );
}

void TEST_GraphAlgo::TestEnumeratedSet()
{
    Qor::Core::GraphAlgo::EnumeratedSet<std::string> s;
    std::size_t uIndex;

    bool bThrown = RaisesOutOfBounds(s);
    TEST_CHECK( bThrown );
    // A number this set never hands out, so the check after the failed lookup shows that a miss
    // leaves the output argument untouched.
    uIndex = 8157292;
    TEST_CHECK( !s.LookupNoAdd( "lamp", uIndex ) );
    TEST_CHECK( 8157292 == uIndex );
    TEST_CHECK( s.GetItemCount() == 0 );
    TEST_CHECK( !s.IsItem( "door" ) );

    // The index operator adds a missing item just as LookupOrAdd does; numbers are given from 0 in
    // order of arrival.
    TEST_CHECK( s[ "oak leaf" ] == 0 );
    TEST_CHECK( s.LookupOrAdd( "moss" ) == 1 );
    TEST_CHECK( s.LookupByInt( 0 ) == "oak leaf" );
    TEST_CHECK( s.IsItem( "oak leaf" ) );
    s.LookupNoAdd( "oak leaf", uIndex );
    TEST_CHECK( 0 == uIndex );
    TEST_CHECK( s.LookupByInt( 1 ) == "moss" );
    TEST_CHECK( s.IsItem( "moss" ) );
    s.LookupNoAdd( "moss", uIndex );
    TEST_CHECK( 1 == uIndex );
    TEST_CHECK( 2 == s.GetItemCount() );
    TEST_CHECK( !s.IsItem( "HackJob" ) );

    s.Clear();
    bThrown = RaisesOutOfBounds(s);
    TEST_CHECK( bThrown );
    uIndex = 8157292;
    TEST_CHECK( !s.LookupNoAdd( "cedar", uIndex ) );
    TEST_CHECK( 8157292 == uIndex );
    TEST_CHECK( s.GetItemCount() == 0 );
    TEST_CHECK( !s.IsItem( "door" ) );
}

void TEST_GraphAlgo::TestDirectedGraph()
{
    // Makes no check: it only instantiates the template for std::string and runs its constructor
    // and destructor.
    Qor::Core::GraphAlgo::DirectedGraph<std::string> graph;
}

void TEST_GraphAlgo::TestRawTopoSort()
{
    // The fixed seed makes the trials repeatable. They share one sequence of draws, so adding,
    // dropping or moving a draw changes the graphs that follow it.
    std::srand(51780);
    for (int trial = 0; trial < 50; ++trial) {
        testRawTopoSort();
    }
}

int TEST_GraphAlgo::randomInt(int lo, int hi)
{
    // Over an empty range a draw would take a remainder by zero.
    if (hi <= lo) {
        return lo;
    }
    unsigned int r = static_cast<unsigned int>(Qor::Core::QorRand15());
    // The choice depends on hi, not on the span. Draws of 5 and then 3 join to 5 + 3 * 32768 =
    // 98309.
    if (hi > 32767) {
        r |= static_cast<unsigned int>(Qor::Core::QorRand15()) << 15;
    }
    // The span in unsigned arithmetic, which holds every hi - lo; the remainder has at most 30 bits.
    const unsigned int span = static_cast<unsigned int>(hi) - static_cast<unsigned int>(lo);
    // The remainder is below the span, so the result stays below hi: for lo = 2, hi = 99999 and r
    // = 100000 it is 2 + 3 = 5.
    return lo + static_cast<int>(r % span);
}

void TEST_GraphAlgo::testRawTopoSort()
{
    const int n = randomInt(2, 99999);
    std::vector<int> viOrder;
    viOrder.reserve(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
        viOrder.push_back(k);
    }
    // Shuffles the node numbers: each position swaps with one from 0 to k, itself included,
    // because the upper bound k + 1 is exclusive.
    for (int k = 1; k < n; ++k) {
        std::swap(viOrder[k], viOrder[randomInt(0, k + 1)]);
    }
    GraphAdjListDirected g;
    // Creates all n nodes up front, so that those which get no edge are in the graph too.
    g.AssureNode(n - 1);
    // Always 0; the draw keeps the order of draws that the graphs of a seed depend on.
    randomInt(0, 1);
    const int d = randomInt(1, 25);
    // 0 for 2 nodes with d up to 2 and for 3 or 4 nodes with d = 1: then no edge attempt.
    const int m = randomInt(0, (d * n) / 5);
    for (int attempt = 0; attempt < m; ++attempt) {
        const int u = randomInt(0, n);
        const int v = randomInt(0, n);
        if (u != v) {
            // Edges run from the earlier to the later position in viOrder, so no cycle can arise.
            // With viOrder = {2, 0, 1}, drawing 2 and 0 gives the edge 2 to 1. Equal draws are
            // skipped, as they would make a node its own successor.
            g.MakeEdge(viOrder[std::min(u, v)], viOrder[std::max(u, v)]);
        }
    }

    std::vector<std::size_t> vuSorted;
    TEST_CHECK( Qor::Core::GraphAlgo::RawTopoSort( g, vuSorted ) );
    std::vector<bool> vbDone(static_cast<std::size_t>(n), false);
    // The expected order puts the targets of a node's edges before the node itself, so by the time
    // u is reached every neighbour must be marked already.
    for (const std::size_t u : vuSorted) {
        vbDone[u] = true;
        // Held in a local so that begin() and end() belong to the same list, even if GetAdjList
        // returns by value.
        const GraphAdjListDirected::AdjList adjacent = g.GetAdjList(u);
        for (GraphAdjListDirected::AdjList::const_iterator iAdj = adjacent.begin(); iAdj != adjacent.end(); ++iAdj) {
            TEST_CHECK( vbDone[*iAdj] );
        }
    }
}
