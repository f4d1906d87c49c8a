cvx_bench(NAME bench_history SOURCES bench_history.cpp)
