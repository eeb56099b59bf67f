// GraphAlgoTests.cpp - the adjacency-list graph and its topological sort with cycle reports.
#include "Infrastructure/QorCore/GraphAlgo.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace Qor::Core::GraphAlgo;

namespace {

// Checks a directed graph kept as one target list per node, and the sort that places a node's
// targets before the node. RawTopoSort fills one output vector with either the order (returning
// true) or the nodes of a cycle (returning false). The expected results fit a depth-first walk
// that takes start nodes by number and targets in the order their edges were added.
std::vector<std::size_t> Targets(const GraphAdjListDirected& graph, std::size_t node)
{
    return std::vector<std::size_t>(graph.GetAdjList(node).begin(), graph.GetAdjList(node).end());
}

TEST(GraphAdjListDirected, AnEmptyGraphHasNoNodesAndSortsToNothing)
{
    const GraphAdjListDirected graph;
    EXPECT_EQ(graph.NodeCount(), 0u);
    EXPECT_TRUE(graph.begin() == graph.end());
    // The sort must drop this old value even though it has no node to put in its place.
    std::vector<std::size_t> order{7};
    EXPECT_TRUE(RawTopoSort(graph, order));
    EXPECT_TRUE(order.empty());
}

TEST(GraphAdjListDirected, AnEdgeMakesBothNodesAndIsStoredOnce)
{
    GraphAdjListDirected graph;
    graph.MakeEdge(0, 11);
    graph.MakeEdge(0, 11);
    // Node numbers have no gaps: an edge to 11 brings nodes 0 to 11 into being, 12 in all.
    EXPECT_EQ(graph.NodeCount(), 12u);
    EXPECT_TRUE(graph.IsEdge(0, 11));
    EXPECT_FALSE(graph.IsEdge(11, 0));
    // Asking about a node that does not exist answers false and must not create it, as the
    // unchanged count shows.
    EXPECT_FALSE(graph.IsEdge(0, 12));
    EXPECT_EQ(graph.NodeCount(), 12u);
    EXPECT_EQ(Targets(graph, 0), std::vector<std::size_t>{11});
    EXPECT_EQ(graph.GetNodeIterator(11) - graph.begin(), 11);
    graph.AssureNode(3);
    EXPECT_EQ(graph.NodeCount(), 12u);
    graph.Clear();
    EXPECT_EQ(graph.NodeCount(), 0u);
}

TEST(RawTopoSort, EveryNodeComesAfterTheTargetsOfItsEdges)
{
    std::mt19937 random(20261227);
    GraphAdjListDirected graph;
    const std::size_t nodes = 500;
    for (int i = 0; i < 3000; ++i) {
        std::size_t a = random() % nodes, b = random() % nodes;
        if (a != b) {
            graph.MakeEdge(std::max(a, b), std::min(a, b)); // edges only downwards: no cycle
        }
    }
    // The random edges may miss the highest node; this makes sure it exists, so the order must
    // have 500 entries.
    graph.AssureNode(nodes - 1);
    std::vector<std::size_t> order;
    ASSERT_TRUE(RawTopoSort(graph, order));
    ASSERT_EQ(order.size(), nodes);
    // Positions run from 0 to 499, so 500 marks a node not yet seen.
    std::vector<std::size_t> position(nodes, nodes);
    for (std::size_t i = 0; i < order.size(); ++i) {
        ASSERT_EQ(position[order[i]], nodes) << "node listed twice: " << order[i];
        position[order[i]] = i;
    }
    for (std::size_t from = 0; from < nodes; ++from) {
        for (const std::size_t to : graph.GetAdjList(from)) {
            EXPECT_LT(position[to], position[from]) << from << " -> " << to;
        }
    }
}

TEST(RawTopoSort, TheOrderIsFixedByNodeNumbersAndListOrder)
{
    GraphAdjListDirected graph;
    graph.MakeEdge(0, 2);
    graph.MakeEdge(0, 1);
    graph.MakeEdge(2, 3);
    graph.MakeEdge(4, 1);
    std::vector<std::size_t> order;
    ASSERT_TRUE(RawTopoSort(graph, order));
    // Node 0 is entered first and its targets in list order: 2 leads to 3, which gives 3, 2, then
    // 1, then 0 itself. Node 4 comes last, its target 1 being placed already.
    EXPECT_EQ(order, (std::vector<std::size_t>{3, 2, 1, 0, 4}));
}

TEST(RawTopoSort, ACycleIsReportedFromTheNodeMetAgainBackAlongThePath)
{
    const std::size_t a = 1, b = 4, c = 2;
    GraphAdjListDirected graph;
    graph.MakeEdge(0, a);
    graph.MakeEdge(a, b);
    graph.MakeEdge(b, c);
    graph.MakeEdge(c, a);
    std::vector<std::size_t> order;
    EXPECT_FALSE(RawTopoSort(graph, order));
    // The walk goes 0, 1, 4, 2 and meets 1 again. The report starts there and goes backwards: 1,
    // 2, 4. Node 0 only leads into the cycle and is left out.
    EXPECT_EQ(order, (std::vector<std::size_t>{a, c, b}));
}

TEST(RawTopoSort, ASelfLoopIsACycleOfItsNodeAlone)
{
    GraphAdjListDirected graph;
    graph.MakeEdge(1, 0);
    graph.MakeEdge(3, 3);
    std::vector<std::size_t> order;
    EXPECT_FALSE(RawTopoSort(graph, order));
    EXPECT_EQ(order, std::vector<std::size_t>{3});
}

TEST(RawTopoSort, ALongChainSortsWithoutRecursion)
{
    // A recursive walk would need a call frame per node of this chain and could exhaust the stack.
    const std::size_t nodes = 99998;
    GraphAdjListDirected graph;
    for (std::size_t n = 0; n + 1 < nodes; ++n) {
        graph.MakeEdge(n, n + 1);
    }
    std::vector<std::size_t> order;
    ASSERT_TRUE(RawTopoSort(graph, order));
    ASSERT_EQ(order.size(), nodes);
    EXPECT_EQ(order.front(), nodes - 1);
    EXPECT_EQ(order.back(), 0u);
}

TEST(DirectedGraph, IsBuiltEmpty)
{
    const DirectedGraph<std::string> graph;
    EXPECT_EQ(graph.graph.NodeCount(), 0u);
    EXPECT_EQ(graph.nodes.GetItemCount(), 0u);
}

} // namespace
