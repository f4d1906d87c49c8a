# The studio's painting latency: one stroke segment, the render of what it changed and its
# encoding for the wire, against the 60 Hz frame.
find_package(PNG REQUIRED)
add_executable(studio_latency studio_latency.cpp)
target_link_libraries(studio_latency PRIVATE cvx_studio_core PNG::PNG)
