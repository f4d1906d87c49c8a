# The X resource database (colour resources); XCB itself is linked for the whole core.
pkg_check_modules(XCB_XRM REQUIRED IMPORTED_TARGET xcb-xrm)
target_link_libraries(corvex_core PUBLIC PkgConfig::XCB_XRM)
