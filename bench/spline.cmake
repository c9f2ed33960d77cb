rut_bench(spline SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/spline_bench.cpp DEPS rut_spline)
