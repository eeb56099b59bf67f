// GraphAlgo.cpp - the adjacency-list graph, its iterative topological sort, and the index error
// of the enumerated set.
#include "Infrastructure/QorCore/GraphAlgo.h"

#include <algorithm>

namespace Qor {
namespace Core {
namespace GraphAlgo {

namespace {

enum EVisit : unsigned char { eNEW, eON_PATH, eDONE };

// A node on the search path and the position of the next of its targets to visit.
struct Frame {
    std::size_t node;
    GraphAdjListDirected::AdjList::const_iterator next;
};

// The node met again, then the path's nodes from the top down to (not including) its own frame.
void ReportCycle(std::size_t node, const std::vector<Frame>& path, std::vector<std::size_t>& order)
{
    order.assign(1, node);
    for (auto frame = path.rbegin(); frame != path.rend() && frame->node != node; ++frame) {
        order.push_back(frame->node);
    }
}

// One search from `start`; false after reporting a cycle.
bool Search(const GraphAdjListDirected& graph, std::size_t start, std::vector<EVisit>& visit,
            std::vector<std::size_t>& order)
{
    std::vector<Frame> path;
    std::size_t current = start;
    for (;;) {
        if (visit[current] == eON_PATH) {
            ReportCycle(current, path, order);
            return false;
        }
        if (visit[current] == eNEW) {
            visit[current] = eON_PATH;
            path.push_back(Frame{current, graph.GetAdjList(current).begin()});
        } else {
            ++path.back().next;
        }
        while (!path.empty() && path.back().next == graph.GetAdjList(path.back().node).end()) {
            visit[path.back().node] = eDONE;
            order.push_back(path.back().node);
            path.pop_back();
            if (!path.empty()) {
                ++path.back().next;
            }
        }
        if (path.empty()) {
            return true;
        }
        current = *path.back().next;
    }
}

} // namespace

void GraphAdjListDirected::AdjList::AddAdj(std::size_t to)
{
    if (std::find(m_targets.begin(), m_targets.end(), to) == m_targets.end()) {
        m_targets.push_back(to);
    }
}

void GraphAdjListDirected::AssureNode(std::size_t n)
{
    if (n >= m_nodes.size()) {
        m_nodes.resize(n + 1);
    }
}

void GraphAdjListDirected::MakeEdge(std::size_t from, std::size_t to)
{
    AssureNode(std::max(from, to));
    m_nodes[from].AddAdj(to);
}

bool GraphAdjListDirected::IsEdge(std::size_t from, std::size_t to) const
{
    if (std::max(from, to) >= m_nodes.size()) {
        return false;
    }
    const AdjList& targets = m_nodes[from];
    return std::find(targets.begin(), targets.end(), to) != targets.end();
}

bool RawTopoSort(const GraphAdjListDirected& graph, std::vector<std::size_t>& order)
{
    std::vector<EVisit> visit(graph.NodeCount(), eNEW);
    order.clear();
    for (std::size_t start = 0; start < graph.NodeCount(); ++start) {
        if (visit[start] == eNEW && !Search(graph, start, visit, order)) {
            return false;
        }
    }
    return true;
}

void RaiseIndexOutOfBounds(std::size_t index, const char* container, std::size_t size, const CodeContext& context)
{
    IndexOutOfBounds(index, container, size).RaiseError(context, "Qor.Core.GraphAlgo", false);
}

} // namespace GraphAlgo
} // namespace Core
} // namespace Qor
