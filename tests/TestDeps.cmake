# The end-to-end suite starts the built program itself.
if(TARGET test_Game)
  target_compile_definitions(test_Game PRIVATE KELMAR_BINARY="$<TARGET_FILE:kelmar>")
  add_dependencies(test_Game kelmar)
endif()
