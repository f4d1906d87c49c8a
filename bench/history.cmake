cvx_bench(NAME history_bench SOURCES history_bench.cpp)
