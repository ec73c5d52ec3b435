// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/curvefamily.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "parallel/workpool.h"

namespace platograph {

namespace {

// Volts per task: long enough that copying a curve's evaluator (and its one
// power of ten) is a small part, short enough that 9 curves give the cores work.
constexpr std::int32_t kBlockVolts = 96;

}  // namespace

PlateCurveFamily::PlateCurveFamily(const TubeModel& model, std::int32_t gridLineCount, double stepV,
                                   std::int32_t endV, std::int32_t endI)
    : model_(model), endV_(endV), currentStop_(0.95 * endI), voltageStop_(0.95 * endV) {
    // Every curve walks 0 .. endV and stops after the first volt above 95 % of endV.
    if (endV >= 0) {
        lastVolt_ = endV;
        for (std::int32_t v = std::max(0, static_cast<std::int32_t>(std::floor(voltageStop_)) - 1); v <= endV; ++v)
            if (v > voltageStop_) {
                lastVolt_ = v;
                break;
            }
    }
    const std::int64_t count = gridLineCount >= 0 ? std::int64_t{gridLineCount} + 1 : 0;
    curves_.resize(static_cast<std::size_t>(count));
    blocks_ = lastVolt_ < 0 ? 0 : static_cast<std::size_t>(lastVolt_ / kBlockVolts + 1);
    for (std::int64_t i = 0; i < count; ++i) {
        Curve& c = curves_[static_cast<std::size_t>(i)];
        try {
            c.eg = CurveGridVoltage(-i, stepV);
        } catch (const ArithmeticError& e) {
            c.gridFault = true;
            c.fault = e.what();
            continue;
        }
        c.current = std::make_unique<CurveCurrent>(c.eg, model);
        c.ip.resize(static_cast<std::size_t>(lastVolt_ + 1));
        c.blockStop.assign(blocks_, -1);
        c.blockFault.resize(blocks_);
        c.stop = std::make_unique<std::atomic<std::int32_t>>(INT_MAX);
    }
    if (lastVolt_ >= 0 && !curves_.empty()) diode_ = DiodePowerTable::For(model, lastVolt_);
    postedBlocks_ = BlocksLikelyNeeded(stepV);
    tasks_ = postedBlocks_ * curves_.size();
    // One power per conducting point (the diode term comes from the table).
    powers_ = static_cast<double>(curves_.size()) *
              std::min<double>(lastVolt_ + 1, static_cast<double>(postedBlocks_) * kBlockVolts);
}

std::size_t PlateCurveFamily::BlocksLikelyNeeded(double stepV) const {
    // The current rises with the plate voltage and falls as the grid goes
    // negative, so with a positive Step V every curve passes the current
    // stop no later than the last (most negative) one: the volt where that
    // one does, found by halving, bounds the blocks worth giving the workers,
    // with one block to spare. A guess only: Finish walks on, on the calling
    // thread, any curve still running past the blocks given out.
    if (blocks_ == 0 || curves_.empty() || !(stepV > 0) || curves_.back().gridFault) return blocks_;
    try {
        const CurveCurrent current(curves_.back().eg, model_);
        const auto passes = [&](std::int32_t v) { return current(v, diode_->At(v)) * 1000 > currentStop_; };
        if (!passes(lastVolt_)) return blocks_;
        std::int32_t lo = -1, hi = lastVolt_;  // passes(hi); lo does not (or is below 0)
        while (hi - lo > 1) {
            const std::int32_t mid = lo + (hi - lo) / 2;
            (passes(mid) ? hi : lo) = mid;
        }
        return std::min(blocks_, static_cast<std::size_t>(hi / kBlockVolts) + 2);
    } catch (const ArithmeticError&) {
        return blocks_;
    }
}

void PlateCurveFamily::RunTask(std::size_t i) {
    // Block-major: every curve's first block before any second one, so the
    // blocks of a curve are taken in order and few run past its stop.
    const std::size_t block = i / curves_.size();
    Curve& c = curves_[i % curves_.size()];
    if (c.gridFault) return;
    const std::int32_t first = static_cast<std::int32_t>(block) * kBlockVolts;
    if (c.stop->load(std::memory_order_relaxed) < first) return;  // the walk ended before this block
    const std::int32_t last = std::min(lastVolt_, first + kBlockVolts - 1);
    const CurveCurrent current = *c.current;  // its own grid factor cache
    std::int32_t stop = -1;
    for (std::int32_t v = first; v <= last; ++v) {
        double ip;
        try {
            ip = current(v, diode_->At(v));
        } catch (const ArithmeticError& e) {
            c.blockFault[block] = e.what();
            stop = v;
            break;
        }
        if (ip < 0) ip = 0;
        c.ip[static_cast<std::size_t>(v)] = ip;
        if (ip * 1000 > currentStop_ || v > voltageStop_) {
            stop = v;
            break;
        }
    }
    if (hook_) {
        const std::int32_t end = stop < 0 ? last + 1 : c.blockFault[block].empty() ? stop + 1 : stop;
        hook_(i % curves_.size(), first, end, c.ip.data());
    }
    c.blockStop[block] = stop;
    if (stop >= 0) {
        std::int32_t seen = c.stop->load(std::memory_order_relaxed);
        while (stop < seen && !c.stop->compare_exchange_weak(seen, stop, std::memory_order_relaxed)) {
        }
    }
}

void PlateCurveFamily::Finish() {
    for (std::size_t k = 0; k < curves_.size(); ++k) {
        Curve& c = curves_[k];
        if (c.gridFault) continue;
        // A curve still running at the end of the blocks given out walks on here.
        bool stopped = false;
        for (std::size_t b = 0; b < postedBlocks_ && !stopped; ++b) stopped = c.blockStop[b] >= 0;
        for (std::size_t b = postedBlocks_; b < blocks_ && !stopped; ++b) {
            RunTask(b * curves_.size() + k);
            stopped = c.blockStop[b] >= 0;
        }
        // The first block with a stop: the blocks before it ran to their ends.
        std::size_t b = 0;
        while (b < blocks_ && c.blockStop[b] < 0) ++b;
        if (b == blocks_) {
            // Ran past endV (End V 0: the one point at 0 V), or no volt at all.
            c.points = static_cast<std::size_t>(lastVolt_ + 1);
            c.end = lastVolt_ < 0 ? CurveEnd{} : CurveEnd{CheckedAdd(lastVolt_, 1), c.ip.back()};
        } else if (!c.blockFault[b].empty()) {
            c.fault = std::move(c.blockFault[b]);
            c.points = static_cast<std::size_t>(c.blockStop[b]);
        } else {
            c.points = static_cast<std::size_t>(c.blockStop[b]) + 1;
            c.end = CurveEnd{c.blockStop[b], c.ip[c.points - 1]};
        }
        c.ip.resize(c.points);
        c.blockStop.clear();
        c.blockFault.clear();
        c.current.reset();
    }
}

void PlateCurveFamily::Compute() {
    WorkPool::Shared().RunSized(tasks_, powers_, [this](std::size_t i) { RunTask(i); });
    Finish();
}

}  // namespace platograph
