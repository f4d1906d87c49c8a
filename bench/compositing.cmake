# Display rendering and paint-layer merges against pixman on the same pixels.
pkg_check_modules(PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
cvx_bench(NAME bench_compositing SOURCES bench_compositing.cpp LIBS PkgConfig::PIXMAN)
