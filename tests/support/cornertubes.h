// SPDX-License-Identifier: GPL-3.0-or-later
// The corner tubes: every constant of the model on one of its bounds, all 128
// combinations; and a harness that runs calls on a thread of its own and
// gives up on a call after a generous time, for checks that each call ends at
// all (a call that has not ended by then is reported and the test program
// ends, since a running thread cannot be stopped).
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <utility>

#include "model/tube.h"

namespace platograph::testing {

inline constexpr unsigned kCornerTubes = 1u << kTubeConstants.size();

// Bit k of `corner` set: constant k (in the table's order) on its upper bound.
inline TubeModel CornerTube(unsigned corner) {
    TubeModel m;
    for (std::size_t k = 0; k < kTubeConstants.size(); ++k)
        m.*kTubeConstants[k].Member = (corner >> k) & 1u ? kTubeConstants[k].Upper : kTubeConstants[k].Lower;
    return m;
}

// "MuExponent 1, ExponentVolts 500, ..." for a message.
inline std::string CornerText(unsigned corner) {
    const TubeModel m = CornerTube(corner);
    std::string text;
    for (const TubeConstant& c : kTubeConstants) {
        char number[32];
        std::snprintf(number, sizeof number, "%g", m.*c.Member);
        text += (text.empty() ? "" : ", ") + std::string(c.Name) + " " + number;
    }
    return text;
}

// call() on a thread of its own; when it has not returned within `limit`,
// prints `what` and ends the program with a failure.
template <class Call>
auto WithinTimeLimit(Call&& call, const std::string& what,
                     std::chrono::seconds limit = std::chrono::seconds(20)) {
    auto future = std::async(std::launch::async, std::forward<Call>(call));
    if (future.wait_for(limit) != std::future_status::ready) {
        std::fprintf(stderr, "FAILED: no end within %lld s: %s\n", static_cast<long long>(limit.count()),
                     what.c_str());
        std::fflush(stderr);
        std::_Exit(1);  // the future's destructor would wait for the call
    }
    return future.get();
}

// call(0), call(1), ... call(count - 1) in turn on a thread of its own; when
// one of them has not returned within `limit` of its start, prints what(i)
// and ends the program with a failure. The calls must not throw.
template <class Call, class What>
void EachWithinTimeLimit(std::size_t count, Call&& call, What&& what,
                         std::chrono::seconds limit = std::chrono::seconds(20)) {
    std::atomic<std::size_t> done{0};
    std::thread worker([&] {
        for (std::size_t i = 0; i < count; ++i) {
            call(i);
            done.store(i + 1, std::memory_order_release);
        }
    });
    std::size_t seen = 0;
    auto since = std::chrono::steady_clock::now();
    while (seen < count) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const std::size_t now = done.load(std::memory_order_acquire);
        if (now != seen) {
            seen = now;
            since = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - since > limit) {
            std::fprintf(stderr, "FAILED: no end within %lld s: %s\n", static_cast<long long>(limit.count()),
                         what(seen).c_str());
            std::fflush(stderr);
            std::_Exit(1);  // the worker cannot be joined
        }
    }
    worker.join();
}

}  // namespace platograph::testing
