# Flood fill against OpenCV's floodFill, and the spare-colour search against memcpy.
find_package(OpenCV REQUIRED COMPONENTS core imgproc)
cvx_bench(NAME bench_fill SOURCES bench_fill.cpp LIBS ${OpenCV_LIBS})
target_include_directories(bench_fill PRIVATE ${OpenCV_INCLUDE_DIRS})
