add_compile_options(-Wall -Wextra -Wpedantic)
# CI builds with -DTESSALINE_WERROR=ON, so a new warning fails the submission.
option(TESSALINE_WERROR "Treat compiler warnings as errors" OFF)
if(TESSALINE_WERROR)
  add_compile_options(-Werror)
endif()
