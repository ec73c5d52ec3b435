// SPDX-License-Identifier: GPL-3.0-or-later
// platograph-bench: the benchmarks inside one QApplication on the offscreen
// platform, so that the window's benchmarks have widgets. --threads=N sets the
// work pool's thread count (as PLATOGRAPH_THREADS does), to show the scaling.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "parallel/workpool.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Take --threads=N out of the arguments before Google Benchmark reads them.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--threads=", 10) == 0) {
            const int n = std::atoi(argv[i] + 10);
            if (n < 1 || n > 256) {
                std::fprintf(stderr, "--threads takes a number from 1 to 256\n");
                return 1;
            }
            platograph::WorkPool::Shared().SetThreads(n);
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    benchmark::AddCustomContext("work_pool_threads", std::to_string(platograph::WorkPool::Shared().Threads()));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
