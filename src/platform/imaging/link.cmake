# Image file codecs, and zlib for buffer compression (compress_zlib.cpp calls it directly).
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(TIFF REQUIRED)
find_package(GIF REQUIRED)
find_package(ZLIB REQUIRED)
target_link_libraries(corvex_core PUBLIC PNG::PNG JPEG::JPEG TIFF::TIFF GIF::GIF ZLIB::ZLIB)

# The resampler's inner loops rely on the full vectoriser outside debug builds.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/resample.cpp
  ${CMAKE_CURRENT_LIST_DIR}/resample_passes.cpp ${CMAKE_CURRENT_LIST_DIR}/resample_passes_avx2.cpp
  PROPERTIES
  COMPILE_OPTIONS "$<$<NOT:$<CONFIG:Debug>>:-O3>")
