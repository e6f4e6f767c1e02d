file(REMOVE_RECURSE
  "libostrel2.a"
)
