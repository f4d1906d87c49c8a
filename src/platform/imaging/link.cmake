# Image file codecs.
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(TIFF REQUIRED)
find_package(GIF REQUIRED)
target_link_libraries(corvex_core PUBLIC PNG::PNG JPEG::JPEG TIFF::TIFF GIF::GIF)
