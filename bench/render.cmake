rut_bench(render SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/render_bench.cpp DEPS rut_app rut_render rut_physics)
