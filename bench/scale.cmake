rut_bench(scale SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/scale_bench.cpp DEPS rut_game)
