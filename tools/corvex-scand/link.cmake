# The scanner access library, found through pkg-config.
pkg_check_modules(SANE REQUIRED IMPORTED_TARGET sane-backends)
