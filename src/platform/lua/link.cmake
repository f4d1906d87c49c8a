# Lua 5.1 for the script filter; this folder is the only one that includes its headers.
pkg_check_modules(LUA51_ENGINE REQUIRED IMPORTED_TARGET lua5.1)
target_link_libraries(corvex_core PUBLIC PkgConfig::LUA51_ENGINE)
