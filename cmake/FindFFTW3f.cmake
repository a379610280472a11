# FFTW 3 in single precision (fftwf_ plans), behind every Fourier transform (numeric/TFftPlan).
find_path(FFTW3f_INCLUDE_DIR fftw3.h)
find_library(FFTW3f_LIBRARY fftw3f)
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(FFTW3f REQUIRED_VARS FFTW3f_LIBRARY FFTW3f_INCLUDE_DIR)
if(FFTW3f_FOUND AND NOT TARGET FFTW3f::fftw3f)
  add_library(FFTW3f::fftw3f UNKNOWN IMPORTED)
  set_target_properties(FFTW3f::fftw3f PROPERTIES
    IMPORTED_LOCATION ${FFTW3f_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${FFTW3f_INCLUDE_DIR}
    INTERFACE_LINK_LIBRARIES m)
endif()
