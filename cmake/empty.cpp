// The shared library is assembled from the corvex_core archive.
