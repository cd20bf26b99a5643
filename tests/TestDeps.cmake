# The end-to-end suite starts the built program itself.
if(TARGET test_Game)
  target_compile_definitions(test_Game PRIVATE KELMAR_BINARY="$<TARGET_FILE:kelmar>")
  add_dependencies(test_Game kelmar)
endif()
# Font tests make the private glyph font with the tool that makes the game's.
foreach(suite test_Platform test_Game)
  if(TARGET ${suite})
    target_compile_definitions(${suite} PRIVATE KELMAR_EUDC_TOOL="$<TARGET_FILE:eudcfont>")
    add_dependencies(${suite} eudcfont)
  endif()
endforeach()
