rut_bench(store SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/store_bench.cpp DEPS rut_store)
