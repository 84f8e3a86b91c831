# Instrumented builds. Every target of the tree is compiled with the flags, so the code a
# test or a fuzz target reaches is checked wherever it lives; dependencies (DuckDB's
# prebuilt library among them) are not instrumented.
option(TAVRIK_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(TAVRIK_FUZZ "Build the libFuzzer targets in fuzz/ (clang only), with ASan and UBSan" OFF)

if(TAVRIK_SANITIZE OR TAVRIK_FUZZ)
  # A UBSan finding ends the process like an ASan one does, so a test cannot pass over it.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(TAVRIK_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "TAVRIK_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  # Coverage for libFuzzer everywhere; only the fuzz targets link its main.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
