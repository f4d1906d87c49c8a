# Recording frames against libavcodec/libavformat driven directly from memory.
pkg_check_modules(LIBAV_BENCH REQUIRED IMPORTED_TARGET libavformat libavcodec libswscale libavutil)
cvx_bench(NAME bench_avi_write SOURCES bench_avi_write.cpp LIBS PkgConfig::LIBAV_BENCH)
