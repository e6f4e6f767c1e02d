file(REMOVE_RECURSE
  "libostrel_test_support.a"
)
