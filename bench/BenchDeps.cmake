# Benchmarks that build their inputs with the fixture writers.
if(TARGET bench_picture_decode)
  target_link_libraries(bench_picture_decode PRIVATE kelmar_fixtures)
endif()
