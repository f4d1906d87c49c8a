pkg_check_modules(MYPAINT REQUIRED IMPORTED_TARGET libmypaint)
cvx_bench(NAME bench_brush SOURCES bench_brush.cpp LIBS PkgConfig::MYPAINT)
