// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/diodepowers.h"

#include <algorithm>
#include <bit>
#include <mutex>

#include "parallel/workpool.h"

namespace platograph {

namespace {

// Fills a table of DiodePower at whole volts, in blocks spread over the shared work pool, and
// keeps one table for the whole process. For builds a new table only when the exponent differs or
// the cached range is too short; callers share ownership, so a replaced table lives on while one
// still holds it.
constexpr std::size_t kBlock = 512;  // volts per task

}  // namespace

DiodePowerTable::DiodePowerTable(const TubeModel& model, std::int32_t lastVolt)
    : exponent_(model.LawExponent), powers_(static_cast<std::size_t>(std::max(lastVolt, 0)) + 1) {
    // Rounded up so a partial last block gets its task: 5001 entries make 10 blocks, the last with
    // 393.
    const std::size_t blocks = (powers_.size() + kBlock - 1) / kBlock;
    WorkPool::Shared().RunSized(blocks, static_cast<double>(powers_.size()), [&](std::size_t b) {
        const std::size_t end = std::min(powers_.size(), (b + 1) * kBlock);
        for (std::size_t v = b * kBlock; v < end; ++v) powers_[v] = DiodePower(static_cast<double>(v), model);
    });
}

std::shared_ptr<const DiodePowerTable> DiodePowerTable::For(const TubeModel& model, std::int32_t lastVolt) {
    static std::mutex mutex;
    static std::shared_ptr<const DiodePowerTable> cached;
    std::lock_guard lock(mutex);
    // Comparing bits lets a NaN exponent match itself instead of forcing a rebuild on every call.
    if (!cached || std::bit_cast<std::uint64_t>(cached->exponent_) != std::bit_cast<std::uint64_t>(model.LawExponent) ||
        cached->LastVolt() < lastVolt)
        cached = std::make_shared<const DiodePowerTable>(model, std::max(lastVolt, kDiodeTableVolts));
    return cached;
}

}  // namespace platograph
