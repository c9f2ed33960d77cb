rut_bench(drive SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/drive_bench.cpp DEPS rut_app)
