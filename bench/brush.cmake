pkg_check_modules(MYPAINT REQUIRED IMPORTED_TARGET libmypaint)
cvx_bench(NAME brush_dabs SOURCES brush_dabs.cc LIBS PkgConfig::MYPAINT)
