# The studio's painting latency: one stroke segment, the render of what it changed and its
# encoding for the wire, against the 60 Hz frame.
find_package(PNG REQUIRED)
add_executable(bench_studio bench_studio.cpp)
target_link_libraries(bench_studio PRIVATE cvx_studio_core PNG::PNG)
