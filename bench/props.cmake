rut_bench(props SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/props_bench.cpp DEPS rut_game)
