rut_bench(determinism SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/determinism_bench.cpp DEPS rut_app)
