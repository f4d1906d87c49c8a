# The resampler's inner loops rely on the full vectoriser outside debug builds.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/resample.cpp PROPERTIES
  COMPILE_OPTIONS "$<$<NOT:$<CONFIG:Debug>>:-O3>")
