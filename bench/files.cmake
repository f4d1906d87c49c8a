find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
cvx_bench(NAME bench_files SOURCES bench_files.cpp LIBS PNG::PNG JPEG::JPEG)
