# Named effects against OpenCV on the same pixels, single-threaded, in one run.
find_package(OpenCV REQUIRED COMPONENTS core imgproc)
cvx_bench(NAME bench_effects SOURCES bench_effects.cpp LIBS ${OpenCV_LIBS})
target_include_directories(bench_effects PRIVATE ${OpenCV_INCLUDE_DIRS})
