# One warning set for our own code; the arithmetic is specified to the
# truncation, so no contraction of floating-point operations. GCC 12 reports
# false -Wrestrict positives inside the standard library at -O3, so that one
# warning is kept but does not stop the build.
function(kq_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -ffp-contract=off)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-error=restrict)
  endif()
endfunction()
