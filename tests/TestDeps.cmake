# The end-to-end suite starts the built program itself.
if(TARGET test_Game)
  target_compile_definitions(test_Game PRIVATE KELMAR_BINARY="$<TARGET_FILE:kelmar>")
  add_dependencies(test_Game kelmar)
endif()
# The desktop backend's own pieces (SDL pads, the key table) are tested in a
# binary of their own; no other test binary links a toolkit.
if(TARGET test_PlatformDesktop)
  target_link_libraries(test_PlatformDesktop PRIVATE kelmar_platform_desktop)
endif()
