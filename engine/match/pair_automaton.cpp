// Building the automaton: a trie of the find texts, its failure links walked breadth first
// into a full table, the states that end a find text numbered last.
#include "pair_automaton.h"

#include <deque>

PairAutomaton::PairAutomaton(const std::vector<TextPair>& pairs) {
    // Bytes that occur in no find text share class 0: they lead every state to the start.
    for (const TextPair& pair : pairs) {
        for (const char c : pair.find) {
            std::uint16_t& byteClass = byteClass_[static_cast<unsigned char>(c)];
            if (byteClass == 0) byteClass = static_cast<std::uint16_t>(classes_++);
        }
        if (pair.find.size() > longest_) longest_ = pair.find.size();
    }

    // The trie: child[node * classes + class], 0 for none (the start is no child).
    std::vector<std::uint32_t> child(classes_, 0);
    std::vector<std::uint32_t> depth(1, 0);
    std::vector<int> own(1, -1);
    for (std::size_t p = 0; p < pairs.size(); ++p) {
        std::uint32_t node = 0;
        for (const char c : pairs[p].find) {
            const std::size_t slot = node * classes_ + byteClass_[static_cast<unsigned char>(c)];
            if (child[slot] == 0) {
                child[slot] = static_cast<std::uint32_t>(depth.size());
                child.resize(child.size() + classes_, 0);
                depth.push_back(depth[node] + 1);
                own.push_back(-1);
            }
            node = child[slot];
        }
        if (node != 0 && own[node] < 0) own[node] = static_cast<int>(p);
    }

    // Breadth first, so that each node's failure link is final before its children need it:
    // the trie's missing edges become the transitions of the failure state.
    const std::size_t nodes = depth.size();
    std::vector<std::uint32_t> fail(nodes, 0);
    std::vector<int> ending(nodes, -1);
    std::vector<std::uint32_t> order;
    order.reserve(nodes);
    std::deque<std::uint32_t> queue{0};
    while (!queue.empty()) {
        const std::uint32_t node = queue.front();
        queue.pop_front();
        order.push_back(node);
        ending[node] = own[node] >= 0 ? static_cast<int>(node) : ending[fail[node]];
        for (std::size_t c = 0; c < classes_; ++c) {
            std::uint32_t& next = child[node * classes_ + c];
            const std::uint32_t viaFail = node == 0 ? 0 : child[fail[node] * classes_ + c];
            if (next != 0 && depth[next] == depth[node] + 1) {
                fail[next] = viaFail;
                queue.push_back(next);
            } else {
                next = viaFail;
            }
        }
    }

    // States that end no find text first (the start among them), then the others.
    std::vector<std::uint32_t> renumbered(nodes);
    std::uint32_t next = 0;
    for (const std::uint32_t node : order) {
        if (ending[node] < 0) renumbered[node] = next++;
    }
    firstEnding_ = static_cast<State>(next * classes_);
    for (const std::uint32_t node : order) {
        if (ending[node] >= 0) renumbered[node] = next++;
    }
    table_.assign(nodes * classes_, 0);
    depth_.assign(nodes, 0);
    ending_.assign(nodes, -1);
    shorterEnding_.assign(nodes, -1);
    pair_.assign(nodes, 0);
    for (std::uint32_t node = 0; node < nodes; ++node) {
        const std::uint32_t to = renumbered[node];
        for (std::size_t c = 0; c < classes_; ++c) {
            table_[to * classes_ + c] =
                static_cast<State>(renumbered[child[node * classes_ + c]] * classes_);
        }
        depth_[to] = depth[node];
        if (ending[node] >= 0) ending_[to] = static_cast<int>(renumbered[ending[node]]);
        if (own[node] >= 0) {
            pair_[to] = static_cast<std::size_t>(own[node]);
            const int shorter = ending[fail[node]];
            if (shorter >= 0) shorterEnding_[to] = static_cast<int>(renumbered[shorter]);
        }
    }
}
