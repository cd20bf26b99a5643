# The end-to-end suite starts the built program itself.
if(TARGET test_Game)
  target_compile_definitions(test_Game PRIVATE KELMAR_BINARY="$<TARGET_FILE:kelmar>")
  add_dependencies(test_Game kelmar)
  # The demo data suite and the window tests read the built demo game's install data.
  target_compile_definitions(test_Game PRIVATE KELMAR_DEMO_DATA="${CMAKE_BINARY_DIR}/demo-data")
  add_dependencies(test_Game demo_data)
  # The play-window suite reads the frame dumps back with libpng.
  target_link_libraries(test_Game PRIVATE PkgConfig::KELMAR_PNG)
  # Tests that read the tree's own files (a README's example, a demo scene)
  # find them wherever the binary is started from.
  target_compile_definitions(test_Game PRIVATE KELMAR_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endif()
# The demo walk lays out the install folder with scripts/make-demo.sh from
# this build (the program and the demo data) and reads the frames back.
if(TARGET test_DemoWalk)
  target_compile_definitions(test_DemoWalk PRIVATE KELMAR_BUILD_DIR="${CMAKE_BINARY_DIR}"
                             KELMAR_MAKE_DEMO="${CMAKE_SOURCE_DIR}/scripts/make-demo.sh"
                             KELMAR_DESKTOP_SMOKE="$<TARGET_FILE:desktop_smoke>"
                             KELMAR_SCENASM="$<TARGET_FILE:scenasm>" KELMAR_DEMO_SOURCE="${CMAKE_SOURCE_DIR}/demo")
  add_dependencies(test_DemoWalk kelmar demo_data desktop_smoke scenasm)
  target_link_libraries(test_DemoWalk PRIVATE PkgConfig::KELMAR_PNG)
endif()
# The desktop backend's own pieces (SDL pads, the key table) are tested in a
# binary of their own; no other test binary links a toolkit.
if(TARGET test_PlatformDesktop)
  target_link_libraries(test_PlatformDesktop PRIVATE kelmar_platform_desktop)
  # The present into the toolkit's image is tested on cairo images of its own.
  pkg_check_modules(KELMAR_TEST_CAIRO REQUIRED IMPORTED_TARGET cairo)
  target_link_libraries(test_PlatformDesktop PRIVATE PkgConfig::KELMAR_TEST_CAIRO)
endif()

# Every other test binary is free of toolkit libraries.
set(KELMAR_TOOLKIT_FREE_TESTS)
foreach(dir IN LISTS KELMAR_TEST_DIRS)
  get_filename_component(name ${dir} NAME)
  if(TARGET test_${name} AND NOT name STREQUAL "PlatformDesktop")
    list(APPEND KELMAR_TOOLKIT_FREE_TESTS $<TARGET_FILE:test_${name}>)
  endif()
endforeach()
add_test(NAME TestBinariesLinkNoToolkit COMMAND ${CMAKE_SOURCE_DIR}/scripts/check_no_toolkit.sh ${KELMAR_TOOLKIT_FREE_TESTS})
# Font tests make the private glyph font with the tool that makes the game's.
foreach(suite test_Platform test_Game)
  if(TARGET ${suite})
    target_compile_definitions(${suite} PRIVATE KELMAR_EUDC_TOOL="$<TARGET_FILE:eudcfont>")
    add_dependencies(${suite} eudcfont)
  endif()
endforeach()
