# Resize against OpenCV and libvips, single-threaded, in one run.
find_package(OpenCV REQUIRED COMPONENTS core imgproc)
pkg_check_modules(VIPS REQUIRED IMPORTED_TARGET vips)
cvx_bench(NAME bench_resize SOURCES bench_resize.cpp LIBS ${OpenCV_LIBS} PkgConfig::VIPS)
target_include_directories(bench_resize PRIVATE ${OpenCV_INCLUDE_DIRS})
