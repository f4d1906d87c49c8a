# libevdev is loaded at run time with dlopen: only its header is used here, never its library.
pkg_check_modules(LIBEVDEV REQUIRED libevdev)
target_include_directories(corvex_core PRIVATE ${LIBEVDEV_INCLUDE_DIRS})
target_link_libraries(corvex_core PUBLIC ${CMAKE_DL_LIBS})
