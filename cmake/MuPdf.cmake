# MuPDF from Debian's static archives, for the engine layer and the test fixture builder only.
# The .pc file leaves out harfbuzz.
if(NOT TARGET folvane_mupdf)
    pkg_check_modules(MUPDF REQUIRED mupdf)
    add_library(folvane_mupdf INTERFACE)
    target_include_directories(folvane_mupdf SYSTEM INTERFACE ${MUPDF_STATIC_INCLUDE_DIRS})
    target_link_libraries(folvane_mupdf INTERFACE ${MUPDF_STATIC_LDFLAGS} -lharfbuzz)
endif()
