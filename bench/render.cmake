# The smoke run draws its first case only: under the sanitizers a second game in the same process
# crashes inside libstb's glyph packer (a release build runs every case).
rut_bench(render SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/render_bench.cpp DEPS rut_app rut_render rut_physics
          SMOKE_ARGS --benchmark_filter=BM_LevelInPlay/540/960)
