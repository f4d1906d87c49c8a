cvx_bench(NAME bench_capture SOURCES bench_capture.cpp)
target_include_directories(bench_capture PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
target_compile_definitions(bench_capture PRIVATE CLIPD_PATH="$<TARGET_FILE:corvex-clipd>")
add_dependencies(bench_capture corvex-clipd)
