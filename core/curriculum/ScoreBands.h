#pragma once

#include <cstddef>

namespace quellora::detail {

// How far below a bound a score may fall and still reach it. A mean worked out in binary
// lands a hair below the bound its decimal marks reach exactly (83.6, 79.8 and 76.6 average
// to 79.99999999999999), and is printed as the bound; marks carry a few decimals at most, so
// no mean of a class's marks falls truly below a bound by less than this.
inline constexpr double kBoundSlack = 1e-9;

} // namespace quellora::detail

namespace quellora {

// Whether a score reaches a band's lower bound, with the allowance above: every place that
// decides a band (grades, counts, colours) compares this way, so a mean is never graded in
// one band and counted or coloured in the one below.
inline bool scoreReaches(double score, double bound) {
    return score >= bound - detail::kBoundSlack;
}

} // namespace quellora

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
        if (scoreReaches(score, rows[i].minScore)) return rows[i];
    }
    return rows[N - 1];
}

} // namespace quellora::detail
