# One warning set for our own code; the arithmetic is specified to the
# truncation, so no contraction of floating-point operations.
function(kq_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -ffp-contract=off)
endfunction()
