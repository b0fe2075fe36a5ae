# -DTESSALINE_FUZZ=ON (with CC=clang CXX=clang++) builds the libFuzzer targets in fuzz/. Every
# target of the build gets coverage instrumentation and AddressSanitizer+UndefinedBehaviorSanitizer,
# so the fuzzers see into the core library; fuzz/run builds and runs them.
option(TESSALINE_FUZZ "Build the libFuzzer targets (needs clang)" OFF)
if(TESSALINE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "TESSALINE_FUZZ needs clang: configure with CC=clang CXX=clang++")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
