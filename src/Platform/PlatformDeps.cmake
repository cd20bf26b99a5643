# Libraries of the platform backends beyond GTK.
pkg_check_modules(KELMAR_SDL2 REQUIRED IMPORTED_TARGET sdl2)
target_link_libraries(kelmar_platform PRIVATE PkgConfig::KELMAR_SDL2)
# The X server's test extension: the desktop smoke test types through it.
pkg_check_modules(KELMAR_XTST REQUIRED IMPORTED_TARGET x11 xtst)
target_link_libraries(kelmar_platform PRIVATE PkgConfig::KELMAR_XTST)
