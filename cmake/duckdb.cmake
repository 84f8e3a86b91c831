# The pinned DuckDB release fetched by scripts/setup.sh.
set(TAVRIK_DUCKDB_DIR "${PROJECT_SOURCE_DIR}/third_party/duckdb")
if(NOT EXISTS "${TAVRIK_DUCKDB_DIR}/lib/libduckdb.so" OR NOT EXISTS "${TAVRIK_DUCKDB_DIR}/include/duckdb.h")
  message(FATAL_ERROR "DuckDB not found in ${TAVRIK_DUCKDB_DIR}: run scripts/setup.sh first")
endif()
add_library(duckdb SHARED IMPORTED GLOBAL)
set_target_properties(duckdb PROPERTIES
  IMPORTED_LOCATION "${TAVRIK_DUCKDB_DIR}/lib/libduckdb.so"
  INTERFACE_INCLUDE_DIRECTORIES "${TAVRIK_DUCKDB_DIR}/include")
# Our code keeps to the current C API: the deprecated calls are not even declared.
set_property(TARGET duckdb APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS DUCKDB_API_NO_DEPRECATED)
