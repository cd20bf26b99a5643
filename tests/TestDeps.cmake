# The end-to-end suite starts the built program itself.
if(TARGET test_Game)
  target_compile_definitions(test_Game PRIVATE KELMAR_BINARY="$<TARGET_FILE:kelmar>")
  add_dependencies(test_Game kelmar)
  # The play-window suite reads the frame dumps back with libpng.
  target_link_libraries(test_Game PRIVATE PkgConfig::KELMAR_PNG)
endif()
