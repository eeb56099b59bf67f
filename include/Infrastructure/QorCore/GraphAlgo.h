// GraphAlgo.h - a directed graph over the node numbers 0 to n-1 and its topological sort.
#pragma once

#include "Infrastructure/QorCore/EnumeratedSet.h"
#include "Infrastructure/QorCore/Export.h"

#include <cstddef>
#include <string>
#include <vector>

namespace Qor {
namespace Core {
namespace GraphAlgo {

// Nodes are numbered from 0; each has the list of the targets of its edges in the order added,
// without repeats. Not locked: one thread changes it at a time.
class QORCORE_API GraphAdjListDirected {
public:
    class QORCORE_API AdjList {
    public:
        typedef std::vector<std::size_t>::const_iterator const_iterator;

        // Appends `to` unless it is in the list already.
        void AddAdj(std::size_t to);
        const_iterator begin() const { return m_targets.begin(); }
        const_iterator end() const { return m_targets.end(); }

    private:
        std::vector<std::size_t> m_targets;
    };
    typedef std::vector<AdjList>::const_iterator const_iterator;

    std::size_t NodeCount() const { return m_nodes.size(); }
    bool IsNode(std::size_t n) const { return n < m_nodes.size(); }
    // Grows the graph to at least n + 1 nodes; never shrinks it.
    void AssureNode(std::size_t n);
    // Makes both nodes exist, then the edge from -> to.
    void MakeEdge(std::size_t from, std::size_t to);
    // False when either node does not exist; never grows the graph.
    bool IsEdge(std::size_t from, std::size_t to) const;

    // Unchecked: n must be below NodeCount().
    const AdjList& GetAdjList(std::size_t n) const { return m_nodes[n]; }
    const_iterator GetNodeIterator(std::size_t n) const { return m_nodes.begin() + static_cast<std::ptrdiff_t>(n); }
    const_iterator begin() const { return m_nodes.begin(); }
    const_iterator end() const { return m_nodes.end(); }

    void Clear() { m_nodes.clear(); }

private:
    std::vector<AdjList> m_nodes;
};

// Depth-first from each unvisited node in ascending order, following targets in list order,
// without recursion: `order` lists every node after all the targets of its edges, and the result
// is true. On a cycle the result is false and `order` holds the cycle: the node met again, then
// the nodes on the search path back towards it, the most recent first.
QORCORE_API bool RawTopoSort(const GraphAdjListDirected& graph, std::vector<std::size_t>& order);

// A graph of nodes named by values: the node numbers are the values' numbers in the set.
template <class T> class DirectedGraph {
public:
    GraphAdjListDirected graph;
    EnumeratedSet<T> nodes;
};

} // namespace GraphAlgo
} // namespace Core
} // namespace Qor
