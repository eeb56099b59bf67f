// TEST_GraphAlgo.h - the self-test suite "GraphAlgo Tests" of the graph algorithms.
#pragma once

#include "Infrastructure/QorCore/TestSuite.h"

// "TestGraphAdjListDirected" (nodes, edges, repeats and growth of the adjacency-list graph),
// "TestEnumeratedSet" (numbering, lookups, the out-of-range error and clearing),
// "TestDirectedGraph" (an empty graph of named nodes) and "TestRawTopoSort" (50 random acyclic
// graphs of up to 99998 nodes, drawn with rand() after srand(51780), each sorted and its order
// checked).
class QORCORE_INTERNAL TEST_GraphAlgo : public Qor::Core::TestSuite {
public:
    TEST_GraphAlgo();

    // A random integer from lo up to but not including hi: one QorRand15() draw, joined with a
    // second one as bits 15 to 29 when hi is above 32767. Makes no draw and returns lo when hi is
    // not above lo.
    static int randomInt(int lo, int hi);

private:
    void TestGraphAdjListDirected();
    void TestEnumeratedSet();
    void TestDirectedGraph();
    void TestRawTopoSort();

    // One random graph, sorted and checked.
    void testRawTopoSort();
};
