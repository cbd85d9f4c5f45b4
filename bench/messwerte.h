#pragma once

#include <algorithm>
#include <vector>

namespace corvane::bench {

// The middle of the measured values (0 for none): robust against the odd
// outlier a shared machine produces.
inline double Median(std::vector<double> werte)
{
    if (werte.empty())
        return 0;
    std::sort(werte.begin(), werte.end());
    return werte[werte.size() / 2];
}

} // namespace corvane::bench
