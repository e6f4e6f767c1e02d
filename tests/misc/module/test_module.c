/* A shared object the loadable-module tests open and search. */
int ostrel_test_answer(void);
int ostrel_test_answer(void) { return 42; }
int ostrel_test_value = 7;
/* An absolute symbol whose value is zero: found, yet NULL. */
__asm__(".globl ostrel_test_null\n.set ostrel_test_null, 0");
