# Benchmarks that build their inputs with the fixture writers.
if(TARGET bench_picture_decode)
  target_link_libraries(bench_picture_decode PRIVATE kelmar_fixtures_format PkgConfig::KELMAR_PNG)
endif()
# pixman is the speed reference of the blend benchmark.
pkg_check_modules(KELMAR_PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
target_link_libraries(bench_blend PRIVATE PkgConfig::KELMAR_PIXMAN)
# The glyph benchmark's references: a plain FreeType loop and pixman's glyph compositing.
pkg_check_modules(KELMAR_BENCH_FREETYPE REQUIRED IMPORTED_TARGET freetype2)
target_link_libraries(bench_glyphs PRIVATE PkgConfig::KELMAR_BENCH_FREETYPE PkgConfig::KELMAR_PIXMAN)
# The sound benchmark makes its packs with the sound fixture writer; its
# reference is a plain vorbisfile loop.
if(TARGET bench_sound)
  target_link_libraries(bench_sound PRIVATE kelmar_fixtures_sound PkgConfig::KELMAR_VORBISFILE)
endif()
# The text page benchmark's reference is the same plain FreeType loop.
target_link_libraries(bench_text_page PRIVATE PkgConfig::KELMAR_BENCH_FREETYPE)
# The demo scene benchmark composes the built demo game's own pictures.
if(TARGET bench_demo_scene)
  target_compile_definitions(bench_demo_scene PRIVATE KELMAR_DEMO_DATA="${CMAKE_BINARY_DIR}/demo-data")
  add_dependencies(bench_demo_scene demo_data)
endif()
# The present benchmark paints with cairo as the desktop window does.
pkg_check_modules(KELMAR_BENCH_CAIRO REQUIRED IMPORTED_TARGET cairo)
target_link_libraries(bench_present PRIVATE PkgConfig::KELMAR_BENCH_CAIRO kelmar_platform_desktop)
# The save benchmark's reference encodes its thumbnails with libpng itself.
target_link_libraries(bench_save PRIVATE PkgConfig::KELMAR_PNG)
