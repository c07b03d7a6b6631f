#pragma once

#include <cstddef>

namespace quellora::detail {

// Picks the band of a percentage score from a table ordered from the highest lower
// bound down. The score is clamped to 0..100 first; the last row takes everything below
// the row before it, including a score that is not a number (it reaches no bound).
template <typename Row, std::size_t N> const Row &bandForScore(const Row (&rows)[N], double score) {
    static_assert(N > 0);
    if (score < 0)
        score = 0;
    else if (score > 100)
        score = 100;
    for (std::size_t i = 0; i + 1 < N; ++i) {
        if (score >= rows[i].minScore) return rows[i];
    }
    return rows[N - 1];
}

} // namespace quellora::detail
