# Libraries the engine itself calls.
pkg_check_modules(KELMAR_PNG REQUIRED IMPORTED_TARGET libpng zlib)
target_link_libraries(kelmar_engine PUBLIC PkgConfig::KELMAR_PNG)
target_link_libraries(kelmar_engine PUBLIC kelmar_platform_fonts)
