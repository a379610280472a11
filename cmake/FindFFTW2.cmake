# FFTW 2.1.5 in single precision (Debian's sfftw-dev): header sfftw.h, library sfftw.
find_path(FFTW2_INCLUDE_DIR sfftw.h)
find_library(FFTW2_LIBRARY sfftw)
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(FFTW2 REQUIRED_VARS FFTW2_LIBRARY FFTW2_INCLUDE_DIR)
if(FFTW2_FOUND AND NOT TARGET FFTW2::sfftw)
  add_library(FFTW2::sfftw UNKNOWN IMPORTED)
  set_target_properties(FFTW2::sfftw PROPERTIES
    IMPORTED_LOCATION ${FFTW2_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${FFTW2_INCLUDE_DIR}
    INTERFACE_LINK_LIBRARIES m)
endif()
