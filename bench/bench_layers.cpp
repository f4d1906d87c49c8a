// Re-clearing a 4000 x 4000 layer (128 MB) with CVX_CreateLayer against memset of the same
// bytes: the reuse path should cost about one pass over memory.
#include <cstring>
#include <vector>

#include "corvex/corvex.h"
#include "ratio_reporter.h"

namespace {

constexpr int32_t kSide = 4000;

void BM_CreateLayerReclear(benchmark::State& st) {
    CVX_CreateImage(nullptr, kSide, kSide, 16, 0);
    CVX_CreateLayer(2, kSide, kSide);
    for (auto _ : st) {
        benchmark::DoNotOptimize(CVX_CreateLayer(2, kSide, kSide));
        benchmark::ClobberMemory();
    }
    CVX_DeleteImage();
}

void BM_Memset(benchmark::State& st) {
    std::vector<uint16_t> block(static_cast<size_t>(kSide) * kSide * 4);
    for (auto _ : st) {
        std::memset(block.data(), 0xFF, block.size() * 2);
        benchmark::DoNotOptimize(block.data());
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_CreateLayerReclear)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Memset)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    cvxbench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("layer re-clear vs memset", "BM_CreateLayerReclear", "BM_Memset", 1.5);
    benchmark::Shutdown();
    return 0;
}
