# Utilities tests: the reference-counted object; also run under ThreadSanitizer.
qorcore_test_area(Utilities PROPERTIES LABELS threads)
