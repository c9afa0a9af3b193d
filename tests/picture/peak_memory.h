#pragma once

// Measuring how much resident memory a piece of work takes at its peak (Linux: /proc/self).

#include <cstdint>
#include <functional>
#include <optional>

// This process's resident memory now and its high-water mark, in bytes.
struct ResidentMemory {
    std::int64_t current = 0;
    std::int64_t peak = 0;
};
std::optional<ResidentMemory> residentMemory();

// Hands freed heap back to the system and restarts the high-water mark at the current resident size.
// False when the system does not let the mark be reset.
bool restartPeak();

// Runs `work` in a child process that starts a new peak first, and answers how far the child's
// resident memory rose above where it stood before the work. Nothing when that cannot be measured
// or the child did not finish normally.
std::optional<std::int64_t> peakGrowthInChild(const std::function<void()>& work);
